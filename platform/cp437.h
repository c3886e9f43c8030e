// Code page 437, the PC's character set, and Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The Unicode code point of the PC glyph of a CP437 byte (the bytes below
// 32 and 127 give their screen glyphs, 0 a blank).
char32_t Cp437Unicode(unsigned char c);
// The CP437 byte of a code point, or -1 when CP437 has none. Only ASCII
// (below 128) and the upper half (128-255) are given: the glyphs of the
// control bytes never turn typed or read text into control bytes.
int Cp437FromUnicode(char32_t u);

// A code point as UTF-8.
std::string EncodeUtf8(char32_t u);

}  // namespace platform
