// Three boards on this machine, two leaves and a hub, each with its own
// binkd on its own loopback port and its own door directory. A member of
// leaf A turns listing on with N; after qpnet export (a full listing and a
// delta on it, which binkd sends from the outboxes in an order of its own)
// and one poll round a caller of leaf C finds him in S with the
// percentages an independent scorer below gives; after he turns it off
// (and another member is deleted by the daily maintenance) the next round,
// a delta, removes them there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/datebook/entry_points.h"
#include "door/datebook/maintenance.h"
#include "door/program/logon.h"
#include "shared/net/store.h"
#include "tests/matching/match_fixture.h"
#include "tests/program/member_fixture.h"

namespace qptest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// One deadline for the whole test, well inside ctest's time-out, so that a
// test that fails still stops its servers itself.
Clock::time_point g_deadline;

std::string Binkd() {
  for (const char* p : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"})
    if (fs::exists(p)) return p;
  return "";
}

// A free loopback port: bound once by the kernel's choice, then let go.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Polls until done() or the deadline; false on the deadline.
bool WaitFor(const std::function<bool()>& done) {
  while (Clock::now() < g_deadline) {
    if (done()) return true;
    ::poll(nullptr, 0, 20);
  }
  return done();
}

pid_t Start(const std::vector<std::string>& argv, const std::string& log) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Should the test itself be killed, its servers go with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Runs a program to its end, within the deadline; its exit status or -1.
int RunProgram(const std::vector<std::string>& argv, const std::string& log) {
  const pid_t pid = Start(argv, log);
  int status = 0;
  pid_t done = 0;
  if (!WaitFor([&] { return (done = ::waitpid(pid, &status, WNOHANG)) == pid; })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Qpnet() { return std::string(QP_BUILD_DIR) + "/qpnet"; }

struct Board {
  std::string name, address, host;  // host: as the manual names it
  int port = 0;
  Harness* h = nullptr;
  pid_t server = -1;
  std::string Dir() const { return h->dir(); }
  std::string Outbox(const Board& link) const {
    return Dir() + "/qpnet/out/" + ParseAddress(link.address)->PathName();
  }
  std::string Log() const { return Dir() + "/log/run.log"; }
  std::string Config() const { return Dir() + "/binkd.cfg"; }
};

// Every binkd this test started is stopped, however the test ends.
struct Servers {
  std::vector<Board*> boards;
  ~Servers() {
    for (Board* b : boards) {
      if (b->server <= 0) continue;
      ::kill(b->server, SIGTERM);
      int status;
      g_deadline = std::max(g_deadline, Clock::now() + std::chrono::seconds(5));
      if (!WaitFor([&] { return ::waitpid(b->server, &status, WNOHANG) == b->server; })) {
        ::kill(b->server, SIGKILL);
        ::waitpid(b->server, &status, 0);
      }
    }
  }
};

// The binkd configurations of qpnet(1), as printed there: the block whose
// address line is `address`, its troff escapes undone.
std::string ManualConfig(const std::string& address) {
  platform::RealFiles root("/");
  const std::string man = root.ReadAll(QP_SOURCE_DIR "/man/qpnet.1");
  size_t at = 0;
  while ((at = man.find("\n.nf\n", at)) != std::string::npos) {
    const size_t end = man.find("\n.fi\n", at);
    std::string block = man.substr(at + 5, end - at - 4);
    at = end;
    if (block.find("\naddress " + address + "@fidonet\n") == std::string::npos) continue;
    std::string text;
    for (size_t i = 0; i < block.size(); ++i) {
      if (block[i] == '\\' && i + 1 < block.size() && block[i + 1] == '-') {
        text += '-';
        ++i;
      } else if (block[i] == '\\' && i + 1 < block.size() && block[i + 1] == 'e') {
        text += '\\';
        ++i;
      } else {
        text += block[i];
      }
    }
    return text;
  }
  return "";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The manual's configuration with this board's folders and ports put in;
// nothing else of it changes.
void WriteBinkdConfig(Board& b, const std::string& manual,
                      const std::vector<std::pair<std::string, std::string>>& own,
                      const std::vector<Board*>& boards) {
  for (const char* d : {"ftn/outb", "ftn/inb", "ftn/tmp", "log", "run"})
    fs::create_directories(b.Dir() + "/" + d);
  std::string cfg = manual;
  for (const auto& [from, to] : own) cfg = Replaced(cfg, from, to);
  cfg = Replaced(cfg, "/var/spool/ftn/", b.Dir() + "/ftn/");
  cfg = Replaced(cfg, "/var/log/binkd/", b.Dir() + "/log/");
  cfg = Replaced(cfg, "/run/ftn/", b.Dir() + "/run/");
  cfg = Replaced(cfg, "/srv/bbs/qupido", b.Dir());
  cfg = Replaced(cfg, "/usr/bin/qpnet", Qpnet());
  cfg = Replaced(cfg, "iport 24554", "iport " + std::to_string(b.port));
  for (const Board* peer : boards)
    cfg = Replaced(cfg, peer->host + ":24554", "127.0.0.1:" + std::to_string(peer->port));
  b.h->WriteFile("binkd.cfg", cfg);
}

// The independent scorer: every question the judge cares about counts;
// a hit when one of the judged's letters is acceptable; a failed MUST
// MATCH or no hit at all leaves the member out. Half up to two decimals,
// in whole numbers, shown without trailing zeros.
std::optional<std::string> Score(const std::string& prefs, const std::string& answers) {
  int hits = 0, counted = 0;
  for (int q = 0; q < 3; ++q) {
    std::string p = prefs.substr(q * 3, 3), a = answers.substr(q * 3, 3);
    bool must = static_cast<unsigned char>(p[0]) > 'Z';
    if (must) p[0] = static_cast<char>(static_cast<unsigned char>(p[0]) - 128);
    if (p.find_first_not_of(' ') == std::string::npos && !must) continue;
    ++counted;
    if (a.find_first_not_of(' ') == std::string::npos) continue;
    bool hit = false;
    for (char c : a) hit = hit || (c != ' ' && p.find(c) != std::string::npos);
    if (hit)
      ++hits;
    else if (must)
      return std::nullopt;
  }
  if (counted == 0 || hits == 0) return std::nullopt;
  const long hundredths = (hits * 20000L + counted) / (2L * counted);
  std::string text = std::to_string(hundredths / 100);
  const long cents = hundredths % 100;
  if (cents) {
    text += "." + std::string(cents < 10 ? "0" : "") + std::to_string(cents);
    while (text.back() == '0') text.pop_back();
  }
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  return " " + text;
}

// A member logs on at his board and types these lines at the main prompt.
void MemberTypes(Harness& h, const char* first, const char* last,
                 std::initializer_list<const char*> lines) {
  RemoteCaller(h, first, last, 50);
  for (const char* line : lines) h.Answer("Qupido Command ", std::string(line) + "\r");
  h.Answer("Qupido Command ", "Q Y\r");
  ASSERT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();
}

TEST(ThreeBoards, TheReadmeShowsTheManualsBinkdConfigurationsAsTheyAre) {
  platform::RealFiles root("/");
  const std::string readme = root.ReadAll(QP_SOURCE_DIR "/README.md");
  for (const char* address : {"21:1/101", "21:1/100"}) {
    SCOPED_TRACE(address);
    const std::string manual = ManualConfig(address);
    ASSERT_NE(manual.find("\nnode "), std::string::npos);
    std::string indented;
    for (size_t at = 0; at < manual.size();) {
      const size_t end = manual.find('\n', at);
      indented += "    " + manual.substr(at, end - at + 1);
      at = end + 1;
    }
    EXPECT_NE(readme.find("\n" + indented), std::string::npos) << indented;
  }
}

TEST(ThreeBoards, AMemberOfOneLeafIsFoundAtTheOtherAfterOneRoundAndGoneAfterTheNext) {
  g_deadline = Clock::now() + std::chrono::seconds(60);
  const std::string binkd = Binkd();
  if (binkd.empty()) {
    if (std::getenv("CI")) FAIL() << "binkd is not installed (.ci/run installs it)";
    GTEST_SKIP() << "binkd is not installed";
  }
  // Leaf C's caller, Ann, is the MatchBook's; leaf A and the hub are plain.
  MatchBook book("A  B  C  ", "AB B  CD ");
  Harness leaf_a, hub_h;
  leaf_a.Install(MatchBook::Config());
  hub_h.Install(MatchBook::Config());
  Board a{"Dark Star", "21:1/101", "darkstar.example.org", FreePort(), &leaf_a};
  Board hub{"The Hub", "21:1/100", "hub.example.org", FreePort(), &hub_h};
  Board c{"Blue Moon", "21:1/103", "bluemoon.example.org", FreePort(), &book.h};
  Servers servers;
  servers.boards = {&a, &hub, &c};

  auto init = [&](Board& b, std::vector<Board*> links) {
    std::vector<std::string> argv{Qpnet(),    "-d",        b.Dir(),   "init",   "--network",
                                  "Test Net", "--address", b.address, "--name", b.name};
    for (Board* l : links) argv.insert(argv.end(), {"--link", l->address});
    ASSERT_EQ(RunProgram(argv, b.Dir() + "/qpnet.out"), 0) << b.h->ReadFile("qpnet.out");
  };
  init(a, {&hub});
  init(hub, {&a, &c});
  init(c, {&hub});
  // Keys: every board trusts the other two (a leaf checks A's signature
  // on what the hub passes on).
  const std::string keys =
      a.h->ReadFile("qpnet.pub") + hub.h->ReadFile("qpnet.pub") + c.h->ReadFile("qpnet.pub");
  for (Board* b : {&a, &hub, &c}) b->h->WriteFile("qpnet.keys", keys);
  // binkd runs on the configurations of qpnet(1) as printed; the second
  // leaf's is the first's with its own address, name and password.
  const std::string leaf = ManualConfig("21:1/101"), hub_cfg = ManualConfig("21:1/100");
  ASSERT_NE(leaf.find("\nexec "), std::string::npos) << "no leaf configuration in qpnet(1)";
  ASSERT_NE(hub_cfg.find("\nexec "), std::string::npos) << "no hub configuration in qpnet(1)";
  ASSERT_EQ(leaf.find('\\'), std::string::npos) << leaf;
  const std::vector<Board*> boards{&a, &hub, &c};
  WriteBinkdConfig(a, leaf, {}, boards);
  WriteBinkdConfig(hub, hub_cfg, {}, boards);
  WriteBinkdConfig(
      c, leaf, {{"21:1/101", "21:1/103"}, {"Dark Star", "Blue Moon"}, {"secret-101", "secret-103"}},
      boards);
  for (Board* b : {&a, &hub, &c}) {
    b->server = Start({binkd, "-s", b->Config()}, b->Log());
    ASSERT_TRUE(WaitFor([&] { return Listening(b->port); })) << b->name << " binkd does not listen";
  }

  // Leo and Mia at leaf A; Leo turns listing on, Mia too.
  const std::string leo_answers = "A  B  C  ",
                    leo_prefs = "A  \xC2  C  ";  // MUST MATCH B on question 2
  const std::string mia_answers = "B  B  D  ", mia_prefs = "C        ";
  PutMember(leaf_a,
            Member()
                .Name("Leo Martin")
                .Answers(leo_answers)
                .Preferences(leo_prefs)
                .Profile("Sails on Sundays"),
            1);
  PutMember(leaf_a,
            Member()
                .Name("Mia Wong")
                .Answers(mia_answers)
                .Preferences(mia_prefs)
                .Status(kNewMemberStatus + 29),
            2);
  MemberTypes(leaf_a, "LEO", "MARTIN", {"N Y"});
  MemberTypes(leaf_a, "MIA", "WONG", {"N Y"});
  // Her logon set her days to 0; she was last on 29 days ago.
  PutMember(leaf_a,
            Member()
                .Name("Mia Wong")
                .Answers(mia_answers)
                .Preferences(mia_prefs)
                .Status(kNewMemberStatus + 29),
            2);
  // Leaf C's own member, to be ranked with them.
  book.Add("Cy Local", "A  B  A  ", "A  B  C  ");

  const NetAddress origin = *ParseAddress(a.address);
  auto c_members = [&]() -> std::optional<int> {
    const auto s = LoadStore(book.h.files(), origin, nullptr);
    if (!s) return std::nullopt;
    return s->header.members;
  };
  // A exports (twice in the first round: a full listing and a delta on
  // it wait together, and binkd sends them in an order of its own), one
  // poll carries them to the hub, another from the hub to C.
  auto round = [&](uint64_t after, int exports) {
    for (int i = 0; i < exports; ++i)
      ASSERT_EQ(RunProgram({Qpnet(), "-d", a.Dir(), "export"}, a.Dir() + "/qpnet.out"), 0)
          << a.h->ReadFile("qpnet.out");
    std::string last;  // the latest in A's outbox for the hub
    for (const auto& e : fs::directory_iterator(a.Outbox(hub)))
      last = std::max(last, e.path().filename().string());
    EXPECT_EQ(fs::path(last).extension(), ".qpd") << "each round carries a delta";
    const uint64_t latest = std::stoull(last.substr(last.rfind('-') + 1));
    // In the second round a file of the listing's name is already in the
    // hub's inbound: binkd keeps the new one as NAME.1.
    std::string taken;
    if (after) {
      taken = "ftn/inb/" + last;
      hub.h->WriteFile(taken, "an older file of that name\n");
    }
    ASSERT_EQ(RunProgram({binkd, "-p", "-P", hub.address, a.Config()}, a.Log()), 0);
    // The hub takes them in and queues them for C. The latest is passed on
    // a moment after the hub's store has it, and after whatever it builds
    // on: C polls once it waits in C's outbox.
    ASSERT_TRUE(WaitFor([&] {
      const auto s = LoadStore(hub.h->files(), origin, nullptr);
      return s && s->header.sequence == latest && fs::exists(hub.Outbox(c) + "/" + last);
    })) << hub.h->ReadFile("qpnet.log");
    if (!taken.empty()) {
      // The exec line's masks catch the renamed file too.
      EXPECT_EQ(hub.h->ReadFile(taken), "an older file of that name\n");
      EXPECT_NE(
          hub.h->ReadFile("qpnet.log").find(fs::path(taken).filename().string() + ".1: accepted"),
          std::string::npos)
          << hub.h->ReadFile("qpnet.log");
    }
    ASSERT_EQ(RunProgram({binkd, "-p", "-P", hub.address, c.Config()}, c.Log()), 0);
    ASSERT_TRUE(WaitFor([&] {
      const auto s = LoadStore(book.h.files(), origin, nullptr);
      return s && s->header.sequence == latest;
    })) << (book.h.FileExists("qpnet.log") ? book.h.ReadFile("qpnet.log") : "no qpnet.log at C");
  };

  ASSERT_NO_FATAL_FAILURE(round(0, 2));
  EXPECT_EQ(c_members(), 2);
  const uint64_t first = LoadStore(book.h.files(), origin, nullptr)->header.sequence;

  // Ann at C: S lists Leo and Mia of Dark Star with the scores computed here.
  const std::string out = book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "Q"}});
  const auto leo_to_you = Score("AB B  CD ", leo_answers),
             leo_you_to = Score(leo_prefs, "A  B  C  ");
  const auto mia_to_you = Score("AB B  CD ", mia_answers),
             mia_you_to = Score(mia_prefs, "A  B  C  ");
  ASSERT_TRUE(leo_to_you && mia_to_you);
  auto entry = [](const std::string& name, const std::string& to_you,
                  const std::optional<std::string>& you_to) {
    std::string line = name;
    line.resize(30, ' ');
    std::string pct = to_you;
    pct.resize(6, ' ');
    line += " Match to you:" + pct;
    if (you_to) line += "  You to them:" + *you_to;
    return line + "\r\n";
  };
  EXPECT_NE(out.find(entry("Leo Martin@Dark Star", *leo_to_you, leo_you_to)), std::string::npos)
      << out;
  EXPECT_NE(out.find(entry("Mia Wong@Dark Star", *mia_to_you, mia_you_to)), std::string::npos)
      << out;
  EXPECT_NE(out.find("Cy Local"), std::string::npos) << out;

  // Leo turns listing off; Mia is deleted by the daily maintenance (two
  // days pass, her 29 days become 31 of 30 allowed).
  MemberTypes(leaf_a, "LEO", "MARTIN", {"N Y"});
  leaf_a.WriteFile("day.qp", "01-29-1992\r\n");
  {
    Session& s = leaf_a.NewSession();
    s.SetConfiguration(ReadConfiguration(leaf_a.files()));
    OpenDateBook(BookOf(s), s.entry, s.matches);
    CheckDay(s);
    ASSERT_TRUE(UserAt(leaf_a, 2).IsDeleted());
  }
  ASSERT_NO_FATAL_FAILURE(round(first, 1));
  EXPECT_EQ(c_members(), 0);
  book.s->matches.Invalidate();  // Ann's next call: a session's list is its own
  const std::string after = book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_EQ(after.find("@Dark Star"), std::string::npos) << after;
  EXPECT_NE(after.find("Cy Local"), std::string::npos) << after;
  // Nothing was refused anywhere on the way, and the hub passed each on once.
  for (Board* b : {&a, &hub, &c}) {
    const std::string log = b->h->FileExists("qpnet.log") ? b->h->ReadFile("qpnet.log") : "";
    EXPECT_EQ(log.find("refused"), std::string::npos) << b->name << ":\n" << log;
  }
  EXPECT_EQ(Count(hub.h->ReadFile("qpnet.log"), "passed on to 21:1/103"), 3u);
  // binkd took every file it sent out of the outboxes.
  EXPECT_TRUE(fs::is_empty(a.Outbox(hub)));
  EXPECT_TRUE(fs::is_empty(hub.Outbox(c)));
  EXPECT_TRUE(fs::is_empty(hub.Outbox(a)));
  EXPECT_EQ(Count(hub.h->ReadFile("qpnet.log"), "passed on to 21:1/101"), 0u);
}

}  // namespace
}  // namespace qptest
