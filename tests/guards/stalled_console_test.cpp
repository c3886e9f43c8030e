// The sysop's terminal: one that reads nothing never holds up the caller
// (the echo goes out at once and F1 still ends the door), and long work
// shows its progress there as it happens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "door/core/events.h"
#include "door/core/terminal.h"
#include "door/guards/exits.h"
#include "door/program/startup.h"
#include "platform/line.h"
#include "tests/bbs/pty_pair.h"
#include "tests/platform/stall_rescue.h"
#include "tests/support/harness.h"

namespace {

TEST(StalledConsole, CallerEchoAndF1DoNotWaitForTheSysopsTerminal) {
  qptest::Harness h;
  h.Install();
  qptest::PtyPair pty;
  const int slave = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  qptest::StallRescue rescue(pty.master);
  {
    platform::Console console(platform::MakeFdBackend(slave, slave));
    Session s(console, h.clock(), h.files());
    s.SetConfiguration(ReadConfiguration(h.files()));
    s.caller.first_name = "Mary";
    s.caller.last_name = "Jones";
    s.line.device = platform::MakeFdLine(h.MakeCallerSocket());
    s.line.port_open = true;
    RegisterHandlers(s);
    s.session_clock.minutes_left = 30;
    s.session_clock.running = true;
    StartTimer(s);

    // Far more than the terminal holds, and it reads none of it.
    for (int i = 0; i < 3000; ++i) console.Write(std::string(79, '.') + "\r");
    // Ten seconds of silence at the prompt, then the caller types.
    h.clock().on_idle = [&] {
      if (h.clock().elapsed() < 10) return false;
      h.CallerTypes("abc\r");
      h.clock().on_idle = nullptr;
      return true;
    };
    const auto start = std::chrono::steady_clock::now();
    std::string line;
    SendText(s, "Command? ", SendMode::kPrompt);
    InputLine(s, line);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(line, "abc");
    EXPECT_GE(h.clock().elapsed(), 10);
    EXPECT_NE(h.CallerReceived().find("Command? abc\r\n"), std::string::npos) << h.CallerReceived();
    EXPECT_LT(took, std::chrono::milliseconds(250));

    // F1 on the sysop's keyboard, whose screen still reads nothing.
    ASSERT_EQ(write(pty.master, "\x1bOP", 3), 3);
    const auto f1 = std::chrono::steady_clock::now();
    EXPECT_THROW(InputLine(s, line), SessionEnd);
    EXPECT_LT(std::chrono::steady_clock::now() - f1, std::chrono::milliseconds(250));
    EXPECT_FALSE(rescue.rescued());
  }
  close(slave);
}

std::string MasterReads(int master) {
  std::string got;
  char buf[4096];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// A long loop's event points write the local screen out, at most every
// 50 ms, without waiting for the door's next input.
TEST(LocalScreen, LongWorkShowsItsProgressAsItHappens) {
  qptest::Harness h;
  h.Install();
  qptest::PtyPair pty;
  const int slave = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  {
    platform::Console console(platform::MakeFdBackend(slave, slave));
    Session s(console, h.clock(), h.files());
    s.SetConfiguration(ReadConfiguration(h.files()));
    s.options.local_mode = true;
    RegisterHandlers(s);
    MasterReads(pty.master);

    SendText(s, "One moment please, Qupido is working", SendMode::kPrompt);
    h.clock().Advance(0.05);
    EventPoint(s);
    EXPECT_NE(MasterReads(pty.master).find("One moment please, Qupido is working"),
              std::string::npos);
    for (int dot = 1; dot <= 3; ++dot) {
      SendText(s, ".", SendMode::kEcho);
      for (int i = 0; i < 100; ++i) EventPoint(s);  // no time passes: no write
      EXPECT_EQ(MasterReads(pty.master), "") << dot;
      h.clock().Advance(0.05);
      EventPoint(s);
      EXPECT_EQ(MasterReads(pty.master), ".") << dot;
    }
  }
  close(slave);
}

}  // namespace
