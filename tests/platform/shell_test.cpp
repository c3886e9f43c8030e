/*
 * Checks that RunShell starts the program named by SHELL and returns its status: 1 from
 * /bin/false, 127 when the program does not exist.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace platform {
namespace {

TEST(ShellTest, RunsTheSysopsShellAndReturnsItsStatus) {
  const char* old = getenv("SHELL");
  std::string saved = old ? old : "";
  Console console;
  setenv("SHELL", "/bin/false", 1);
  EXPECT_EQ(RunShell(console), 1);
  setenv("SHELL", "/nonexistent/shell", 1);
  EXPECT_EQ(RunShell(console), 127);
  if (old)
    setenv("SHELL", saved.c_str(), 1);
  else
    unsetenv("SHELL");
}

}  // namespace
}  // namespace platform
