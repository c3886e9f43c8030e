// Qupido Net at the size of a real network, on one machine and without
// binkd: N boards of 1,000 listed members each, one of them the hub of all
// the others. The bench runs the real qpnet program for every export and
// import and stands in for binkd itself (it moves what a link's outbox
// holds into the far board's inbound, in the outbox's directory order, and
// removes each file once sent, as binkd does with a node's obox).
//
// For 50 and 200 boards it prints: the hub's import time per listing, the
// hub's disk and queue after one round of full listings, the bytes a leaf
// receives in that round and in a daily round where 1% of every board's
// members changed, the disk a leaf's stores take, and the match run at a
// leaf holding every other board's members; then what each link adds to
// the hub's import (its growth from 49 to 199 links).
//
// Goals at 200 boards: the hub's queue within 2 times the listings' size;
// an import time that does not grow with the links; a daily round at most a
// tenth of the full listings' bytes; the match run under 100 ms.
//
//   net_scale_bench [QPNET [BOARDS]]   QPNET: the qpnet program to measure
//                                      (default: the one of this build);
//                                      BOARDS: one network of that size only
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/random_book.h"
#include "door/datebook/entry_points.h"
#include "door/matching/entry_points.h"
#include "shared/net/listed.h"
#include "shared/net/net_config.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 1000;
constexpr int kQuestions = 50;
constexpr RandomBook kBook{kQuestions, 6, 3, 5};
constexpr int kChangedPerDay = kMembers / 100;

std::string g_qpnet = QP_BUILD_DIR "/qpnet";

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The processor time (user and system) of the last qpnet run, in seconds:
// the work an import does, without its waits for the disk, which on a
// shared machine swing with everybody else's writes.
double g_cpu_seconds = 0;

// Runs qpnet to its end, its output thrown away; its exit status.
int Qpnet(std::vector<std::string> args) {
  args.insert(args.begin(), g_qpnet);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  g_cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

NetAddress Address(int board) { return NetAddress{21, 1, 100 + board, 0}; }

// The folder qpnet queues a link's files in, binkd's obox for the node.
std::string Outbox(const std::string& dir, const NetAddress& link) {
  return dir + "/qpnet/out/" + link.PathName();
}

// Bytes on the disk under the folders, each file once however many names
// it has.
long long DiskBytes(const std::vector<std::string>& folders) {
  std::set<std::pair<dev_t, ino_t>> seen;
  long long bytes = 0;
  for (const std::string& folder : folders) {
    if (!fs::exists(folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      struct stat st;
      if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (!seen.insert({st.st_dev, st.st_ino}).second) continue;
      bytes += st.st_size;
    }
  }
  return bytes;
}

struct Board {
  qptest::Harness h;
  std::mt19937 rng;
  std::string Inbound() const { return h.dir() + "/inb"; }
};

struct Sent {
  long long bytes = 0;
  std::vector<std::string> files;  // in the far board's inbound
};

// What binkd does in a session with `to`: every file of the link's outbox
// goes to the inbound (a second file of a name gets ".1" and so on) and is
// removed once sent. No inbound: the files are sent nowhere.
Sent Deliver(const Board& from, const NetAddress& to, const std::string& inbound) {
  Sent sent;
  const std::string box = Outbox(from.h.dir(), to);
  if (!fs::exists(box)) return sent;
  for (const auto& e : fs::directory_iterator(box)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.' || !e.is_regular_file()) continue;  // binkd sends neither
    sent.bytes += static_cast<long long>(e.file_size());
    if (!inbound.empty()) {
      std::string target = inbound + "/" + name;
      for (int n = 1; fs::exists(target); ++n)
        target = inbound + "/" + name + "." + std::to_string(n);
      fs::copy_file(e.path(), target);
      sent.files.push_back(target);
    }
    fs::remove(e.path());
  }
  return sent;
}

struct Queue {
  long files = 0;
  long long bytes = 0;  // as queued, a copy for every file of every outbox
};
Queue QueueOf(const Board& b) {
  Queue q;
  const std::string out = b.h.dir() + "/qpnet/out";
  if (!fs::exists(out)) return q;
  for (const auto& box : fs::directory_iterator(out)) {
    if (!box.is_directory()) continue;
    for (const auto& e : fs::directory_iterator(box.path())) {
      if (!e.is_regular_file()) continue;
      ++q.files;
      q.bytes += static_cast<long long>(e.file_size());
    }
  }
  return q;
}

void WriteMembers(Board& b, int board) {
  std::string users, answers, listed;
  for (int r = 1; r <= kMembers; ++r) {
    const std::string name = board == 1 && r == 1
                                 ? "Ann Lee"
                                 : "Member " + std::to_string(board) + "-" + std::to_string(r);
    const UserRecord u = UserRecord::Make(name, kNewMemberStatus);
    users += u.Encode();
    answers += kBook.Record(b.rng, 0.03);
    ListedRecord l;
    l.user_name = u.user_name;
    l.listed = true;
    for (char& ch : l.member_id) ch = static_cast<char>(b.rng());
    listed += l.Encode();
  }
  b.h.WriteFile(kUsersFileName, users);
  b.h.WriteFile(kAnswersFileName, answers);
  b.h.WriteFile(kListedFileName, listed);
}

// A day's changes: 1% of the members answer anew.
void ChangeADay(Board& b) {
  auto f = b.h.files().Open(kAnswersFileName, platform::OpenMode::kReadWrite);
  const size_t length = static_cast<size_t>(kQuestions) * (3 + 5);
  for (int i = 0; i < kChangedPerDay; ++i) {
    const size_t r = b.rng() % kMembers;
    f->WriteAt(r * length, kBook.Record(b.rng, 0.03));
  }
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Round {
  std::vector<double> import_seconds;
  std::vector<double> import_cpu_seconds;
  long long listing_bytes = 0;  // the listings the hub received
};

// Every leaf exports and sends to the hub; the hub imports each.
Round ToTheHub(std::vector<std::unique_ptr<Board>>& boards) {
  Round round;
  Board& hub = *boards[0];
  for (size_t i = 1; i < boards.size(); ++i) {
    Qpnet({"-d", boards[i]->h.dir(), "export"});
    const Sent sent = Deliver(*boards[i], Address(0), hub.Inbound());
    round.listing_bytes += sent.bytes;
    for (const std::string& file : sent.files) {
      const auto t0 = std::chrono::steady_clock::now();
      Qpnet({"-d", hub.h.dir(), "import", "--from", Address(static_cast<int>(i)).Text(), "--remove",
             file});
      round.import_seconds.push_back(Seconds(t0));
      round.import_cpu_seconds.push_back(g_cpu_seconds);
    }
  }
  Qpnet({"-d", hub.h.dir(), "export"});
  return round;
}

double MatchMillis(Board& leaf, double* first) {
  Session& s = leaf.h.NewSession();
  s.SetConfiguration(ReadConfiguration(leaf.h.files()));
  s.options.local_mode = true;
  s.caller.first_name = "Ann";
  s.caller.last_name = "Lee";
  OpenDateBook(BookOf(s), s.entry, s.matches);
  FindUser(BookOf(s), s.entry, MemberName(s.caller));
  double best = 1e300;
  for (int i = 0; i < 6; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    s.matches.Invalidate();
    BuildMatchList(SessionMatchmaking(s).parts());
    const double ms = Seconds(t0) * 1000;
    if (i == 0)
      *first = ms;
    else
      best = std::min(best, ms);
  }
  return best;
}

struct ImportTimes {
  double seconds = 0, cpu_seconds = 0;  // medians of the round of full listings
};

ImportTimes Network(int count) {
  const auto started = std::chrono::steady_clock::now();
  Configuration c = qptest::SmallConfig();
  c.max_users = kMembers;
  c.question_count = kQuestions;
  c.max_answers = 3;
  c.max_preferences = 5;
  c.profile_lines = 0;
  std::vector<std::unique_ptr<Board>> boards;
  std::string keys;
  for (int i = 0; i < count; ++i) {
    auto b = std::make_unique<Board>();
    b->rng.seed(static_cast<unsigned>(1992 + i));
    b->h.Install(c, kBook.Questionnaire());
    WriteMembers(*b, i);
    fs::create_directories(b->Inbound());
    std::vector<std::string> args{"-d",
                                  b->h.dir(),
                                  "init",
                                  "--network",
                                  "Bench Net",
                                  "--address",
                                  Address(i).Text(),
                                  "--name",
                                  "Board " + std::to_string(i)};
    if (i == 0) {
      for (int l = 1; l < count; ++l) args.insert(args.end(), {"--link", Address(l).Text()});
    } else {
      args.insert(args.end(), {"--link", Address(0).Text()});
    }
    if (Qpnet(args) != 0) {
      std::printf("qpnet init failed for board %d\n", i);
      return {};
    }
    keys += b->h.ReadFile(kNetPublicKeyName);
    boards.push_back(std::move(b));
  }
  for (auto& b : boards) b->h.WriteFile(kNetKeysName, keys);
  Board& hub = *boards[0];
  Board& leaf = *boards[1];

  // A round of full listings.
  const Round full = ToTheHub(boards);
  const Queue queue = QueueOf(hub);
  const long long queue_disk = DiskBytes({hub.h.dir() + "/qpnet/out"});
  const long long store_disk = DiskBytes({hub.h.dir() + "/qpnet"}) - queue_disk;
  const Sent to_leaf = Deliver(hub, Address(1), leaf.Inbound());
  for (int l = 2; l < count; ++l) Deliver(hub, Address(l), "");
  std::vector<std::string> import{"-d",     leaf.h.dir(),      "import",
                                  "--from", Address(0).Text(), "--remove"};
  import.insert(import.end(), to_leaf.files.begin(), to_leaf.files.end());
  Qpnet(import);
  const long long leaf_disk = DiskBytes({leaf.h.dir() + "/qpnet"});

  // A day later: 1% of every board's members changed.
  for (auto& b : boards) ChangeADay(*b);
  const Round daily = ToTheHub(boards);
  const Sent daily_to_leaf = Deliver(hub, Address(1), leaf.Inbound());
  for (int l = 2; l < count; ++l) Deliver(hub, Address(l), "");
  import.resize(6);
  import.insert(import.end(), daily_to_leaf.files.begin(), daily_to_leaf.files.end());
  Qpnet(import);
  const long long leaf_disk_after = DiskBytes({leaf.h.dir() + "/qpnet"});

  // Ten full listings of one board that nobody has fetched yet.
  boards[2]->h.WriteFile(kNetConfigName, boards[2]->h.ReadFile(kNetConfigName) + "full-every 0\n");
  for (int i = 0; i < 10; ++i) {
    Qpnet({"-d", boards[2]->h.dir(), "export"});
    for (const std::string& file : Deliver(*boards[2], Address(0), hub.Inbound()).files)
      Qpnet({"-d", hub.h.dir(), "import", "--from", Address(2).Text(), "--remove", file});
  }
  const Queue after_ten = QueueOf(hub);

  double first = 0;
  const double match = MatchMillis(leaf, &first);

  const double mb = 1024.0 * 1024.0;
  const int links = count - 1;
  std::printf("%d boards of %d members, one hub with %d links (%.0f s to run)\n", count, kMembers,
              links, Seconds(started));
  std::printf("  listings of one round:           %d, %.1f MB (%.0f KB each)\n", links,
              full.listing_bytes / mb, full.listing_bytes / 1024.0 / links);
  std::printf(
      "  hub import per listing:          %.1f ms median, %.1f ms of it processor time (daily "
      "round of deltas: %.1f ms, %.1f ms)\n",
      Median(full.import_seconds) * 1000, Median(full.import_cpu_seconds) * 1000,
      Median(daily.import_seconds) * 1000, Median(daily.import_cpu_seconds) * 1000);
  std::printf(
      "  hub queue after the round:       %ld files queued, %.1f MB on the disk (%.2f x the "
      "listings; goal: within 2 x), %.1f MB if each were a copy\n",
      queue.files, queue_disk / mb, static_cast<double>(queue_disk) / full.listing_bytes,
      queue.bytes / mb);
  std::printf("  hub stores:                      %.1f MB\n", store_disk / mb);
  std::printf(
      "  10 full listings of one board, none fetched: %ld files queued at the hub (one a "
      "link but its own)\n",
      after_ten.files);
  std::printf("  a leaf receives, full round:     %.1f MB\n", to_leaf.bytes / mb);
  std::printf(
      "  a leaf receives, daily round:    %.1f MB (%.0f%% of the full round; goal: at most "
      "10%%)\n",
      daily_to_leaf.bytes / mb, 100.0 * daily_to_leaf.bytes / std::max(1LL, to_leaf.bytes));
  std::printf("  disk per leaf (its stores):      %.1f MB, %.1f MB after the daily round\n",
              leaf_disk / mb, leaf_disk_after / mb);
  std::printf(
      "  match run at a leaf, %d remote members: %.1f ms (first of the session %.1f ms; goal: "
      "under 100 ms)\n",
      links * kMembers, match, first);
  return {Median(full.import_seconds), Median(full.import_cpu_seconds)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_qpnet = argv[1];
  std::printf("qpnet: %s\n", g_qpnet.c_str());
  if (argc > 2) {  // one size only
    Network(std::max(3, std::atoi(argv[2])));
    return 0;
  }
  const ImportTimes small = Network(50), large = Network(200);
  // What each link adds to an import: the growth from 49 to 199 links.
  std::printf(
      "hub import per listing, 199 links against 49: %+.1f ms (%+.1f ms processor time), "
      "%.0f us a link (goal: about the same at both sizes)\n",
      (large.seconds - small.seconds) * 1000, (large.cpu_seconds - small.cpu_seconds) * 1000,
      (large.seconds - small.seconds) * 1e6 / 150);
  return 0;
}
