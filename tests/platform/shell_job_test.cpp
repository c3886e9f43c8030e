// Whether the door was typed at a shell, in the process layouts a shell
// and a BBS make: each probe runs in a child with a pseudo-terminal of its
// own as its controlling terminal and standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/stdio_line.h"

namespace {

enum class Layout {
  kSessionLeader,  // a BBS's door: a new session on the caller's pty
  kForegroundJob,  // a shell's job in the foreground of its terminal
  kBackgroundJob,  // a shell's job started with &
  kNoTerminal,     // standard input a pipe
};

// Exits 1 when the probe says "typed at a shell", 0 when not, 2 on a
// failure to set the layout up.
[[noreturn]] void Probe(Layout layout, int master, const char* slave_path) {
  close(master);
  if (setsid() < 0) _exit(2);
  const int slave = open(slave_path, O_RDWR);  // the session's controlling terminal
  if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(2);
  if (layout == Layout::kNoTerminal) {
    int p[2];
    if (pipe(p) != 0) _exit(2);
    dup2(p[0], STDIN_FILENO);
  } else {
    dup2(slave, STDIN_FILENO);
  }
  if (layout == Layout::kForegroundJob || layout == Layout::kBackgroundJob) {
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      if (layout == Layout::kForegroundJob && tcsetpgrp(STDIN_FILENO, getpgrp()) != 0) _exit(2);
      _exit(platform::StandardInputIsShellJob() ? 1 : 0);
    }
    int status = 0;
    if (job < 0 || waitpid(job, &status, 0) != job || !WIFEXITED(status)) _exit(2);
    _exit(WEXITSTATUS(status));
  }
  _exit(platform::StandardInputIsShellJob() ? 1 : 0);
}

TEST(ShellJob, OnlyAForegroundJobOfItsTerminal) {
  const struct {
    Layout layout;
    int typed;
  } cases[] = {
      {Layout::kSessionLeader, 0},
      {Layout::kForegroundJob, 1},
      {Layout::kBackgroundJob, 0},
      {Layout::kNoTerminal, 0},
  };
  for (const auto& c : cases) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) Probe(c.layout, master, name);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.typed) << static_cast<int>(c.layout);
  }
}

}  // namespace
