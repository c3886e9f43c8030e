/*
 * Walks argv once from left to right and returns at the first argument that settles the outcome,
 * so a --help placed before an unknown option still ends with status 0.
 */
#include "shared/directory_arguments.h"

#include <cstdio>
#include <string_view>

#include "shared/version.h"

int ReadDirectoryArguments(const char* program, const char* usage, int argc,
                           const char* const* argv, size_t max_dirs,
                           std::vector<std::string>& dirs) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A lone "-" has size 1 and so counts as a directory name, as does whatever follows "--".
    const bool option = !options_done && a.size() > 1 && a[0] == '-';
    if (option && (a == "--help" || a == "-h")) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (option && a == "--version") {
      std::printf("%s (Qupido for Linux) %s\n", program, kQupidoVersion);
      return 0;
    }
    if (option && a == "--") {
      options_done = true;
      continue;
    }
    // Entries that dirs held before the call count towards max_dirs too.
    if (option || dirs.size() == max_dirs) {
      if (option)
        std::fprintf(stderr, "%s: unknown option %s\n", program, argv[i]);
      else
        std::fprintf(stderr, "%s: one directory only\n", program);
      std::fputs(usage, stderr);
      return 2;
    }
    dirs.emplace_back(a);
  }
  return -1;
}
