// qpsetup: prepares a Qupido installation in the current directory.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/line.h"
#include "setup/interview.h"
#include "shared/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: qpsetup [--help | --version]\n"
    "Prepares a Qupido door directory: run it in that directory. It compiles the\n"
    "questionnaire source (QPQUEST.ASC unless you name another), asks the\n"
    "configuration questions and writes qpdoor.qp, qpquest.qp and an empty date\n"
    "book (qpusers.qp, qpanswer.qp, qpprof.qp). Running it again wipes every member.\n"
    "For an unattended install, pipe the answers in: qpsetup < answers.txt\n"
    "Ctrl-C or Ctrl-D at any prompt leaves it with nothing changed.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 done or declined, 1 left early (Ctrl-C, the answers ran out, no\n"
    "questionnaire) or a file could not be written. See qpsetup(1).\n";

// --help and --version are answered before the terminal or any file is
// touched; other arguments are ignored, as they always were.
int AnswerInfoOption(int argc, char** argv) {
  // The first option recognised decides: with "x --version --help" the x is passed over, the
  // version is printed and --help is not reached.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
    } else if (a == "--version") {
      std::printf("qpsetup (Qupido for Linux) %s, initialization program version 0.96\n",
                  kQupidoVersion);
    } else {
      continue;
    }
    // Flushing here turns a failed write, such as to a full disk, into status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // -1 is no exit status, so main can tell "go on with the setup" from an answered option's 0 or
  // 1.
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = AnswerInfoOption(argc, argv); status >= 0) return status;
  platform::RealFiles files;
  platform::Console console(platform::MakeStdioBackend(),
                            platform::NoticeSmallTerminal("qpsetup", "the setup screen"));
  platform::RealClock clock;
  std::string failure;
  // Answers piped in are a script: a questionnaire that is missing is not
  // asked for again with the next answers.
  const bool unattended = !platform::IsTerminal(0);
  int status = RunSetup(console, files, clock, &failure, unattended);
  console.Flush();
  platform::RestoreTerminal();
  if (!failure.empty()) platform::ReportOnStderr(failure);
  return status;
}
