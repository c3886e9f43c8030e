// CPU used by a door that waits at a prompt: qpdoor /L under a
// pseudo-terminal, left at the first-name prompt for ten seconds.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/harness.h"

// Runs the door as a child on a pseudo-terminal, reads its output until the prompt shows, reads on
// for ten seconds more, then sends a key and takes the child's processor time from wait4. The
// figure therefore covers start-up and exit as well as the wait.
int main() {
  qptest::Harness h;
  h.Install();
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(h.dir().c_str()) != 0) _exit(127);
    execl(QP_BUILD_DIR "/qpdoor", "qpdoor", "/L", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Keeps all the output, so a prompt split between two reads is still found.
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto read_some = [&](int ms) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) seen.append(buf, static_cast<size_t>(n));
    }
  };
  while (seen.find("First Name") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    read_some(100);
  // Goes on draining the terminal, since a full buffer would block the door's writes.
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) read_some(200);
  if (write(master, "\x1bOP", 3) != 3) std::perror("write");  // F1
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  // User plus system time in seconds: 12000 us and 3000 us give 0.015.
  double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
               ru.ru_stime.tv_usec / 1e6;
  std::printf(
      "idle at a prompt for 10 s: %.4f s of CPU in all (goal: under 0.02 s), exit status %d\n", cpu,
      WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
