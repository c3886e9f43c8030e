// The sysop's terminal smaller than the door's 80 x 25 screen: one line on
// standard error before the console takes the terminal over, and the door
// runs as usual.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "door/program/run.h"
#include "platform/console.h"
#include "tests/support/harness.h"

namespace {

using platform::TerminalSize;

// A terminal of a given size; it records when it is taken over.
class SizedTerminal final : public platform::ConsoleBackend {
 public:
  SizedTerminal(std::optional<TerminalSize> size, std::vector<std::string>& events)
      : size_(size), events_(events) {}
  void Text(const platform::Screen&, std::string_view, unsigned char, int, int) override {}
  void Moved(const platform::Screen&) override {}
  void Cleared(const platform::Screen&) override {}
  void Flush() override {}
  int KeyboardFd() const override { return -1; }
  bool ReadKeys(std::deque<platform::Key>&) override { return true; }
  void Suspend() override {}
  void Resume() override {}
  bool IsTerminal() const override { return true; }
  void TakeOver(const platform::Screen&) override { events_.push_back("taken over"); }
  std::optional<TerminalSize> Size() const override { return size_; }

 private:
  std::optional<TerminalSize> size_;
  std::vector<std::string>& events_;
};

// Standard error into a pipe while it lives; Take() reads what came.
class StderrCapture {
 public:
  StderrCapture() {
    if (pipe(pipe_) != 0) throw std::runtime_error("pipe");
    fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
    saved_ = dup(STDERR_FILENO);
    dup2(pipe_[1], STDERR_FILENO);
  }
  ~StderrCapture() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(pipe_[0]);
    close(pipe_[1]);
  }
  std::string Take() {
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;) got.append(buf, n);
    return got;
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
};

// The console as qpdoor makes it for the sysop; events hold what reached
// standard error and the take-over, in order.
std::unique_ptr<platform::Console> SysopConsole(std::optional<TerminalSize> size,
                                                StderrCapture& err,
                                                std::vector<std::string>& events) {
  const platform::Console::BeforeTakeOver notice =
      platform::NoticeSmallTerminal("qpdoor", "the door's screen");
  auto console = std::make_unique<platform::Console>(
      std::make_unique<SizedTerminal>(size, events), [&](std::optional<TerminalSize> s) {
        notice(s);
        if (std::string text = err.Take(); !text.empty()) events.push_back(text);
      });
  return console;
}

TEST(SmallTerminal, OneLineBeforeTheTakeOverOnlyWhenTooSmall) {
  const struct {
    std::optional<TerminalSize> size;
    const char* line;
  } cases[] = {
      {TerminalSize{70, 20},
       "qpdoor: this terminal is 70 x 20; the door's screen is 80 x 25: enlarge the window to "
       "see all of it\n"},
      {TerminalSize{79, 43}, "qpdoor: this terminal is 79 x 43;"},
      {TerminalSize{132, 24}, "qpdoor: this terminal is 132 x 24;"},
      {TerminalSize{80, 25}, nullptr},
      {TerminalSize{132, 43}, nullptr},
      {std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    const std::string what =
        c.size ? std::to_string(c.size->columns) + " x " + std::to_string(c.size->rows) : "unknown";
    StderrCapture err;
    std::vector<std::string> events;
    auto console = SysopConsole(c.size, err, events);
    if (!c.line) {
      EXPECT_EQ(events, std::vector<std::string>{"taken over"}) << what;
      continue;
    }
    ASSERT_EQ(events.size(), 2u) << what;
    EXPECT_EQ(events[0].rfind(c.line, 0), 0u) << what << ": " << events[0];
    EXPECT_EQ(events[0].find('\n'), events[0].size() - 1) << what;
    EXPECT_EQ(events[1], "taken over") << what;
  }
}

// /L on a 70 x 20 terminal: the logon and the main menu, the sysop editor
// and the restart that follows it, the main menu again; the line stays
// the one given before the start.
TEST(SmallTerminal, TheSessionRunsAndTheRestartSaysNothingMore) {
  qptest::Harness h;
  h.Install();
  StderrCapture err;
  std::vector<std::string> events;
  auto console = SysopConsole(TerminalSize{70, 20}, err, events);
  ASSERT_EQ(events.size(), 2u);

  std::vector<std::pair<std::string, std::string>> script = {
      {"Enter your First Name: ", "John Smith\r"},
      {"Would you like instructions ([Y],N)? ", "N\r"},
      {"Qupido Command ", "D\r"},
      {"Password: ", "SECRET\r"},
      {"Edit (U)sers, (R)eload questionnaire, [Q]uit? ", "Q\r"},
      {"Enter your First Name: ", "John Smith\r"},
      {"Qupido Command ", "Q\r"},
      {"Are you sure (Y,[N])? ", "Y\r"},
  };
  size_t matched = 0;
  h.clock().on_idle = [&] {
    if (script.empty()) return false;
    const size_t at = console->transcript().find(script.front().first, matched);
    if (at == std::string::npos) return false;
    matched = at + script.front().first.size();
    console->PushKeys(script.front().second);
    script.erase(script.begin());
    return true;
  };
  std::unique_ptr<Session> session;
  int restarts = 0;
  try {
    RunDoor(
        "/L",
        [&]() -> Session& {
          session = std::make_unique<Session>(*console, h.clock(), h.files());
          session->getenv = [](std::string_view) { return std::nullopt; };
          session->line.sysop_console = true;
          return *session;
        },
        &restarts);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << console->transcript();
  }
  EXPECT_TRUE(script.empty()) << console->transcript();
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(err.Take(), "");
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace
