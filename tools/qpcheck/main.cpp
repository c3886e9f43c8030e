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

#include "platform/files.h"
#include "shared/version.h"
#include "tools/qpcheck/check.h"

namespace {

constexpr const char* kUsage =
    "Usage: qpcheck [directory]\n"
    "       qpcheck --help | --version\n"
    "Checks a Qupido installation (default: the current directory) the way fsck\n"
    "checks a file system, changing nothing: the date book against qpdoor.qp and\n"
    "qpquest.qp. Prints one line per fault, notes (\"note: ...\", harmless), then a\n"
    "summary.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "  --          ends the options (for a directory whose name starts with -)\n"
    "\n"
    "Exit status: 0 clean, 1 faults found, 2 files missing or unreadable, or a\n"
    "wrong command line. See qpcheck(1).\n";

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  bool have_dir = false, options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (!options_done && (a == "--help" || a == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!options_done && a == "--version") {
      std::printf("qpcheck (Qupido for Linux) %s\n", kQupidoVersion);
      return 0;
    }
    if (!options_done && a == "--") {
      options_done = true;
      continue;
    }
    if ((!options_done && a.size() > 1 && a[0] == '-') || have_dir) {
      if (have_dir && !(a.size() > 1 && a[0] == '-'))
        std::fprintf(stderr, "qpcheck: one directory only\n");
      else
        std::fprintf(stderr, "qpcheck: unknown option %s\n", argv[i]);
      std::fputs(kUsage, stderr);
      return 2;
    }
    dir = argv[i];
    have_dir = true;
  }
  if (!have_dir) dir = ".";
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    std::fprintf(stderr, "qpcheck: cannot check %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "qpcheck: cannot check: %s is not a directory\n", dir.c_str());
    return 2;
  }
  platform::RealFiles files(dir);
  const qpcheck::Result r = qpcheck::CheckInstallation(files);
  for (const std::string& f : r.faults) std::printf("%s\n", f.c_str());
  for (const std::string& n : r.notes) std::printf("note: %s\n", n.c_str());
  std::fprintf(r.unreadable.empty() ? stdout : stderr, "%s\n", qpcheck::Summary(r).c_str());
  return qpcheck::ExitStatus(r);
}
