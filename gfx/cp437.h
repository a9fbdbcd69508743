// UTF-8 text in code page 437, the character set of the screen font and of
// the key codes getch delivers: one decoder of UTF-8 and one table from
// Unicode to code page 437, for the text the font draws and for the text
// typed into the window.
#pragma once
#include <cstdint>

// What utf8_decode gives for a malformed sequence; no code point has it.
constexpr uint32_t UTF8_BAD = 0xFFFFFFFF;

// Decodes the character at p (which must not be at the terminating zero)
// and moves p past it. A malformed sequence (a byte that starts nothing, a
// missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF) gives UTF8_BAD and moves p by one byte, so decoding picks up
// again at the next byte.
uint32_t utf8_decode(const char*& p);

// The code page 437 code of a Unicode code point: printable ASCII as
// itself, a Latin-1 letter or sign on its code where code page 437 has it;
// 0 for every other code point.
uint8_t cp437_code(uint32_t cp);
