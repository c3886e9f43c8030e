// --help, -h and --version on the door's command line, answered before
// anything else runs: no file is read or written and the terminal is not
// touched. The door's own options (/?, /L, ...) keep their rules.
#pragma once

// Prints the usage or the version on standard output and returns 0 when an
// argument asks for it; returns -1 when none does.
int AnswerInfoOption(int argc, const char* const* argv);

// The usage text, for the tests.
extern const char* const kDoorUsage;
