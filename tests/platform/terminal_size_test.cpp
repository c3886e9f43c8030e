// The console backend's terminal size, and the console asking for it
// before its first byte reaches the terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <optional>

#include "platform/console.h"

namespace {

using platform::Console;
using platform::TerminalSize;

// The zero timeout makes poll return at once, so this tells only whether something is waiting now.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

TEST(ConsoleSize, ATerminalTellsItsSizeBeforeItIsTakenOver) {
  // winsize takes rows first: 20 rows of 70 columns.
  winsize ws{20, 70, 0, 0};
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  std::optional<TerminalSize> told;
  // Starts as true so that the check below passes only if the callback ran and found the master
  // empty.
  bool written_before = true;
  {
    // The callback runs inside the constructor. What the console writes to the slave becomes
    // readable on the master.
    Console c(platform::MakeFdBackend(slave, slave), [&](std::optional<TerminalSize> size) {
      told = size;
      written_before = Readable(master);
    });
    ASSERT_TRUE(told);
    EXPECT_EQ(told->columns, 70);
    EXPECT_EQ(told->rows, 20);
    EXPECT_FALSE(written_before);
    EXPECT_TRUE(Readable(master));  // the screen, drawn once the size was told
    ASSERT_TRUE(c.Size());
    EXPECT_EQ(c.Size()->columns, 70);
  }
  close(master);
  close(slave);
}

TEST(ConsoleSize, NoneForAStreamOrTheModelAlone) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  bool asked = false;
  {
    // With a pipe for output the callback is still called, but with an empty size.
    Console c(platform::MakeFdBackend(STDIN_FILENO, out[1]), [&](std::optional<TerminalSize> size) {
      asked = true;
      EXPECT_FALSE(size);
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(c.Size());
  }
  close(out[0]);
  close(out[1]);
  EXPECT_FALSE(Console().Size());
}

}  // namespace
