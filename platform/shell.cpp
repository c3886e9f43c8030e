#include "platform/shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

int RunShell(Console& console) {
  console.Flush();
  console.Suspend();

  const char* env_shell = std::getenv("SHELL");
  std::string shell = env_shell && *env_shell ? env_shell : "/bin/sh";

  // While the shell has the terminal, Ctrl-C and Ctrl-\ are meant for it.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  int status = -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    // Caught signals fall back to their defaults at exec; ignored ones stay.
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    // The door ignores SIGPIPE for its line; the shell's programs must not.
    ::signal(SIGPIPE, SIG_DFL);
    ::execl(shell.c_str(), shell.c_str(), "-i", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid > 0) {
    int raw = 0;
    pid_t got;
    do {
      got = ::waitpid(pid, &raw, 0);
    } while (got < 0 && errno == EINTR);
    if (got == pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }

  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  console.Resume();
  return status;
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

}  // namespace platform
