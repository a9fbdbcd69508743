// Translates SDL keyboard events into the key codes of a PC keyboard, and
// chooses the window's size and how it scales the picture.
#include "gfx/sdlkeys.h"

namespace {

// Code page 437 code of each Latin-1 character U+00A0..U+00FF; 0 where code
// page 437 has no such character (the key is then dropped).
const uint8_t latin1cp437[96] = {
    0xFF, 0xAD, 0x9B, 0x9C, 0,    0x9D, 0,    0x15,  // A0   ¡ ¢ £ ¤ ¥ ¦ §
    0,    0,    0xA6, 0xAE, 0xAA, 0,    0,    0,     // ¨ © ª « ¬ SHY ® ¯
    0xF8, 0xF1, 0xFD, 0,    0,    0xE6, 0x14, 0xFA,  // ° ± ² ³ ´ µ ¶ ·
    0,    0,    0xA7, 0xAF, 0xAC, 0xAB, 0,    0xA8,  // ¸ ¹ º » ¼ ½ ¾ ¿
    0,    0,    0,    0,    0x8E, 0x8F, 0x92, 0x80,  // À Á Â Ã Ä Å Æ Ç
    0,    0x90, 0,    0,    0,    0,    0,    0,     // È É Ê Ë Ì Í Î Ï
    0,    0xA5, 0,    0,    0,    0,    0x99, 0,     // Ð Ñ Ò Ó Ô Õ Ö ×
    0,    0,    0,    0,    0x9A, 0,    0,    0xE1,  // Ø Ù Ú Û Ü Ý Þ ß
    0x85, 0xA0, 0x83, 0,    0x84, 0x86, 0x91, 0x87,  // à á â ã ä å æ ç
    0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // è é ê ë ì í î ï
    0,    0xA4, 0x95, 0xA2, 0x93, 0,    0x94, 0xF6,  // ð ñ ò ó ô õ ö ÷
    0,    0x97, 0xA3, 0x96, 0x81, 0,    0,    0x98,  // ø ù ú û ü ý þ ÿ
};

// The key code of one Unicode character, or 0 when none exists.
int16_t charcode(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int16_t>(cp);
    if (cp >= 0xA0 && cp <= 0xFF) return latin1cp437[cp - 0xA0];
    return 0;
}

// Decodes the next UTF-8 character at s[i], advancing i; a broken sequence
// gives 0xFFFD for its first byte, so that nothing is read past the end.
uint32_t nextchar(const char* s, int& i) {
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    unsigned char b = u[i++];
    if (b < 0x80) return b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    uint32_t cp = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if ((u[i] & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (u[i++] & 0x3F);
    }
    return cp;
}

int textcodes(const char* text, int16_t out[SDLKEYMAX]) {
    int n = 0;
    int i = 0;
    while (i < SDL_TEXTINPUTEVENT_TEXT_SIZE && text[i] != 0 && n < SDLKEYMAX) {
        int16_t c = charcode(nextchar(text, i));
        if (c != 0) out[n++] = c;
    }
    return n;
}

// PC scan code of a function or cursor key, 0 for any other key.
int16_t scancode(SDL_Keycode sym) {
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<int16_t>(59 + (sym - SDLK_F1));
    switch (sym) {
        case SDLK_HOME: return 71;
        case SDLK_UP: return 72;
        case SDLK_PAGEUP: return 73;
        case SDLK_LEFT: return 75;
        case SDLK_RIGHT: return 77;
        case SDLK_END: return 79;
        case SDLK_DOWN: return 80;
        case SDLK_PAGEDOWN: return 81;
        case SDLK_INSERT: return 82;
        case SDLK_DELETE: return 83;
        default: return 0;
    }
}

// With Num Lock off the keypad types no digits but moves the cursor.
int16_t keypadscan(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_7: return 71;
        case SDLK_KP_8: return 72;
        case SDLK_KP_9: return 73;
        case SDLK_KP_4: return 75;
        case SDLK_KP_6: return 77;
        case SDLK_KP_1: return 79;
        case SDLK_KP_2: return 80;
        case SDLK_KP_3: return 81;
        case SDLK_KP_0: return 82;
        case SDLK_KP_PERIOD: return 83;
        default: return 0;
    }
}

// A key that types no text but has a code of its own.
int16_t controlcode(const SDL_Keysym& k) {
    switch (k.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_ESCAPE: return 27;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        default: break;
    }
    // Ctrl+letter types no text; Ctrl+Alt is AltGr on some systems and types.
    bool ctrl = (k.mod & KMOD_CTRL) != 0 && (k.mod & KMOD_ALT) == 0;
    if (ctrl && k.sym >= SDLK_a && k.sym <= SDLK_z) return static_cast<int16_t>(k.sym - SDLK_a + 1);
    return 0;
}

int keycodes(const SDL_Keysym& k, int16_t out[SDLKEYMAX]) {
    int16_t c = controlcode(k);
    if (c != 0) {
        out[0] = c;
        return 1;
    }
    int16_t scan = scancode(k.sym);
    if (scan == 0 && (k.mod & KMOD_NUM) == 0) scan = keypadscan(k.sym);
    if (scan == 0) return 0;
    out[0] = 0;
    out[1] = scan;
    return 2;
}

}  // namespace

int sdl_event_codes(const SDL_Event& ev, int16_t out[SDLKEYMAX]) {
    if (ev.type == SDL_TEXTINPUT) return textcodes(ev.text.text, out);
    if (ev.type == SDL_KEYDOWN) return keycodes(ev.key.keysym, out);
    return 0;
}

namespace {

// The largest size of the picture's aspect within aw x ah.
void aspectfit(int w, int h, int aw, int ah, int& fw, int& fh) {
    if (static_cast<int64_t>(aw) * h <= static_cast<int64_t>(ah) * w) {
        fw = aw;
        fh = static_cast<int>(static_cast<int64_t>(h) * aw / w);
    } else {
        fh = ah;
        fw = static_cast<int>(static_cast<int64_t>(w) * ah / h);
    }
}

}  // namespace

void sdl_fit(int w, int h, int aw, int ah, int& fw, int& fh) {
    fw = w;
    fh = h;
    if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0) return;
    int kw = aw / w;
    int kh = ah / h;
    int k = kw < kh ? kw : kh;
    if (k >= 1) {
        fw = k * w;
        fh = k * h;
    } else {
        aspectfit(w, h, aw, ah, fw, fh);
    }
}

SdlView sdl_view(int w, int h, int ow, int oh) {
    SdlView v{0, 0, w, h, 1, SdlScaling::whole};
    if (w <= 0 || h <= 0 || ow <= 0 || oh <= 0) return v;
    aspectfit(w, h, ow, oh, v.w, v.h);
    if (v.w < 1) v.w = 1;
    if (v.h < 1) v.h = 1;
    int kw = ow / w;
    int kh = oh / h;
    v.k = kw < kh ? kw : kh;
    if (v.k == 0)
        v.how = SdlScaling::smooth;
    else if (v.w == v.k * w && v.h == v.k * h)
        v.how = SdlScaling::whole;
    else
        v.how = SdlScaling::sharp;
    // An output within a pixel of the picture's aspect is filled: a stretch
    // by less than a pixel cannot be seen, a black line at the edge can.
    if (v.how != SdlScaling::whole && ow - v.w <= 1 && oh - v.h <= 1) {
        v.w = ow;
        v.h = oh;
    }
    v.x = (ow - v.w) / 2;
    v.y = (oh - v.h) / 2;
    return v;
}
