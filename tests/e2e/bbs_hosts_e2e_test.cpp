// The real qpdoor launched exactly as Synchronet and ENiGMA 1/2 launch a
// native door: their drop files byte for byte, a pseudo-terminal on fds 0
// and 1 with a pipe on fd 2 (Synchronet), a cooked pty that is the door's
// controlling terminal (ENiGMA), Synchronet's passthru socket without
// telnet, and SIGHUP at hang-up. The caller presses the sysop's keys and
// cursor keys, which must do nothing at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/door_process.h"
#include "tests/support/harness.h"

namespace {

using qptest::Caller;
using qptest::Count;
using qptest::DoorProcess;
using qptest::SecondsSince;
using qptest::Steady;

const char* const kInstructions = "Would you like instructions ([Y],N)? ";
// F1, F2, F10 as xterm and VT220 send them, the cursor keys, Home, Delete.
const char* const kSysopAndCursorKeys =
    "\x1bOP\x1bOQ\x1b[21~\x1b[11~\x1b[12~\x1b[A\x1b[D\x1bOH\x1b[3~";
// The socket door's passthru descriptor, as DOOR32.SYS names it.
constexpr int kPassthruFd = 7;

enum class Io {
  kSynchronetPty,  // pty on 0 and 1, fd 2 a pipe, the pty the controlling tty
  kEnigmaPty,      // node-pty: the cooked pty on 0, 1 and 2
  kPassthru,       // a socket carrying no telnet; standard I/O not the caller's
};

struct Launch {
  const char* what;
  int bbs_type;
  std::string drop_name;
  std::string drop;
  Io io;
  std::vector<std::pair<std::string, std::string>> env;
  // "/P:" + the drop directory: "/" with its trailing slash (Synchronet's
  // %n), "-" without (ENiGMA's {dropFileDir}); empty: the configured
  // drop-file path is that directory.
  std::string p_option;
  std::vector<std::string> more_args;
};

// Synchronet 3.22a for a stdio door: comm type 0, handle -1, LF line ends.
std::string SynchronetDoor32() {
  return "0\n-1\n38400\nSynchronet BBS for Linux  Version 3.22a\n3\nCarol "
         "Tester\nCarol\n50\n239\n1\n1\n";
}
// Its socket door: comm type 2 and the passthru socket's descriptor.
std::string SynchronetSocketDoor32() {
  return "2\n" + std::to_string(kPassthruFd) +
         "\n38400\nSynchronet BBS for Linux  Version 3.22a\n3\nCarol "
         "Tester\nCarol\n50\n239\n1\n1\n";
}
// Its 52-line DOOR.SYS: COM1: for a stdio door too, the caller's password
// in clear on line 13, the node directory on line 33.
std::string SynchronetDoorSys(const std::string& node_dir) {
  const char* lines[52] = {"COM1:",      "38400",      "8",     "1",        "38400",
                           "Y",          "Y",          "Y",     "Y",        "Carol Tester",
                           "Testville",  "",           "",      "CAROL4QP", "50",
                           "5",          "12-24-2026", "14340", "239",      "GR",
                           "24",         "Y",          "",      "",         "12-31-2027",
                           "3",          "Y",          "0",     "0",        "0",
                           "0",          "0",          "",      "Carol",    "",
                           "Y",          "N",          "Y",     "7",        "0",
                           "12-24-2026", "14:00",      "14:00", "32768",    "0",
                           "0",          "0",          "",      "0",        "0",
                           "0",          "0"};
  lines[32] = node_dir.c_str();
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}
// ENiGMA 1/2 0.5.0-beta: comm type 2 with handle -1, CRLF.
std::string EnigmaDoor32() {
  return "2\r\n-1\r\n57600\r\nENiGMA 1/2 v0.5.0-beta\r\n2\r\nCarol "
         "King\r\nCarol\r\n30\r\n120\r\n1\r\n"
         "1\r\n";
}
// Its DORINFO1.DEF: a bare rate on line 5, the alias on lines 7 and 8.
std::string EnigmaDorinfo() {
  return "ENiGMA "
         "BBS\r\nOperator\r\n\r\nCOM1\r\n57600\r\n0\r\nCarol\r\nCarol\r\nSomewhere\r\n1\r\n30\r\n"
         "120\r\n";
}

struct DoorRun {
  qptest::Harness h;
  std::string drop_dir, shell_mark;
  int master = -1;
  std::unique_ptr<DoorProcess> door;

  ~DoorRun() {
    if (master >= 0) close(master);
  }

  void Start(const Launch& l) {
    drop_dir = h.dir() + "/node1/";
    std::filesystem::create_directory(drop_dir);
    Configuration c = qptest::SmallConfig();
    c.bbs_type = l.bbs_type;
    if (l.p_option.empty()) c.drop_file_path = drop_dir;  // as qpsetup stores a Linux path
    h.Install(c);
    std::ofstream(drop_dir + l.drop_name, std::ios::binary) << l.drop;
    // One CP437 byte that the telnet rules must leave alone.
    h.WriteFile("qp-open.doc", "Welcome to the door\xFF\r\n");
    // A "shell" that leaves a mark: any F2 that reached it would show.
    shell_mark = h.dir() + "/shell-ran";
    const std::string shell = h.dir() + "/fake-shell";
    std::ofstream(shell) << "#!/bin/sh\ntouch '" << shell_mark << "'\n";
    chmod(shell.c_str(), 0755);

    std::vector<std::pair<std::string, std::string>> env = l.env;
    env.emplace_back("SHELL", shell);
    std::vector<std::string> args;
    if (l.p_option == "/") args.push_back("/P:" + drop_dir);
    if (l.p_option == "-") args.push_back("/P:" + drop_dir.substr(0, drop_dir.size() - 1));
    for (const std::string& a : l.more_args) args.push_back(a);

    if (l.io == Io::kPassthru) {
      int sv[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
      fcntl(sv[0], F_SETFD, FD_CLOEXEC);
      master = sv[0];
      const int door_end = sv[1];
      door = std::make_unique<DoorProcess>(
          h.dir(), env,
          [door_end] {
            dup2(door_end, kPassthruFd);
            close(door_end);
          },
          args);
      close(door_end);
      return;
    }
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    const bool all_three = l.io == Io::kEnigmaPty;
    door = std::make_unique<DoorProcess>(
        h.dir(), env,
        [slave, all_three] {
          setsid();
          if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(124);
          dup2(slave, STDIN_FILENO);
          dup2(slave, STDOUT_FILENO);
          if (all_three) dup2(slave, STDERR_FILENO);
          close(slave);
        },
        args);
    close(slave);
  }

  // Every descriptor the door holds: none may be a device other than the
  // caller's pty and /dev/null.
  std::vector<std::string> Devices() {
    std::vector<std::string> devices;
    const std::string dir = "/proc/" + std::to_string(door->pid()) + "/fd";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
      if (target.rfind("/dev/", 0) == 0 && target.rfind("/dev/pts/", 0) != 0 &&
          target != "/dev/null")
        devices.push_back(target);
    }
    return devices;
  }
  // The door's children (none: no shell, no other program).
  std::string Children() {
    const std::string pid = std::to_string(door->pid());
    std::ifstream in("/proc/" + pid + "/task/" + pid + "/children");
    std::string text;
    std::getline(in, text);
    return text;
  }
};

// What follows `prompt` on the caller's screen up to the next line end.
std::string EchoAfter(const std::string& received, const std::string& prompt) {
  const size_t at = received.find(prompt);
  if (at == std::string::npos) return "(no prompt)";
  const size_t from = at + prompt.size();
  std::string echo = received.substr(from, received.find("\r\n", from) - from);
  // Colour changes only.
  std::string plain;
  for (size_t i = 0; i < echo.size(); ++i) {
    if (echo[i] == '\x1b') {
      const size_t m = echo.find('m', i);
      if (m == std::string::npos) break;
      i = m;
      continue;
    }
    plain += echo[i];
  }
  return plain;
}

// The caller logs on, uses the menus and presses the sysop's keys, then
// quits with Q (or hangs up). received: what the caller got, for more
// checks.
void Call(const Launch& l, bool hang_up, std::string* received = nullptr) {
  SCOPED_TRACE(std::string(l.what) + (hang_up ? ", hang-up" : ", Q"));
  DoorRun r;
  r.Start(l);
  if (!r.door) return;
  Caller caller{r.master, *r.door, ""};

  ASSERT_TRUE(caller.Sees(kInstructions)) << caller.received << r.door->local();
  // F2 first on its own: a console's F1 would end the door before it.
  // The door takes the bytes in order: once the ^U's "<DELETED>" is shown,
  // whatever F2 did has been done.
  caller.Types("\x1bOQ\x15");
  ASSERT_TRUE(caller.Sees("<DELETED>")) << caller.received;
  EXPECT_FALSE(std::filesystem::exists(r.shell_mark)) << "the caller's F2 started a shell";
  EXPECT_EQ(caller.received.find("Sysop is exiting"), std::string::npos) << caller.received;
  caller.Types(std::string(kSysopAndCursorKeys) + "N");
  ASSERT_TRUE(caller.Until([&] { return EchoAfter(caller.received, "<DELETED>\r\n") == "N"; }))
      << caller.received;
  caller.Types("\r");
  ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
  ASSERT_TRUE(caller.Sees(">? "));
  EXPECT_EQ(EchoAfter(caller.received, "<DELETED>\r\n"), "N");
  EXPECT_EQ(r.Devices(), std::vector<std::string>{});

  const size_t menus = Count(caller.received, "Main Commands:");
  caller.Types(std::string(kSysopAndCursorKeys) + "?\r");
  ASSERT_TRUE(caller.Until([&] { return Count(caller.received, "Main Commands:") > menus; }))
      << caller.received;
  ASSERT_TRUE(caller.Until([&] { return Count(caller.received, ">? ") >= 2; }));
  EXPECT_EQ(r.Children(), "");

  if (hang_up) {
    if (l.io != Io::kPassthru) kill(r.door->pid(), SIGHUP);
    close(r.master);
    r.master = -1;
    caller.master = r.master;
    const Steady::time_point hung_up = Steady::now();
    ASSERT_TRUE(caller.Until([&] { return r.door->Exited(); }, 10));
    EXPECT_LT(SecondsSince(hung_up), 4.0);
    EXPECT_NE(r.h.ReadFile("qpdoor.log").find("  Carrier dropped!\r\n"), std::string::npos)
        << r.h.ReadFile("qpdoor.log");
  } else {
    caller.Types("Q\r");
    ASSERT_TRUE(caller.Sees("Are you sure (Y,[N])? ")) << caller.received;
    caller.Types("Y\r");
    ASSERT_TRUE(caller.Sees("Returning to ")) << caller.received;
    ASSERT_TRUE(caller.Until([&] { return r.door->Exited(); }));
    EXPECT_NE(r.h.ReadFile("qpdoor.log").find("  Logged off\r\n"), std::string::npos)
        << r.h.ReadFile("qpdoor.log");
  }
  EXPECT_TRUE(r.door->EndedNormally()) << r.door->status();

  const std::string& got = caller.received;
  EXPECT_FALSE(std::filesystem::exists(r.shell_mark)) << "a shell ran";
  EXPECT_EQ(got.find("Sysop is exiting"), std::string::npos) << got;
  EXPECT_EQ(got.find("chat mode"), std::string::npos) << got;
  EXPECT_EQ(got.find("is not a correct choice"), std::string::npos) << got;
  // Nothing of the local screen: banner, line report, status line.
  EXPECT_EQ(got.find("Program version"), std::string::npos) << got;
  EXPECT_EQ(got.find("Com parameters"), std::string::npos) << got;
  EXPECT_EQ(got.find("Node:"), std::string::npos) << got;
  EXPECT_EQ(got.find("\x1b[25;"), std::string::npos) << got;
  EXPECT_EQ(got.find(";24r"), std::string::npos) << got;
  // The only byte above 127 is the text file's, sent once and not doubled:
  // no telnet negotiation, no console glyph.
  size_t high = 0;
  for (const char ch : got) high += static_cast<unsigned char>(ch) >= 0x80;
  EXPECT_EQ(high, 1u) << got;
  EXPECT_NE(got.find("Welcome to the door\xFF\r\n"), std::string::npos);
  // Synchronet's DOOR.SYS holds the caller's password in clear: never shown or logged.
  EXPECT_EQ(got.find("CAROL4QP"), std::string::npos);
  EXPECT_EQ(r.h.ReadFile("qpdoor.log").find("CAROL4QP"), std::string::npos);
  if (received) *received = got;
}

// The regression of the security fault: Synchronet's DOOR32.SYS for every
// stdio door says comm type 0; the caller's F2 must never open a shell or
// give the caller the sysop's console.
TEST(BbsHostsEndToEnd, SynchronetStdioDoor32CallerNeverGetsTheConsole) {
  Call({"Synchronet DOOR32.SYS stdio",
        4,
        "door32.sys",
        SynchronetDoor32(),
        Io::kSynchronetPty,
        {},
        "",
        {}},
       false);
}

TEST(BbsHostsEndToEnd, SynchronetLaunches) {
  const Launch launches[] = {
      {"Synchronet DOOR32.SYS stdio, /P:%n",
       4,
       "door32.sys",
       SynchronetDoor32(),
       Io::kSynchronetPty,
       {},
       "/",
       {}},
      {"Synchronet DOOR32.SYS stdio, QPDOOR_COM1=stdio",
       4,
       "door32.sys",
       SynchronetDoor32(),
       Io::kSynchronetPty,
       {{"QPDOOR_COM1", "stdio"}},
       "/",
       {}},
      {"Synchronet DOOR.SYS stdio",
       3,
       "DOOR.SYS",
       SynchronetDoorSys("/sbbs/node1/"),
       Io::kSynchronetPty,
       {},
       "/",
       {}},
      {"Synchronet DOOR.SYS stdio, QPDOOR_COM1=stdio",
       3,
       "DOOR.SYS",
       SynchronetDoorSys("/sbbs/node1/"),
       Io::kSynchronetPty,
       {{"QPDOOR_COM1", "stdio"}},
       "/",
       {}},
      {"Synchronet DOOR32.SYS socket",
       4,
       "door32.sys",
       SynchronetSocketDoor32(),
       Io::kPassthru,
       {},
       "/",
       {}},
      {"Synchronet DOOR32.SYS socket, QPDOOR_TELNET=0",
       4,
       "door32.sys",
       SynchronetSocketDoor32(),
       Io::kPassthru,
       {{"QPDOOR_TELNET", "0"}},
       "/",
       {}},
  };
  for (const Launch& l : launches) {
    Call(l, false);
    Call(l, true);
  }
}

TEST(BbsHostsEndToEnd, EnigmaLaunches) {
  const Launch launches[] = {
      // abracadabra, io: stdio, dropFileType: DOOR32, args ["/P:{dropFileDir}"]
      {"ENiGMA DOOR32", 4, "DOOR32.SYS", EnigmaDoor32(), Io::kEnigmaPty, {}, "-", {}},
      {"ENiGMA DOOR32, configured path",
       4,
       "DOOR32.SYS",
       EnigmaDoor32(),
       Io::kEnigmaPty,
       {},
       "",
       {}},
      {"ENiGMA DOOR32, QPDOOR_COM1=stdio",
       4,
       "DOOR32.SYS",
       EnigmaDoor32(),
       Io::kEnigmaPty,
       {{"QPDOOR_COM1", "stdio"}},
       "-",
       {}},
      {"ENiGMA DORINFO", 0, "DORINFO1.DEF", EnigmaDorinfo(), Io::kEnigmaPty, {}, "-", {"1"}},
      {"ENiGMA DORINFO, QPDOOR_COM1=stdio",
       0,
       "DORINFO1.DEF",
       EnigmaDorinfo(),
       Io::kEnigmaPty,
       {{"QPDOOR_COM1", "stdio"}},
       "-",
       {"1"}},
  };
  for (const Launch& l : launches) {
    Call(l, false);
    Call(l, true);
  }
}

// The drop files a real WWIV 5.9 wrote, as its recipe runs the door: exec
// mode "none", the caller's socket as QPDOOR_COM1=fd:%H, /P:%I (the node's
// temp directory, with its slash), no node argument. DOOR32.SYS holds the
// time in seconds, which QPDOOR_DOOR32_TIME=seconds reads.
std::string WwivFixture(const std::string& name) {
  std::ifstream in(QP_SOURCE_DIR "/tests/fixtures/wwiv/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BbsHostsEndToEnd, WwivLaunches) {
  const std::pair<std::string, std::string> socket = {"QPDOOR_COM1",
                                                      "fd:" + std::to_string(kPassthruFd)};
  struct Wwiv {
    Launch launch;
    bool ansi;
  } launches[] = {
      {{"WWIV DOOR.SYS", 3, "door.sys", WwivFixture("door.sys"), Io::kPassthru, {socket}, "/", {}},
       true},
      {{"WWIV CALLINFO.BBS",
        1,
        "callinfo.bbs",
        WwivFixture("callinfo.bbs"),
        Io::kPassthru,
        {socket},
        "/",
        {}},
       true},
      {{"WWIV DOOR32.SYS",
        4,
        "door32.sys",
        WwivFixture("door32.sys"),
        Io::kPassthru,
        {socket, {"QPDOOR_DOOR32_TIME", "seconds"}},
        "/",
        {}},
       true},
      // The drop files the recipe does not take: they start sessions all
      // the same (DORINFO1.DEF without colour, PCBOARD.SYS without USERS).
      {{"WWIV DORINFO1.DEF",
        0,
        "dorinfo1.def",
        WwivFixture("dorinfo1.def"),
        Io::kPassthru,
        {socket},
        "/",
        {}},
       false},
      {{"WWIV PCBOARD.SYS",
        2,
        "pcboard.sys",
        WwivFixture("pcboard.sys"),
        Io::kPassthru,
        {socket},
        "/",
        {}},
       true},
      // WWIV's STDIO exec mode: a pty on all three descriptors; the connect
      // rate 3840 of its PCBOARD.SYS is no rate for a pty.
      {{"WWIV PCBOARD.SYS STDIO",
        2,
        "pcboard.sys",
        WwivFixture("pcboard.sys"),
        Io::kEnigmaPty,
        {},
        "/",
        {}},
       true},
  };
  for (const Wwiv& w : launches) {
    for (const bool hang_up : {false, true}) {
      std::string got;
      Call(w.launch, hang_up, &got);
      EXPECT_NE(got.find("Welcome, Carol"), std::string::npos) << w.launch.what << got;
      EXPECT_EQ(got.find("\x1b[") != std::string::npos, w.ansi) << w.launch.what;
    }
  }
}

// A start-up that fails before the caller's line is known (no drop file
// where the BBS was to write it): the caller gets no byte of the local
// screen, and errors.qp says why.
TEST(BbsHostsEndToEnd, FailedStartUpShowsTheCallerNothingAndIsRecorded) {
  for (const Io io : {Io::kSynchronetPty, Io::kEnigmaPty}) {
    SCOPED_TRACE(io == Io::kEnigmaPty ? "ENiGMA" : "Synchronet");
    DoorRun r;
    r.Start({"no drop file", 4, "elsewhere.txt", "", io, {}, "/", {}});
    ASSERT_TRUE(r.door);
    Caller caller{r.master, *r.door, ""};
    ASSERT_TRUE(caller.Until([&] { return r.door->Exited(); }));
    EXPECT_TRUE(r.door->EndedNormally()) << r.door->status();
    // Whatever the door left on its way out.
    fcntl(r.master, F_SETFL, O_NONBLOCK);
    char buf[4096];
    for (ssize_t n; (n = read(r.master, buf, sizeof buf)) > 0;) caller.received.append(buf, n);
    EXPECT_EQ(caller.received.find('\x1b'), std::string::npos) << caller.received;
    EXPECT_EQ(caller.received.find("Program version"), std::string::npos) << caller.received;
    EXPECT_EQ(caller.received.find("QUPIDO"), std::string::npos) << caller.received;
    // Nothing at all: Synchronet's fd 2 goes to its log, and ENiGMA's is the
    // caller's pty, which gets no plain-words line either.
    EXPECT_EQ(caller.received, "");
    EXPECT_NE(r.h.ReadFile("errors.qp").find(" Error 53 at line"), std::string::npos);
    // In plain words where the sysop reads them.
    EXPECT_NE(
        r.h.ReadFile("qpdoor.log")
            .find("DOOR32.SYS not found in " + r.drop_dir.substr(0, r.drop_dir.size() - 1) + ": "),
        std::string::npos)
        << r.h.ReadFile("qpdoor.log");
  }
}

}  // namespace
