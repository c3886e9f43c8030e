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
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

inline void Ratio(const char* what, double door, const char* limit_name, double limit, double goal) {
  const double ratio = door / limit;
  std::printf("%-44s %8.2f ms  %-34s %8.2f ms  ratio %5.2f  (goal %.1f: %s)\n", what, door, limit_name, limit,
              ratio, goal, ratio <= goal ? "met" : "MISSED");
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
      void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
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

// One direction, question by question, as the procedure reads: -1 when
// the judged member is excluded.
inline float Score(const unsigned char* prefs, const unsigned char* answers, int questions, int aw, int pw) {
  int hits = 0, counted = 0;
  for (int q = 0; q < questions; ++q) {
    const unsigned char* p = prefs + q * pw;
    const unsigned char* a = answers + q * aw;
    bool cares = false;
    for (int i = 0; i < pw; ++i) cares |= p[i] != ' ';
    if (!cares) continue;
    ++counted;
    bool answered = false;
    for (int i = 0; i < aw; ++i) answered |= a[i] != ' ';
    if (!answered) continue;
    int first = p[0];
    const bool must = first > 'Z';
    if (must) first -= 128;
    bool hit = false;
    for (int i = 0; i < aw && !hit; ++i) {
      if (a[i] == ' ') continue;
      hit = a[i] == first;
      for (int j = 1; j < pw && !hit; ++j) hit = a[i] == p[j];
    }
    if (hit) {
      ++hits;
    } else if (must) {
      return -1;
    }
  }
  if (counted == 0 || hits == 0) return -1;
  return static_cast<float>(std::floor(static_cast<double>(hits) / counted * 10000 + 0.5) / 100);
}

// The whole match list straight from the mapped users and answers files:
// the eligibility rules, both directions, and the diminishing-gap exchange
// sort.
inline std::vector<Entry> PlainMatchList(const std::string& dir, int questions, int aw, int pw,
                                         const std::string& own_name, int slots) {
  const Mapped users(dir + "/qpusers.qp"), answers(dir + "/qpanswer.qp");
  const size_t length = static_cast<size_t>(questions) * (aw + pw);
  const unsigned char* caller = nullptr;
  std::vector<Entry> list;
  // The caller's record: the first whose trimmed name is the own name.
  for (int r = 1; r <= slots && !caller; ++r) {
    const unsigned char* u = users.data + static_cast<size_t>(r - 1) * 48;
    std::string_view name(reinterpret_cast<const char*>(u), 30);
    name.remove_suffix(30 - (name.find_last_not_of(' ') + 1));
    if (name == own_name) caller = answers.data + (r - 1) * length;
  }
  for (int r = 1; r <= slots; ++r) {
    const size_t at = static_cast<size_t>(r - 1) * 48;
    if (at + 48 > users.size) break;
    const unsigned char* u = users.data + at;
    std::string_view name(reinterpret_cast<const char*>(u), 30);
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) break;
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    const int status = static_cast<int16_t>(u[30] | u[31] << 8);
    if (name == std::string_view("\0", 1) || name == own_name || !(status & 512) || !(status & 1024)) continue;
    const unsigned char* a = answers.data + static_cast<size_t>(r - 1) * length;
    const float to_you = Score(caller + questions * aw, a, questions, aw, pw);
    if (to_you < 0) continue;
    list.push_back({static_cast<int16_t>(r), to_you, Score(a + questions * aw, caller, questions, aw, pw)});
  }
  const int n = static_cast<int>(list.size());
  int gap = n;
  if (n >= 2) do {
      gap = (gap + 1) / 2;
      bool exchanged;
      do {
        exchanged = false;
        for (int i = 0; i + gap < n; ++i) {
          Entry& x = list[i];
          Entry& y = list[i + gap];
          if (x.match_to_you < y.match_to_you || (x.match_to_you == y.match_to_you && x.you_to_them < y.you_to_them)) {
            std::swap(x, y);
            exchanged = true;
          }
        }
      } while (exchanged);
    } while (gap > 1);
  return list;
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
