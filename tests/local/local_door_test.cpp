// The real qpdoor binary in a local session on a pseudo-terminal, as a
// sysop starts it at the console.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "tests/support/harness.h"

namespace {

// Runs the door as a child on a 25 by 80 pseudo-terminal. The parent types and reads on the
// master, and keeps the slave open as well, so that the terminal modes can still be read after the
// child has gone.
class PtyDoor {
 public:
  PtyDoor(const std::string& dir, const char* option) {
    winsize ws{25, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    // The modes are saved before the fork, while the door cannot have changed them yet.
    tcgetattr(slave_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      // A process must lead a session without a terminal before TIOCSCTTY can give it one, so
      // setsid comes first.
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      // The child leaves with _exit, which skips the exit handlers and buffers it inherited from
      // the test process.
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("LANG", "C.UTF-8", 1);
      execl(QP_BUILD_DIR "/qpdoor", "qpdoor", option, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyDoor() {
    // A test that stopped early leaves the door running; it is killed and reaped here. After a
    // Wait the pid may belong to another process, so it is not signalled.
    if (pid_ > 0 && !waited_) kill(pid_, SIGKILL), Wait();
    close(master_);
    close(slave_);
  }
  // Reads until text appears or ten seconds pass.
  bool WaitFor(const std::string& text) {
    // The deadline is set once, so output that trickles in does not extend it. Text that arrived
    // during an earlier call is found at once, since seen_ keeps everything read.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{master_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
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
    // Death by a signal gives -1, so it cannot pass for a normal exit with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool ModeRestored() {
    termios after{};
    tcgetattr(slave_, &after);
    return after.c_lflag == before_.c_lflag && after.c_iflag == before_.c_iflag &&
           after.c_oflag == before_.c_oflag;
  }
  const std::string& seen() const { return seen_; }

 private:
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  termios before_{};
  std::string seen_;
};

TEST(LocalDoor, BannerNamePromptStatusLineAndF1) {
  qptest::Harness h;
  h.Install();
  PtyDoor door(h.dir(), "/L");
  ASSERT_TRUE(door.WaitFor("Enter your First Name: ")) << door.seen();
  // QUPIDO in yellow at row 1, column 35.
  EXPECT_NE(door.seen().find("\x1b[1;35H\x1b[0;1;33;40mQUPIDO"), std::string::npos) << door.seen();
  EXPECT_NE(door.seen().find("\x1b[4;30H"), std::string::npos);
  EXPECT_NE(door.seen().find("Program version 0.98a"), std::string::npos);
  door.Type("John Smith\r");
  // Row 25 once the caller is known: name, link kind, version and logon time.
  ASSERT_TRUE(door.WaitFor("Qupido 0.98a  ")) << door.seen();
  EXPECT_NE(door.seen().find("\x1b[25;6H"), std::string::npos);
  EXPECT_NE(door.seen().find("John Smith"), std::string::npos);
  EXPECT_NE(door.seen().find("Local"), std::string::npos);
  door.Type("\x1bOP");  // F1
  // Wait collects the exit status, and the door must be gone before the modes are compared,
  // because it restores them on its way out.
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ModeRestored());
}

TEST(LocalDoor, HelpIsPrintedAndTheDoorEnds) {
  qptest::Harness h;
  h.Install();
  PtyDoor door(h.dir(), "/?");
  ASSERT_TRUE(door.WaitFor("/S = skip daily maintenance")) << door.seen();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ModeRestored());
}

}  // namespace
