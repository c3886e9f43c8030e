// The limits the door's figures are held against: the same work done by
// plain code straight on the files, without the door around it. Each bench
// runs its limit in the same process and the same rounds as the door.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace limits {

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs every task once a round, in turn, for rounds rounds after one
// warm-up round; returns each task's median in milliseconds.
template <typename... Tasks>
std::vector<double> SideBySide(int rounds, Tasks&&... tasks) {
  std::vector<std::vector<double>> times(sizeof...(Tasks));
  for (int r = -1; r < rounds; ++r) {
    size_t i = 0;
    auto one = [&](auto& task) {
      const double t = task();
      if (r >= 0) times[i].push_back(t);
      ++i;
    };
    (one(tasks), ...);
  }
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(Median(t));
  return medians;
}

inline void Ratio(const char* what, double door, const char* limit_name, double limit,
                  double goal) {
  const double ratio = door / limit;
  std::printf("%-44s %8.2f ms  %-34s %8.2f ms  ratio %5.2f  (goal %.1f: %s)\n", what, door,
              limit_name, limit, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

struct Mapped {
  const unsigned char* data = nullptr;
  size_t size = 0;
  explicit Mapped(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
    size = static_cast<size_t>(st.st_size);
    if (size > 0) {
      void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
      if (p == MAP_FAILED) std::abort();
      data = static_cast<const unsigned char*>(p);
    }
    ::close(fd);
  }
  ~Mapped() {
    if (data) ::munmap(const_cast<unsigned char*>(data), size);
  }
};

struct Entry {
  int16_t record;
  float match_to_you, you_to_them;
};

// A percentage in hundredths, as the procedure rounds it.
inline int Hundredths(int hits, int counted) {
  return static_cast<int>(std::floor(static_cast<double>(hits) / counted * 10000 + 0.5));
}

// The whole match list straight from the mapped users and answers files, as
// a C programmer writes it: the caller's side of both directions turned
// into byte tables once, then one pass over the members (the eligibility
// rules, both directions by table lookups), then the diminishing-gap
// exchange sort on one packed word an entry (scores in hundredths, then
// the record number), which makes the procedure's exchanges exactly.
inline std::vector<Entry> PlainMatchList(const std::string& dir, int questions, int aw, int pw,
                                         const std::string& own_name, int slots) {
  const Mapped users(dir + "/qpusers.qp"), answers(dir + "/qpanswer.qp");
  const size_t length = static_cast<size_t>(questions) * (aw + pw);
  const unsigned char* caller = nullptr;
  // The caller's record: the first whose trimmed name is the own name.
  for (int r = 1; r <= slots && !caller; ++r) {
    const unsigned char* u = users.data + static_cast<size_t>(r - 1) * 48;
    std::string_view name(reinterpret_cast<const char*>(u), 30);
    name.remove_suffix(30 - (name.find_last_not_of(' ') + 1));
    if (name == own_name) caller = answers.data + (r - 1) * length;
  }
  // Match to you: per question the caller cares about, the answer bytes he
  // accepts, and his MUST MATCH mark.
  struct Cared {
    int offset;
    bool must;
    unsigned char accepts[256];
  };
  std::vector<Cared> cared;
  const unsigned char* cp = caller + questions * aw;
  for (int q = 0; q < questions; ++q) {
    const unsigned char* p = cp + q * pw;
    bool cares = false;
    for (int i = 0; i < pw; ++i) cares |= p[i] != ' ';
    if (!cares) continue;
    Cared c{q * aw, p[0] > 'Z', {}};
    for (int i = 0; i < pw; ++i) {
      const int b = i == 0 && c.must ? p[0] - 128 : p[i];
      if (b >= 0 && b != ' ') c.accepts[b] = 1;
    }
    cared.push_back(c);
  }
  // You to them: per question the caller's answer bytes, for a
  // preference's first byte (MUST MATCH mark taken off) and the others.
  std::vector<std::array<unsigned char, 256>> has_first(questions), has(questions);
  std::vector<char> answered(questions);
  for (int q = 0; q < questions; ++q) {
    for (int i = 0; i < aw; ++i) {
      const unsigned char a = caller[q * aw + i];
      if (a != ' ') has[q][a] = answered[q] = 1;
    }
    for (int b = 0; b < 256; ++b)
      has_first[q][b] = b > 'Z' ? (b >= 128 && has[q][b - 128]) : has[q][b];
  }
  const int counted_to_you = static_cast<int>(cared.size());
  std::vector<uint64_t> list;
  list.reserve(slots);
  for (int r = 1; r <= slots; ++r) {
    const size_t at = static_cast<size_t>(r - 1) * 48;
    if (at + 48 > users.size) break;
    const unsigned char* u = users.data + at;
    std::string_view name(reinterpret_cast<const char*>(u), 30);
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) break;
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    const int status = static_cast<int16_t>(u[30] | u[31] << 8);
    if (name == std::string_view("\0", 1) || name == own_name || !(status & 512) ||
        !(status & 1024))
      continue;
    const unsigned char* a = answers.data + static_cast<size_t>(r - 1) * length;
    int hits = 0;
    bool out = false;
    for (const Cared& c : cared) {
      const unsigned char* s = a + c.offset;
      bool hit = false, any = false;
      for (int i = 0; i < aw; ++i) {
        hit |= c.accepts[s[i]];
        any |= s[i] != ' ';
      }
      hits += hit;
      out |= c.must & any & !hit;
    }
    if (out || counted_to_you == 0 || hits == 0) continue;
    const int to_you = Hundredths(hits, counted_to_you);
    const unsigned char* p = a + questions * aw;
    int them_hits = 0, counted = 0;
    out = false;
    for (int q = 0; q < questions; ++q, p += pw) {
      bool hit = has_first[q][p[0]], cares = p[0] != ' ';
      for (int i = 1; i < pw; ++i) {
        hit |= has[q][p[i]];
        cares |= p[i] != ' ';
      }
      counted += cares;
      them_hits += hit;
      out |= (p[0] > 'Z') & answered[q] & !hit;
    }
    // -1 (excluded) below every percentage.
    const int to_them =
        out || counted == 0 || them_hits == 0 ? 0 : 1 + Hundredths(them_hits, counted);
    list.push_back(uint64_t(to_you) << 48 | uint64_t(to_them) << 32 | uint64_t(r));
  }
  const size_t n = list.size();
  uint64_t* e = list.data();
  size_t gap = n;
  if (n >= 2) do {
      gap = (gap + 1) / 2;
      bool exchanged;
      do {
        exchanged = false;
        for (size_t i = 0; i + gap < n; ++i) {
          const uint64_t x = e[i], y = e[i + gap];
          const bool lower = (x >> 32) < (y >> 32);
          e[i] = lower ? y : x;
          e[i + gap] = lower ? x : y;
          exchanged |= lower;
        }
      } while (exchanged);
    } while (gap > 1);
  std::vector<Entry> entries(n);
  for (size_t i = 0; i < n; ++i) {
    const int to_them = static_cast<int>(e[i] >> 32 & 0xFFFF);
    entries[i] = {static_cast<int16_t>(e[i] & 0xFFFF), static_cast<float>((e[i] >> 48) / 100.0),
                  to_them == 0 ? -1.0f : static_cast<float>((to_them - 1) / 100.0)};
  }
  return entries;
}

// One read of a whole file into memory of its size.
inline size_t ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
  char* buf = static_cast<char*>(std::malloc(static_cast<size_t>(st.st_size) + 1));
  size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf + got, static_cast<size_t>(st.st_size) + 1 - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  std::free(buf);
  return got;
}

// Reads and rewrites each file in 64 KiB blocks in place, then fsyncs it.
inline void BlockRewrite(const std::vector<std::string>& paths) {
  static char block[64 * 1024];
  for (const std::string& p : paths) {
    const int fd = ::open(p.c_str(), O_RDWR);
    if (fd < 0) std::abort();
    for (off_t at = 0;; at += sizeof block) {
      const ssize_t n = ::pread(fd, block, sizeof block, at);
      if (n <= 0) break;
      if (::pwrite(fd, block, static_cast<size_t>(n), at) != n) std::abort();
    }
    ::fsync(fd);
    ::close(fd);
  }
}

// Starts a program in dir with its output thrown away and waits for it;
// returns the milliseconds from fork to its end.
inline double RunProgram(const std::string& dir, const std::vector<std::string>& argv) {
  const double t0 = NowMs();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return NowMs() - t0;
}

}  // namespace limits
