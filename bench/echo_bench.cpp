// Latency of the echo of a caller's key: the door reads a line on a socket
// pair while a second thread types one key at a time and waits for its echo.
// The limit, in the same rounds: a minimal echo program on a socket pair of
// its own (a blocking read of the key, its write back), typed at the same way.
// Both run on one processor: on two, whether the scheduler wakes the other
// side on the same processor or across decides the figure (8 or 40 us here,
// either program), not the programs.
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/limits.h"
#include "door/core/terminal.h"
#include "platform/line.h"
#include "tests/support/harness.h"

namespace {

constexpr int kKeys = 200;
constexpr int kRounds = 5;

// Types kKeys keys on fd, each once the last one's echo has come back, then
// Enter; adds each key's round trip in microseconds.
void Type(int fd, std::vector<double>& micros) {
  char buf[256];
  for (int i = 0; i < kKeys; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const char key = static_cast<char>('a' + i % 26);
    if (send(fd, &key, 1, 0) != 1) return;
    for (;;) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      if (std::find(buf, buf + n, key) != buf + n) break;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  send(fd, "\r", 1, 0);
}

double Percentile(std::vector<double> v, size_t per_cent) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * per_cent / 100)];
}

}  // namespace

int main() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  qptest::Harness h;  // for its temporary directory
  platform::RealClock clock;
  platform::RealFiles files(h.dir());
  platform::Console console;
  std::vector<double> door, minimal;

  auto door_round = [&] {
    Session s(console, clock, files);
    s.SetConfiguration(qptest::SmallConfig());
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
    s.line.device = platform::MakeFdLine(sv[1]);
    s.line.port_open = true;
    std::thread caller([&] { Type(sv[0], door); });
    std::string line;
    InputLine(s, line);
    caller.join();
    close(sv[0]);
  };
  // The minimal echo program, arranged as the door's round is (the caller on
  // a thread of its own); with wait_in_poll it waits in poll before each
  // read, as a door must (for the line, the sysop's keyboard and the clock).
  std::vector<double> polling;
  auto minimal_round = [&](std::vector<double>& into, bool wait_in_poll) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
    std::thread caller([&] { Type(sv[0], into); });
    char c = 0;
    while (c != '\r') {
      pollfd p{sv[1], POLLIN, 0};
      if (wait_in_poll && poll(&p, 1, 1000) < 0) break;
      if (read(sv[1], &c, 1) != 1) break;
      if (c != '\r' && write(sv[1], &c, 1) != 1) break;
    }
    caller.join();
    close(sv[0]);
    close(sv[1]);
  };
  for (int r = 0; r < kRounds; ++r) {
    door_round();
    minimal_round(minimal, false);
    minimal_round(polling, true);
  }

  const double d = Percentile(door, 50), m = Percentile(minimal, 50);
  std::printf("key echo over a socket pair, %zu keys: median %.1f us, 99th percentile %.1f us\n",
              door.size(), d, Percentile(door, 99));
  std::printf("%-44s %8.1f us  %-34s %8.1f us  ratio %5.2f  (goal 1.1: %s)\n", "key echo, median",
              d, "a minimal echo program, median", m, d / m, d / m <= 1.1 ? "met" : "MISSED");
  const double p = Percentile(polling, 50);
  std::printf("%-44s %8.1f us  %-34s %8.1f us  ratio %5.2f\n", "key echo, median", d,
              "the same waiting in poll, median", p, d / p);
  return 0;
}
