// Runs the same work in several processes that start at one moment, as
// door processes on several BBS nodes would.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace dbtest {

// body(i, wait) runs in child i; wait() returns once every child exists.
// The body's result text comes back to the parent; a child that throws
// reports "error: " and the exception's text.
using Body = std::function<std::string(int, const std::function<void()>&)>;

inline std::vector<std::string> RunTogether(int n, const Body& body) {
  int go[2];
  if (pipe(go) != 0) return {};
  std::vector<pid_t> pids;
  std::vector<int> outs;
  for (int i = 0; i < n; ++i) {
    int out[2];
    if (pipe(out) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      close(out[0]);
      const std::function<void()> wait = [&] {
        char c;
        while (read(go[0], &c, 1) > 0) {
        }
      };
      std::string result;
      try {
        result = body(i, wait);
      } catch (const std::exception& e) {
        result = std::string("error: ") + e.what();
      } catch (...) {
        result = "error";
      }
      ssize_t ignored = write(out[1], result.data(), result.size());
      (void)ignored;
      _exit(0);
    }
    close(out[1]);
    pids.push_back(pid);
    outs.push_back(out[0]);
  }
  close(go[0]);
  close(go[1]);  // every child waiting on the pipe goes now
  std::vector<std::string> results;
  for (size_t i = 0; i < pids.size(); ++i) {
    std::string r;
    char buf[256];
    for (ssize_t k; (k = read(outs[i], buf, sizeof buf)) > 0;)
      r.append(buf, static_cast<size_t>(k));
    close(outs[i]);
    int status = 0;
    waitpid(pids[i], &status, 0);
    results.push_back(r);
  }
  return results;
}

}  // namespace dbtest
