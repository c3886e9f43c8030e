// Sessions of random callers on one date book of a few hundred members:
// first one after another, then eight door processes at once, the days
// passing so that daily maintenance runs among them. No session may end
// other than through the door's exits, none may record a fatal error, and
// the date book must stay clean throughout.
//
// `make test` runs twenty sessions; QP_SOAK=long (make soak) runs two
// hundred one after another and two hundred eight at a time. QP_SOAK_SEED
// repeats a run; QP_SOAK_KEEP=<dir> keeps a copy of the date book as the
// sessions one after another left it, for comparing two machines' runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "tests/faults/scenario.h"
#include "tests/soak/book.h"
#include "tests/soak/caller.h"
#include "tools/qpcheck/check.h"

namespace {

using qptest::Harness;

// Month and day of the given day counted from 1 February 1992.
void DateOf(int day, int& month, int& mday) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month = 2;
  mday = 1 + day;
  while (mday > kDays[month - 1]) mday -= kDays[month++ - 1];
}

struct Soak {
  uint32_t seed;
  Harness base;  // owns the installation
  std::vector<std::string> members;

  explicit Soak(uint32_t s) : seed(s) { members = soak::BuildBook(base, seed); }

  // Runs session `index` on `day`; node "" uses the installation's own
  // drop file, else its own folder. Returns what went wrong, "" if nothing.
  std::string Session(int index, int day, const std::string& node) {
    std::mt19937 rng(seed * 7919u + static_cast<uint32_t>(index));
    platform::RealFiles files(base.dir());
    Harness h;
    h.UseFiles(&files);
    std::string name;
    if (rng() % 10 < 7 && !members.empty()) {
      name = members[rng() % members.size()];
    } else {
      const char* first = soak::kFirstNames[rng() % std::size(soak::kFirstNames)];
      name = std::string(first) + " " + soak::kLastNames[rng() % std::size(soak::kLastNames)];
    }
    const unsigned roll = rng() % 20;
    const int level = roll == 0 ? 5 : roll == 1 ? 100 : 50;
    files.WriteAll((node.empty() ? "" : node + "/") + "CALLINFO.BBS",
                   faults::Callinfo(name, level));
    int month = 0, mday = 0;
    DateOf(day, month, mday);
    h.clock().SetDate(month, mday, 1992);
    h.clock().SetTime(8 * 3600 + rng() % 36000);
    h.clock().give_up_after = 4 * 3600;
    h.ConnectCaller();
    soak::RandomCaller caller(h, rng(), members);
    const Harness::End end = h.Run(node.empty() ? "" : "/P:" + node);

    std::string problems;
    if (end != Harness::End::kSessionEnd)
      problems += "an exception escaped the door: " + h.last_error() + "\n";
    if (files.Exists("errors.qp")) problems += "errors.qp: " + files.ReadAll("errors.qp");
    if (problems.empty()) return "";
    const std::string seen = h.CallerReceived();
    return "soak seed " + std::to_string(seed) + ", session " + std::to_string(index) + " (" +
           name + ", level " + std::to_string(level) + ", day " + std::to_string(day) + "), " +
           std::to_string(caller.replies()) + " replies, last prompt \"" + caller.last_prompt() +
           "\":\n" + problems + "--- the caller's last view:\n" +
           seen.substr(seen.size() > 3000 ? seen.size() - 3000 : 0) + "\n";
  }

  std::string Check() {
    const qpcheck::Result r = qpcheck::CheckInstallation(base.files());
    if (r.clean()) return "";
    return "soak seed " + std::to_string(seed) + ": " + qpcheck::Summary(r) + "\n" +
           faults::Joined(r.faults);
  }

  // `count` sessions one after another from `first`, the day moving on
  // every ten; the book is checked after each.
  bool OneAfterAnother(int first, int count) {
    for (int i = first; i < first + count; ++i) {
      const std::string problems = Session(i, i / 10, "");
      EXPECT_EQ(problems, "");
      const std::string check = Check();
      EXPECT_EQ(check, "") << "after session " << i;
      if (!problems.empty() || !check.empty()) return false;
    }
    return true;
  }

  // `processes` door processes of `each` sessions, all at once, from day
  // `first_day` on (the day moves on every third session of a process).
  void AtOnce(int first, int processes, int each, int first_day) {
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
      const std::string node = "NODE" + std::to_string(p + 1);
      std::filesystem::create_directory(base.dir() + "/" + node);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        alarm(600);  // a hung session ends its process, which counts as a failure
        int status = 0;
        for (int j = 0; j < each && status == 0; ++j) {
          const std::string problems = Session(first + p * each + j, first_day + j / 3, node);
          if (!problems.empty()) {
            std::fprintf(stderr, "%s", problems.c_str());
            status = 1;
          }
        }
        std::fflush(nullptr);
        _exit(status);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "soak seed " << seed << ": a door process "
          << (WIFSIGNALED(status) ? "was killed by signal " + std::to_string(WTERMSIG(status))
                                  : "failed");
    }
    EXPECT_EQ(Check(), "");
  }
};

void KeepBook(const std::string& dir) {
  const char* keep = std::getenv("QP_SOAK_KEEP");
  if (!keep) return;
  namespace fs = std::filesystem;
  fs::create_directories(keep);
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file())
      fs::copy_file(e.path(), keep / e.path().filename(), fs::copy_options::overwrite_existing);
  }
}

uint32_t SeedFor(bool long_run) {
  if (const char* s = std::getenv("QP_SOAK_SEED"))
    return static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
  return long_run ? static_cast<uint32_t>(std::time(nullptr)) : 1992u;
}

TEST(Soak, RandomCallersLeaveACleanDateBook) {
  const char* mode = std::getenv("QP_SOAK");
  const bool long_run = mode && std::string(mode) == "long";
  Soak soak(SeedFor(long_run));
  std::printf("soak seed %u (%s run)\n", soak.seed, long_run ? "long" : "short");
  ASSERT_EQ(soak.Check(), "") << "the book as built";
  const int in_turn = long_run ? 200 : 12;
  if (!soak.OneAfterAnother(0, in_turn)) return;
  KeepBook(soak.base.dir());
  soak.AtOnce(in_turn, 8, long_run ? 25 : 1, in_turn / 10 + 1);
}

}  // namespace
