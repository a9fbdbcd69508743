// The 8 x 8 bitmap font of the screen and the mapping of UTF-8 text onto its
// code page 437 character codes.
#pragma once
#include <cstdint>

constexpr int GLYPHW = 8;  // cell width and height in pixels
constexpr int GLYPHH = 8;

// The 8 rows of the glyph of a code page 437 code, top row first; bit 7 of a
// row is the leftmost pixel. Codes without a glyph give 8 empty rows.
const uint8_t* glyph(uint8_t code);

// The rows of the ellipsis that marks a shortened text. Code page 437 has
// no such character, so it is no glyph of a code.
const uint8_t* ellipsisglyph();

// The code page 437 code of a Unicode code point (see cp437.h) where the
// font has a glyph for it: printable ASCII as itself, the German letters
// ä ö ü Ä Ö Ü ß and the degree sign on their codes; '?' for anything else.
uint8_t cp437_of(uint32_t codepoint);

// Decodes the character at p (which must not be at the terminating zero),
// moves p past it and returns its code page 437 code. A malformed sequence
// gives '?' and moves p by one byte, so decoding picks up again at the next
// byte.
uint8_t utf8_next(const char*& p);
