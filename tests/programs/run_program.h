// A program of the build run as a sysop runs it, in a directory, with its
// standard output and standard error kept apart.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/shared/temp_dir.h"

namespace qptest {

struct Ran {
  int status = -1;  // exit status; 128 + signal when killed by one
  std::string out, err;
};

// Runs `command` (a shell command line: program and arguments, the program
// named by its file in the build directory) in dir, with standard input
// from stdin_file (/dev/null when empty). The captures are written outside
// dir, so that dir holds only what the program made.
inline Ran RunIn(const std::string& dir, const std::string& command,
                 const std::string& stdin_file = "") {
  static TempDir captures;
  const std::string out = captures.Join("out"), err = captures.Join("err");
  const std::string line = "cd '" + dir + "' && " + command + " < '" +
                           (stdin_file.empty() ? "/dev/null" : stdin_file) + "' > '" + out +
                           "' 2> '" + err + "'";
  const int status = std::system(line.c_str());
  Ran r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = captures.Read("out");
  r.err = captures.Read("err");
  return r;
}

inline std::string Program(const std::string& name) { return "'" QP_BUILD_DIR "/" + name + "'"; }

}  // namespace qptest
