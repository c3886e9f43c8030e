// qpsetup: prepares a Qupido installation in the current directory.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "setup/interview.h"

int main() {
  platform::RealFiles files;
  platform::Console console(platform::MakeStdioBackend());
  platform::RealClock clock;
  int status = RunSetup(console, files, clock);
  platform::RestoreTerminal();
  return status;
}
