// qpdoor /L and qpsetup at the sysop's terminal, a pseudo-terminal of a
// given size: a terminal smaller than their 80 x 25 screen gets one line,
// ahead of the screen, and the program runs on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/shared/temp_dir.h"
#include "tests/support/harness.h"

namespace {

// The program with its standard input, output and error on the terminal.
class SizedTerminalRun {
 public:
  SizedTerminalRun(const std::string& dir, const char* program, const char* option,
                   unsigned short columns, unsigned short rows) {
    // The fields of winsize run rows first, then columns, the reverse of this constructor's
    // parameters; the two zeros are pixel sizes.
    winsize ws{rows, columns, 0, 0};
    // A failed openpty leaves pid_ at -1, so the destructor kills nothing and WaitFor gives false.
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    const std::string path = std::string(QP_BUILD_DIR "/") + program;
    pid_ = fork();
    if (pid_ == 0) {
      // Only a session leader without a controlling terminal can take one, so setsid must come
      // before TIOCSCTTY.
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      // _exit, not exit: the forked child must not run the test program's exit handlers or flush
      // its copied output buffers.
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("LANG", "C.UTF-8", 1);
      // A null option ends the argument list early, so the program then runs with no arguments.
      execl(path.c_str(), program, option, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~SizedTerminalRun() {
    // A child already reaped is left alone, as its pid may belong to another process by now; one
    // still running is killed and then reaped, so no zombie stays behind.
    if (pid_ > 0 && !waited_) kill(pid_, SIGKILL), Wait();
    close(master_);
    close(slave_);
  }
  // Reads until text appears; false when the program stops writing first
  // (ten seconds at most).
  bool WaitFor(const std::string& text) {
    // One deadline covers the whole wait, so a program that keeps trickling output cannot stretch
    // it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The search covers everything read since the start, so text split over two reads, or read by
    // an earlier call, is found.
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{master_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    // Death by a signal gives -1, which no expected exit status equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& seen() const { return seen_; }

 private:
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  std::string seen_;
};

TEST(SmallTerminalProgram, QpdoorSaysSoOnceAheadOfTheScreen) {
  qptest::Harness h;
  h.Install();
  // A null line means that no notice may appear; 80 x 25 is the boundary, just large enough.
  const struct {
    unsigned short columns, rows;
    const char* line;
  } cases[] = {
      {70, 20,
       "qpdoor: this terminal is 70 x 20; the door's screen is 80 x 25: enlarge the window to "
       "see all of it\r\n"},
      {80, 25, nullptr},
      {132, 43, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    SizedTerminalRun door(h.dir(), "qpdoor", "/L", c.columns, c.rows);
    ASSERT_TRUE(door.WaitFor("Enter your First Name: ")) << door.seen();
    if (c.line) {
      // rfind from position 0 matches only at the very start, so even a screen escape sequence
      // ahead of the notice fails the test. The next search starts past the notice and catches a
      // repeat.
      EXPECT_EQ(door.seen().rfind(c.line, 0), 0u) << door.seen();
      EXPECT_EQ(door.seen().find("this terminal", std::string(c.line).size()), std::string::npos)
          << door.seen();
    } else {
      EXPECT_EQ(door.seen().find("this terminal"), std::string::npos) << door.seen();
    }
    door.Type("\x1bOP");  // F1 ends the session
    EXPECT_EQ(door.Wait(), 0);
  }
}

TEST(SmallTerminalProgram, QpsetupSaysSoAheadOfTheScreen) {
  qptest::TempDir dir;
  SizedTerminalRun setup(dir.path(), "qpsetup", nullptr, 70, 20);
  ASSERT_TRUE(setup.WaitFor("Strike any key to continue")) << setup.seen();
  EXPECT_EQ(setup.seen().rfind("qpsetup: this terminal is 70 x 20; the setup screen is 80 x 25: "
                               "enlarge the window to see all of it\r\n",
                               0),
            0u)
      << setup.seen();
  setup.Type("\x03");  // Ctrl-C leaves with nothing written
  // Status 1 shows that the program handled Ctrl-C and left by itself; had SIGINT killed it, Wait
  // would give -1.
  EXPECT_EQ(setup.Wait(), 1);
  EXPECT_FALSE(dir.Exists("qpdoor.qp"));
}

}  // namespace
