// Two real qpdoor processes on one date book: a member at H's prompt on
// one node while the first call of a new day on another ages the book and
// compacts the profiles, moving his. Both members' records stay right.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "door/datebook/maintenance.h"
#include "platform/clock.h"
#include "shared/profile_file.h"
#include "tests/datebook/fixture.h"
#include "tests/e2e/door_process.h"

namespace {

using qptest::Caller;
using qptest::DoorProcess;
using qptest::Pty;

std::string DateDaysAgo(int days) {
  const time_t t = time(nullptr) - static_cast<time_t>(days) * 86400;
  tm local{};
  localtime_r(&t, &local);
  return platform::FormatDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

std::vector<std::string> ProfileOf(dbtest::Book& b, int r) {
  const std::string bytes = b.h.ReadFile(kProfileFileName);
  ProfileBytes file(bytes);
  std::vector<std::string> lines;
  for (std::string l : ReadProfileRun(file, b.User(r).profile_start, 3))
    lines.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
  return lines;
}

TEST(NodesEndToEnd, HAtItsPromptWhileAnotherNodeCompactsTheBook) {
  Configuration c = dbtest::Config(10, 3);
  c.bbs_type = 4;
  dbtest::Book b(c);
  // Nia's run is at 4, Max's at 1: the compaction gives Nia 1-2 and Max 3.
  b.SetUsers({dbtest::Member("Nia Ray", kNewMemberStatus + 1, 4),
              dbtest::Member("Max Ross", kNewMemberStatus + 1, 1)});
  std::vector<ProfileRecord> profiles = {dbtest::Line('B', 1, "MAX line 1"), dbtest::Line('D', 2),
                                         dbtest::Line('D', 1), dbtest::Line('B', 2, "NIA line 1"),
                                         dbtest::Line('L', 1, "NIA line 2")};
  profiles.resize(ExpectedProfileRecords(10, 3), ProfileRecord::Never());
  b.SetProfiles(profiles);
  b.SetAnswers(1, "A  B  AB          ");
  b.SetAnswers(2, "B  A  C           ");
  b.h.WriteFile(kDayStampName, DateDaysAgo(0) + "\r\n");
  b.h.WriteFile("door32.sys", "2\n-1\n38400\nSome BBS\n1\nMax Ross\nMR\n50\n45\n0\n2\n");

  Pty pty;
  const int slave = pty.slave;
  DoorProcess max(b.h.dir(), {}, [slave] {
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(124);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
  });
  close(pty.slave);
  pty.slave = -1;
  Caller caller{pty.master, max, ""};
  ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
  caller.Types("H\r");
  ASSERT_TRUE(caller.Sees("Do you wish to change it ([Y],N)? ")) << caller.received;

  // Meanwhile a new day has begun, and another node's run is its first.
  b.h.WriteFile(kDayStampName, DateDaysAgo(1) + "\r\n");
  {
    DoorProcess other(b.h.dir(), {}, nullptr, {"/M"});
    Caller watch{pty.master, other, ""};
    ASSERT_TRUE(watch.Until([&] { return other.Exited(); })) << other.local();
    EXPECT_TRUE(other.EndedNormally()) << other.local();
  }
  EXPECT_EQ(b.User(2).profile_start, 3);

  caller.Types("\r");
  ASSERT_TRUE(caller.Sees("Questionnaire is now hidden")) << caller.received;
  ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
  caller.Types("Q Y\r");
  ASSERT_TRUE(caller.Until([&] { return max.Exited(); })) << caller.received;

  EXPECT_EQ(b.User(2).profile_start, 3);
  EXPECT_EQ(b.User(2).user_status & kQuestionnaireActive, 0);
  EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + 2);  // aged a day
  EXPECT_EQ(ProfileOf(b, 2), std::vector<std::string>{"MAX line 1"});
  EXPECT_EQ(ProfileOf(b, 1), (std::vector<std::string>{"NIA line 1", "NIA line 2"}));
  // And the checker finds the book clean.
  const std::string check = std::string(QP_BUILD_DIR "/qpcheck ") + b.h.dir() + " >/dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
