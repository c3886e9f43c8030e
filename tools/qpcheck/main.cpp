// qpcheck: checks a Qupido installation's date book against its
// configuration and questionnaire, changing nothing.
//
//   qpcheck [installation directory]
//
// Exit status: 0 clean, 1 faults found, 2 the files could not be read.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "tools/qpcheck/check.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::fprintf(stderr, "usage: qpcheck [installation directory]\n");
    return 2;
  }
  const std::string dir = argc == 2 ? argv[1] : ".";
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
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
