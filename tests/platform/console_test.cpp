#include "platform/console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/platform/stall_rescue.h"

namespace platform {
namespace {

TEST(ConsoleTest, TranscriptAndKeysWithoutBackend) {
  Console c;
  c.Write("Name? \a");
  c.Write("Bob\r\nX\fY");
  EXPECT_EQ(c.transcript(), "Name? Bob\nX\nY");
  EXPECT_EQ(c.screen().Text(), "Y");
  EXPECT_EQ(c.screen().bells(), 1);

  c.PushKeys("a\nb\r\nc\r");
  std::string typed;
  while (c.HasKey()) typed += static_cast<char>(c.TakeKey().ch);
  EXPECT_EQ(typed, "a\rb\rc\r");
  EXPECT_TRUE(c.Poll());  // no keyboard: never at an end
  EXPECT_FALSE(c.at_eof());
  EXPECT_EQ(c.KeyboardFd(), -1);
  EXPECT_FALSE(c.IsTerminal());
}

TEST(ConsoleTest, CursorLeftStopsAtColumnOne) {
  Console c;
  c.Write("abc");
  c.CursorLeft(2);
  EXPECT_EQ(c.screen().col(), 2);
  c.CursorLeft(9);
  EXPECT_EQ(c.screen().col(), 1);
}

// A closed standard input (a door started with <&-) is the end of input at
// the first look, not a descriptor that poll reports at once for ever.
TEST(ConsoleTest, ClosedInputIsItsEnd) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  close(in[0]);
  close(in[1]);
  {
    Console c(MakeFdBackend(in[0], out[1]));
    EXPECT_FALSE(c.Poll());
    EXPECT_TRUE(c.at_eof());
    EXPECT_EQ(c.KeyboardFd(), -1);
  }
  close(out[0]);
  close(out[1]);
}

// Keys from a script on standard input, output to a pipe: the plain stream.
TEST(ConsoleTest, PipedInputEndsAndIsThenNoLongerPolled) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::string script = "y\r\nno\n\x1bOP";
  ASSERT_EQ(write(in[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(in[1]);
  {
    Console c(MakeFdBackend(in[0], out[1]));
    EXPECT_FALSE(c.IsTerminal());
    c.GotoXY(25, 1);
    c.Write("status");
    c.GotoXY(1, 1);
    c.Write("Go? ");
    c.Flush();
    std::string typed;
    while (c.Poll()) {
      while (c.HasKey()) typed += static_cast<char>(c.TakeKey().ch);
    }
    while (c.HasKey()) typed += static_cast<char>(c.TakeKey().ch);
    EXPECT_EQ(typed, "y\rno\r\x1bOP");  // a script's bytes are taken as they are
    EXPECT_TRUE(c.at_eof());
    EXPECT_EQ(c.KeyboardFd(), -1);
  }
  char buf[64];
  ssize_t n = read(out[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "Go? ");
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

// The terminal renderer on a pseudo-terminal: raw mode, scroll region,
// colour, positioning, function keys and the terminal given back.
class PtyConsoleTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  std::string MasterReads() {
    std::string got;
    char buf[8192];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(PtyConsoleTest, RendersAndReadsKeys) {
  termios before;
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  {
    Console c(MakeFdBackend(slave_, slave_));
    EXPECT_TRUE(c.IsTerminal());
    termios now;
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_NE(MasterReads().find("\x1b[1;24r"), std::string::npos);

    c.SetColour(14, 0);
    c.GotoXY(3, 5);
    c.Write("Hi");
    c.Flush();
    EXPECT_EQ(MasterReads(), "\x1b[3;5H\x1b[0;1;33;40mHi");

    ASSERT_EQ(write(master_, "\x1b[21~x\x03", 7), 7);
    EXPECT_TRUE(c.Poll());
    ASSERT_TRUE(c.HasKey());
    EXPECT_EQ(c.TakeKey().kind, Key::kF10);
    EXPECT_EQ(c.TakeKey().ch, 'x');
    EXPECT_EQ(c.TakeKey().ch, 3);  // Ctrl-C is a key, not a signal
  }
  EXPECT_NE(MasterReads().find("\x1b[r"), std::string::npos);
  termios after;
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// A terminal that stops reading (the sysop pressed ^S, an SSH session
// froze): writing to it never blocks, keys still come, and once it reads
// again it is given the screen as the model has it.
TEST_F(PtyConsoleTest, StalledTerminalNeverBlocksAndIsRedrawnWhenItDrains) {
  Console c(MakeFdBackend(slave_, slave_));
  MasterReads();
  qptest::StallRescue rescue(master_);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4000; ++i) {
    c.Write(std::string(79, 'x') + "\r");
    c.Flush();
  }
  c.GotoXY(10, 1);
  c.Write("the last words");
  c.Flush();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_GE(c.PendingOutputFd(), 0);  // the terminal still owes output

  ASSERT_EQ(write(master_, "\x1bOP", 3), 3);
  c.Poll();
  ASSERT_TRUE(c.HasKey());
  EXPECT_EQ(c.TakeKey().kind, Key::kF1);
  EXPECT_FALSE(rescue.rescued());

  std::string got;
  for (int i = 0; i < 100 && c.PendingOutputFd() >= 0; ++i) {
    got += MasterReads();
    c.Flush();
  }
  got += MasterReads();
  EXPECT_LT(c.PendingOutputFd(), 0);
  // The redraw: the scroll region set afresh and the row as the model has it.
  const size_t redraw = got.rfind("\x1b[1;24r");
  ASSERT_NE(redraw, std::string::npos);
  EXPECT_NE(got.find("\x1b[10;1H", redraw), std::string::npos);
  EXPECT_NE(got.find("the last words", redraw), std::string::npos);
}

}  // namespace
}  // namespace platform
