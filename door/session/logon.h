// Logon and the main command loop.
#pragma once

#include "door/session/session.h"

[[noreturn]] void Logon(Session& s);
[[noreturn]] void MainCommandLoop(Session& s);
// Title centred as the logon shows it: 40 minus half the length, halves to even.
std::string Centred(std::string_view text);
