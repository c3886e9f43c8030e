// Logon and the main command loop.
#pragma once

#include <string>
#include <string_view>

#include "door/core/session.h"

[[noreturn]] void Logon(Session& s);
[[noreturn]] void MainCommandLoop(Session& s);
// Title centred as the logon shows it: 40 minus half the length, halves to even.
std::string Centred(std::string_view text);

// What the security level alone makes of a caller who is not the sysop by name.
enum class Admission { kRefused, kAdmitted, kSysop };
Admission CheckLevel(const Configuration& c, int security_level);

// The main menu; the two H lines only when the H command is offered.
void ShowMainMenu(Session& s, bool with_hide);
