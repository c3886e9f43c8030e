// The setup program: the interview, in its order, and the file creation at
// its end.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "setup/setup_io.h"

// Runs the whole setup on the console in the files' directory and returns
// the exit status: 0 when done or declined, 1 when it was left (Ctrl-C, the
// input ended, an unattended run found no questionnaire) or a file could not
// be written; nothing is written before the interview is complete. Without a
// clock, the keys already pushed into the console are the whole input. A
// failure is also put in *failure in plain words, for standard error.
// Unattended: the answers come from a file, so a questionnaire source that
// does not open ends the setup instead of being asked for again.
int RunSetup(platform::Console& console, platform::Files& files);
int RunSetup(platform::Console& console, platform::Files& files, platform::Clock& clock,
             std::string* failure = nullptr, bool unattended = false);

// Clears the screen and shows the program's name and version.
void ShowBanner(platform::Console& console, SetupIo& io);

// The drop-file path as stored: "/" becomes "\", a leading "\" unless it
// starts with a drive or "\", a trailing "\" unless it ends in ":" or "\".
std::string NormaliseDropPath(std::string_view path);
