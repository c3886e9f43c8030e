// The caller's character set: QPDOOR_CHARSET (or what a drop file said)
// makes the line speak UTF-8 to a UTF-8 terminal and lets input lines take
// the letters and signs of CP437's upper half. Without it nothing changes.
#pragma once

#include <string>
#include <string_view>

#include "door/core/session.h"

// "utf8" for utf8/utf-8 and "cp437" for cp437/ibm437/pc (any letter case),
// "" for anything else.
std::string NormaliseCharset(std::string_view name);

// Settles caller.charset (a drop file's value first, then QPDOOR_CHARSET)
// and, for utf8, puts the translation on the caller's line. Called once
// the line's descriptor is there; a line that translates already (carried
// over a restart) is left as it is.
void UseCallerCharset(Session& s);

// Whether input lines take the bytes 128-255 (CP437's upper half).
inline bool UpperHalfInput(const Session& s) { return !s.caller.charset.empty(); }
