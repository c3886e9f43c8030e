// Latency of the echo of a caller's key: the door reads a line on a socket
// pair while a second thread types one key at a time and waits for its echo.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "door/core/terminal.h"
#include "platform/line.h"
#include "tests/support/harness.h"

int main() {
  qptest::Harness h;  // for its temporary directory
  platform::RealClock clock;
  platform::RealFiles files(h.dir());
  platform::Console console;
  Session s(console, clock, files);
  s.SetConfiguration(qptest::SmallConfig());
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  s.line.device = platform::MakeFdLine(sv[1]);
  s.line.port_open = true;

  constexpr int kKeys = 1000;
  std::vector<double> micros;
  std::thread caller([&] {
    char buf[256];
    for (int i = 0; i < kKeys; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      char key = static_cast<char>('a' + i % 26);
      if (send(sv[0], &key, 1, 0) != 1) return;
      for (;;) {
        ssize_t n = recv(sv[0], buf, sizeof buf, 0);
        if (n <= 0) return;
        if (std::find(buf, buf + n, key) != buf + n) break;
      }
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    send(sv[0], "\r", 1, 0);
  });
  std::string line;
  InputLine(s, line);
  caller.join();
  std::sort(micros.begin(), micros.end());
  std::printf(
      "key echo over a socket pair, %zu keys: median %.1f us, 99th percentile %.1f us (goal: "
      "median under 1000 us)\n",
      micros.size(), micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
  return 0;
}
