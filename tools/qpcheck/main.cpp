// qpcheck: checks a Qupido installation's date book against its
// configuration and questionnaire, changing nothing.
//
//   qpcheck [installation directory]
//
// Exit status: 0 clean, 1 faults found, 2 the files could not be read or
// the command line was wrong.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "shared/directory_arguments.h"
#include "shared/version.h"
#include "tools/qpcheck/check.h"

namespace {

constexpr const char* kUsage =
    "Usage: qpcheck [directory]\n"
    "       qpcheck --help | --version\n"
    "Checks a Qupido installation (default: the current directory) the way fsck\n"
    "checks a file system, changing nothing: the date book against qpdoor.qp and\n"
    "qpquest.qp, and on a network the other boards' stores under qpnet/. Prints\n"
    "one line per fault, notes (\"note: ...\", harmless), then a summary.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "  --          ends the options (for a directory whose name starts with -)\n"
    "\n"
    "Exit status: 0 clean, 1 faults found, 2 files missing or unreadable, or a\n"
    "wrong command line. See qpcheck(1).\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> dirs;
  // A status of 0 or more means the run ends here with that exit status; a negative one means
  // carry on with what was put in dirs.
  if (int status = ReadDirectoryArguments("qpcheck", kUsage, argc, argv, 1, dirs); status >= 0)
    return status;
  const std::string dir = dirs.empty() ? "." : dirs[0];
  struct stat st;
  // Tested before the files are opened, so that a mistyped directory gets the system's own reason
  // and status 2 rather than a list of missing files.
  if (::stat(dir.c_str(), &st) != 0) {
    std::fprintf(stderr, "qpcheck: cannot check %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "qpcheck: cannot check: %s is not a directory\n", dir.c_str());
    return 2;
  }
  platform::RealFiles files(dir);
  // The checker prints nothing itself: it hands back everything in r, and the output and exit
  // status below are all drawn from that one result.
  const qpcheck::Result r = qpcheck::CheckInstallation(files);
  // Faults go out bare and notes with a prefix, so a script reading the output can tell them
  // apart. Notes do not make the installation unclean.
  for (const std::string& f : r.faults) std::printf("%s\n", f.c_str());
  for (const std::string& n : r.notes) std::printf("note: %s\n", n.c_str());
  // The summary joins the report on standard output, except when the check could not be made: then
  // it is an error message and goes to standard error.
  std::fprintf(r.unreadable.empty() ? stdout : stderr, "%s\n", qpcheck::Summary(r).c_str());
  return qpcheck::ExitStatus(r);
}
