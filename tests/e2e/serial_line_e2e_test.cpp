// The real qpdoor on a pseudo-terminal as its serial cable: the BBS's
// DORINFO1.DEF names COM1, QPDOOR_COM1 names the pty's slave, and this test
// is the caller on the master side until it hangs up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/bbs/pty_pair.h"
#include "tests/support/harness.h"

namespace {

using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point t) {
  return std::chrono::duration<double>(Steady::now() - t).count();
}

// qpdoor started in the installation's directory, its standard output (the
// sysop's screen as a plain stream) on a pipe, its keyboard a pipe that
// stays silent.
class DoorProcess {
 public:
  // com1 is QPDOOR_COM1; with "stdio" the caller's tty is the door's
  // standard input and output, and the sysop's screen is not shown at all.
  DoorProcess(const std::string& dir, const std::string& com1, const std::string& caller_tty = "") {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      if (!caller_tty.empty()) {
        const int tty = open(caller_tty.c_str(), O_RDWR | O_NOCTTY);
        if (tty < 0) _exit(125);
        dup2(tty, STDIN_FILENO);
        dup2(tty, STDOUT_FILENO);
        close(tty);
      }
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("QPDOOR_COM1", com1.c_str(), 1);
      execl(QP_BUILD_DIR "/qpdoor", "qpdoor", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    keyboard_ = in[1];
    screen_ = out[0];
    fcntl(screen_, F_SETFL, O_NONBLOCK);
  }
  ~DoorProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(keyboard_);
    close(screen_);
  }

  int screen() const { return screen_; }
  std::string& local() { return local_; }

  void ReadScreen() {
    char buf[4096];
    ssize_t n;
    while ((n = read(screen_, buf, sizeof buf)) > 0) local_.append(buf, static_cast<size_t>(n));
  }
  // True once the door has ended; its exit status in status().
  bool Exited() {
    if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int keyboard_ = -1, screen_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string local_;
};

struct Caller {
  qptest::PtyPair& pty;
  DoorProcess& door;
  std::string received;

  // Reads both sides until done() holds or the deadline passes.
  bool Until(const std::function<bool()>& done, double seconds = 20) {
    const Steady::time_point start = Steady::now();
    while (!done()) {
      if (SecondsSince(start) > seconds) return false;
      pollfd fds[2] = {{door.screen(), POLLIN, 0}, {pty.master, POLLIN, 0}};
      poll(fds, pty.master >= 0 ? 2 : 1, 50);
      door.ReadScreen();
      if (pty.master >= 0 && (fds[1].revents & POLLIN)) {
        char buf[4096];
        const ssize_t n = read(pty.master, buf, sizeof buf);
        if (n > 0) received.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }
  bool Sees(const std::string& text) {
    return Until([&] { return received.find(text) != std::string::npos; });
  }
  void Types(const std::string& text) {
    ASSERT_EQ(write(pty.master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SerialLineEndToEnd, CallerLogsOnTypesAndHangsUp) {
  for (const bool fossil : {false, true}) {
    SCOPED_TRACE(fossil ? "FOSSIL" : "built-in routines");
    qptest::Harness h;
    Configuration c = qptest::SmallConfig();
    c.bbs_type = 0;
    c.use_fossil = fossil;
    h.Install(c);
    h.WriteFile("DORINFO1.DEF",
                "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\n"
                "PARIS\r\n2\r\n50\r\n30\r\n");
    qptest::PtyPair pty;
    DoorProcess door(h.dir(), pty.slave_path);
    Caller caller{pty, door, ""};

    ASSERT_TRUE(caller.Sees("Would you like instructions ([Y],N)? "))
        << caller.received << door.local();
    caller.Types("N\r");
    ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
    ASSERT_TRUE(caller.Sees(">? "));
    caller.Types("?\r");
    ASSERT_TRUE(caller.Until([&] { return Count(caller.received, "Main Commands:") >= 3; }))
        << caller.received;

    pty.HangUp();
    const Steady::time_point hung_up = Steady::now();
    ASSERT_TRUE(caller.Until([&] { return door.Exited(); })) << door.local();
    EXPECT_LT(SecondsSince(hung_up), 4.0);
    door.ReadScreen();

    EXPECT_TRUE(WIFEXITED(door.status()) && WEXITSTATUS(door.status()) == 0) << door.status();
    const std::string com = std::string("            Com parameters are >COM1:2400 BAUD,N,8,1<  ") +
                            (fossil ? "<FOSSIL>" : "<BASIC>") + "\n";
    EXPECT_NE(door.local().find(com), std::string::npos) << door.local();
    EXPECT_NE(door.local().find("*** Carrier dropped! ***"), std::string::npos) << door.local();
    EXPECT_NE(h.ReadFile("qpdoor.log").find("  Mary Jones  Carrier dropped!\r\n"),
              std::string::npos)
        << h.ReadFile("qpdoor.log");

    // The caller: ANSI colour, CR LF line ends, none of the sysop's messages.
    const std::string& got = caller.received;
    EXPECT_NE(got.find("\x1b[0;1;33;40m"), std::string::npos);
    EXPECT_EQ(Count(got, "\n"), Count(got, "\r\n"));
    EXPECT_EQ(got.find("Com parameters"), std::string::npos);
  }
}

TEST(SerialLineEndToEnd, CallerOnStandardInputAndOutput) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 0;
  h.Install(c);
  h.WriteFile("DORINFO1.DEF",
              "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\n"
              "PARIS\r\n0\r\n50\r\n30\r\n");
  qptest::PtyPair pty;
  DoorProcess door(h.dir(), "stdio", pty.slave_path);
  Caller caller{pty, door, ""};
  ASSERT_TRUE(caller.Sees("Would you like instructions ([Y],N)? ")) << caller.received;
  caller.Types("N\r");
  ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
  pty.HangUp();
  ASSERT_TRUE(caller.Until([&] { return door.Exited(); }));
  EXPECT_TRUE(WIFEXITED(door.status()) && WEXITSTATUS(door.status()) == 0) << door.status();
  // Nothing of the sysop's screen reaches the caller.
  EXPECT_EQ(caller.received.find("Program version"), std::string::npos) << caller.received;
  EXPECT_EQ(caller.received.find("Com parameters"), std::string::npos);
  EXPECT_EQ(caller.received.find("\x1b["), std::string::npos);  // no ANSI for this caller
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Mary Jones  Carrier dropped!\r\n"), std::string::npos);
}

}  // namespace
