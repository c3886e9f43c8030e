// Start-up on an ordinary installation: 200 members with profiles, the
// profile file compacted and the day stamp today, so that qpdoor /M has
// nothing to do; against an exec of /bin/true in the same rounds. Beside
// it, a caller's start-up as a BBS makes it: DOOR32.SYS naming standard
// I/O, the caller on a pseudo-terminal, timed to the first byte he gets.
//
// --keep leaves the installation in the folder printed and times nothing;
// --compare PROGRAM times another qpdoor build too, in the same rounds.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/limits.h"
#include "door/datebook/maintenance.h"
#include "platform/clock.h"
#include "shared/config.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

constexpr int kMembers = 200;
constexpr int kRounds = 100;

std::string Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return platform::FormatDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

// Members 1 to kMembers, each with a profile of one to three lines, their
// runs one after another from the file's start.
void AddMembers(qptest::Harness& h, int answer_length) {
  std::string users, answers, profiles;
  int next = 1;
  for (int r = 1; r <= kMembers; ++r) {
    UserRecord u = UserRecord::Make("Member " + std::to_string(r), kNewMemberStatus);
    const int lines = 1 + r % 3;
    u.profile_start = static_cast<int16_t>(next);
    for (int k = lines; k >= 1; --k)
      profiles += ProfileRecord{k == lines ? 'B' : 'L', static_cast<uint8_t>(k),
                                "line " + std::to_string(k) + " of member " + std::to_string(r)}
                      .Encode();
    next += lines;
    users += u.Encode();
    answers += std::string(static_cast<size_t>(answer_length), 'A');
  }
  h.WriteFile(kUsersFileName, users);
  h.WriteFile(kAnswersFileName, answers);
  h.WriteFile(kProfileFileName, profiles);
}

// The door started as a BBS starts it for a caller, on a pseudo-terminal
// that is its controlling terminal and standard I/O; milliseconds from the
// fork to the first byte on the caller's side. The door is then killed:
// nothing it does after that first byte is timed.
double ToFirstByte(const std::string& dir, const std::string& program) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
  const double t0 = limits::NowMs();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    if (::ioctl(slave, TIOCSCTTY, 0) != 0) _exit(124);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(slave);
    ::close(master);
    ::close(null);
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::execl(program.c_str(), "qpdoor", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(slave);
  pollfd p{master, POLLIN, 0};
  if (::poll(&p, 1, 10000) != 1) std::abort();
  const double t = limits::NowMs() - t0;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  return t;
}

void StartUpLine(const char* what, double ms, double true_ms) {
  std::printf("%-44s %8.2f ms  %-34s %8.2f ms  ratio %5.2f\n", what, ms, "exec of /bin/true",
              true_ms, ms / true_ms);
}

}  // namespace

int main(int argc, char** argv) {
  std::string compare;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") keep = true;
    if (arg == "--compare" && i + 1 < argc) compare = argv[++i];
  }
  for (const char* name : {"QPDOOR_COM0", "QPDOOR_COM1", "QPDOOR_COM2", "QPDOOR_COM3",
                           "QPDOOR_COM4", "QPDOOR_TELNET", "QPDOOR_CONSOLE"})
    unsetenv(name);

  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.max_users = 0;
  c.profile_lines = 3;
  c.bbs_type = 4;
  h.Install(c);
  c = ReadConfiguration(h.files());  // with the questionnaire's count
  AddMembers(h, c.question_count * (c.max_answers + c.max_preferences));
  h.WriteFile(kDayStampName, Today() + "\r\n");
  h.WriteFile("door32.sys", "2\n-1\n38400\nSome BBS\n1\nMember 7\nM7\n50\n45\n0\n2\n");
  const std::string door = QP_BUILD_DIR "/qpdoor";
  // The door's own compaction once: from here on the book is as it leaves it.
  limits::RunProgram(h.dir(), {door, "/M"});

  if (keep) {
    std::system(("cp -r " + h.dir() + " " + h.dir() + ".kept").c_str());
    std::printf("%s.kept\n", h.dir().c_str());
    return 0;
  }
  const std::string other = compare.empty() ? door : compare;
  // Two sets of rounds, each with its own exec of /bin/true: a caller's
  // start-up ends with the door killed on its pseudo-terminal, and the
  // kernel's teardown of that session slowed the /M run after it by about
  // a quarter of a millisecond, which no /M started by cron meets.
  const std::vector<double> m = limits::SideBySide(
      kRounds,
      [&] {
        return limits::RunProgram(h.dir(), {door, "/M"});
      },
      [&] { return limits::RunProgram(h.dir(), {"/bin/true"}); },
      [&] {
        return compare.empty() ? 0.0 : limits::RunProgram(h.dir(), {other, "/M"});
      });
  const std::vector<double> t = limits::SideBySide(
      kRounds, [&] { return ToFirstByte(h.dir(), door); },
      [&] { return limits::RunProgram(h.dir(), {"/bin/true"}); },
      [&] { return compare.empty() ? 0.0 : ToFirstByte(h.dir(), other); });
  std::printf("installation: %d members with profiles, compacted, stamped today\n", kMembers);
  limits::Ratio("qpdoor /M, nothing to do", m[0], "exec of /bin/true", m[1], 1.5);
  StartUpLine("caller start-up, DOOR32.SYS, to first byte", t[0], t[1]);
  if (!compare.empty()) {
    std::printf("compared with %s:\n", compare.c_str());
    StartUpLine("  its qpdoor /M, nothing to do", m[2], m[1]);
    StartUpLine("  its caller start-up, to first byte", t[2], t[1]);
  }
  return 0;
}
