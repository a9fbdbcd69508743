// Translates SDL keyboard events into the key codes of a PC keyboard, and
// chooses the window's size and how it scales the picture.
#include "platform/sdlkeys.h"

#include "gfx/cp437.h"

namespace {

// A character without a code page 437 code, and a broken UTF-8 sequence,
// give no key.
int textcodes(const char* text, int16_t out[SDLKEYMAX]) {
    int n = 0;
    const char* p = text;
    while (p < text + SDL_TEXTINPUTEVENT_TEXT_SIZE && *p != 0 && n < SDLKEYMAX) {
        uint8_t c = cp437_code(utf8_decode(p));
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
