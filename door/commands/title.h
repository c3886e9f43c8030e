// The title every member command starts with.
#pragma once

#include <string_view>

#include "door/core/terminal.h"

// An empty line and the title in blue, then cyan for the rest.
void ShowCommandTitle(Terminal& t, std::string_view title);
// The first character of a typed-ahead word without surrounding spaces, or
// a space when the word is empty.
char TypedAhead(const Terminal& t, int word);
