// The real qpdoor started as a BBS starts it, and the caller at the other
// end of its line.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qptest {

using Steady = std::chrono::steady_clock;

// A pseudo-terminal in the mode a new one has (echo, lines, CR to LF).
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
    fcntl(master, F_SETFD, FD_CLOEXEC);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

inline double SecondsSince(Steady::time_point t) {
  return std::chrono::duration<double>(Steady::now() - t).count();
}

inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// qpdoor started in the installation's directory, its standard output (the
// sysop's screen as a plain stream) on a pipe, its keyboard a pipe that
// stays silent. `in_child` runs in the child just before the exec (to put
// the caller's line on standard I/O, for example).
class DoorProcess {
 public:
  DoorProcess(const std::string& dir, std::vector<std::pair<std::string, std::string>> env,
              const std::function<void()>& in_child = nullptr,
              const std::vector<std::string>& args = {}) {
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
      if (in_child) in_child();
      if (chdir(dir.c_str()) != 0) _exit(126);
      // The door sees only the settings the test gives it.
      for (const char* name : {"QPDOOR_COM0", "QPDOOR_COM1", "QPDOOR_COM2", "QPDOOR_COM3",
                               "QPDOOR_COM4", "QPDOOR_TELNET", "QPDOOR_CONSOLE"})
        unsetenv(name);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>("qpdoor")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(QP_BUILD_DIR "/qpdoor", argv.data());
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

  pid_t pid() const { return pid_; }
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
  bool EndedNormally() const { return WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

 private:
  pid_t pid_ = -1;
  int keyboard_ = -1, screen_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string local_;
};

// The caller on the master side of a pseudo-terminal.
struct Caller {
  int& master;
  DoorProcess& door;
  std::string received;

  // Reads both sides until done() holds or the deadline passes.
  bool Until(const std::function<bool()>& done, double seconds = 20) {
    const Steady::time_point start = Steady::now();
    while (!done()) {
      if (SecondsSince(start) > seconds) return false;
      pollfd fds[2] = {{door.screen(), POLLIN, 0}, {master, POLLIN, 0}};
      poll(fds, master >= 0 ? 2 : 1, 50);
      door.ReadScreen();
      if (master >= 0 && (fds[1].revents & POLLIN)) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) received.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }
  bool Sees(const std::string& text) {
    return Until([&] { return received.find(text) != std::string::npos; });
  }
  void Types(const std::string& text) {
    ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
};

}  // namespace qptest
