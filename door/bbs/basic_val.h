// The numeric value of a text as the BBS link reads numbers from drop
// files and line settings: leading spaces skipped, an optional sign, the
// digits that follow; anything else ends the number, and a text without
// digits is 0.
#pragma once

#include <string>
#include <string_view>

long BasicVal(std::string_view text);
// The character at a 0-based position as a text; empty past the end.
std::string CharAt(std::string_view text, size_t pos);
