// The UTF-8 decoder and the table from Unicode to code page 437.
#include "gfx/cp437.h"

namespace {

// Code page 437 code of each Latin-1 character U+00A0..U+00FF; 0 where code
// page 437 has no such character.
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

// Length of the sequence a lead byte starts and the payload bits it holds;
// 0 for a byte that cannot start a sequence.
int seqlength(uint8_t lead, uint32_t& bits) {
    if (lead < 0x80) { bits = lead; return 1; }
    if (lead >= 0xC2 && lead <= 0xDF) { bits = lead & 0x1F; return 2; }
    if (lead >= 0xE0 && lead <= 0xEF) { bits = lead & 0x0F; return 3; }
    if (lead >= 0xF0 && lead <= 0xF4) { bits = lead & 0x07; return 4; }
    return 0;
}

}  // namespace

uint32_t utf8_decode(const char*& p) {
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    const uint8_t* u = reinterpret_cast<const uint8_t*>(p);
    uint32_t cp = 0;
    int len = seqlength(u[0], cp);
    for (int i = 1; i < len; ++i) {
        // Stops at the terminating zero too, which is no continuation byte.
        if ((u[i] & 0xC0) != 0x80) { len = 0; break; }
        cp = (cp << 6) | (u[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if (len == 0 || cp < least[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++p;
        return UTF8_BAD;
    }
    p += len;
    return cp;
}

uint8_t cp437_code(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
    if (cp >= 0xA0 && cp <= 0xFF) return latin1cp437[cp - 0xA0];
    return 0;
}
