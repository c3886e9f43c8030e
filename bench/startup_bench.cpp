// Start-up: qpdoor /M on an installation with nothing to do (the day stamp
// is today, no profile lines to compact) against an exec of /bin/true, in
// the same rounds.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/limits.h"
#include "door/datebook/maintenance.h"
#include "platform/clock.h"
#include "tests/support/harness.h"

// With --keep, the installation is left in the folder printed and nothing
// is timed.
int main(int argc, char** argv) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.profile_lines = 0;
  h.Install(c);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const std::string today =
      platform::FormatDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  h.WriteFile(kDayStampName, today + "\r\n");

  if (argc > 1 && std::string(argv[1]) == "--keep") {
    std::system(("cp -r " + h.dir() + " " + h.dir() + ".kept").c_str());
    std::printf("%s.kept\n", h.dir().c_str());
    return 0;
  }
  const std::vector<std::string> door = {QP_BUILD_DIR "/qpdoor", "/M"}, exec_true = {"/bin/true"};
  const std::vector<double> t = limits::SideBySide(
      30, [&] { return limits::RunProgram(h.dir(), door); },
      [&] { return limits::RunProgram(h.dir(), exec_true); });
  limits::Ratio("qpdoor /M, nothing to do", t[0], "exec of /bin/true", t[1], 1.5);
  return 0;
}
