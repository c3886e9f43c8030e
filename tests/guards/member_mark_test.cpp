// One session per member: an older session of a member who logs on again
// ends as on a hang-up, a killed door's mark stands in no one's way, and
// guests and the sysop's local session take no part.
#include "door/guards/member_mark.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "door/core/log.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

using End = qptest::Harness::End;

const std::string kMark = MemberMarkName("MARY", "JONES");

void Install(qptest::Harness& h, int bbs_type = 0) {
  Configuration c = qptest::SmallConfig();
  c.bbs_type = bbs_type;
  h.Install(c);
}

void MaryCalls(qptest::Harness& h) {
  h.ConnectCaller();
  h.WriteFile(
      "DORINFO1.DEF",
      "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\nPARIS\r\n"
      "0\r\n50\r\n30\r\n");
}

// A mark held by another door process of Mary's (its record as a session
// writes it: process id, node, the member's name).
std::unique_ptr<platform::File> HeldElsewhere(qptest::Harness& h) {
  auto f = h.files().Open(kMark, platform::OpenMode::kReadWrite);
  EXPECT_TRUE(f->TryLock());
  std::string r(80, '\0');
  const auto pid = static_cast<uint32_t>(getpid() + 1);
  for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = static_cast<char>(pid >> (8 * i));
  r.replace(4, 1, "3");
  r.replace(21, 10, "MARY JONES");
  f->WriteAt(0, r);
  return f;
}

bool AskedToEnd(qptest::Harness& h) {
  return h.files().Open(kMark, platform::OpenMode::kRead)->ReadAt(12, 1) == "\1";
}

TEST(MemberMark, OlderSessionEndsAsOnAHangUpKeepingNothingHalfTyped) {
  qptest::Harness h;
  Install(h);
  MaryCalls(h);
  h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  h.Answer("Qupido Command ", "E\r");
  h.Answer("answers to this question: ", "PR\r");
  // Half a profile line typed, then Mary logs on again on node 2.
  h.OnPrompt(" 1: ", [&] {
    h.CallerTypes("half typed");
    auto other = h.files().Open(kMark, platform::OpenMode::kReadWrite);
    EXPECT_FALSE(other->TryLock());  // the session holds its mark
    other->WriteAt(12, std::string("\1"
                                   "2",
                                   2));
  });
  EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  const std::string log = h.ReadFile(kLogFileName);
  EXPECT_NE(log.find("Logged on again on node 2, this session ended!"), std::string::npos) << log;
  EXPECT_EQ(h.CallerReceived().find("Returning to"), std::string::npos);
  EXPECT_EQ(h.ReadFile(kProfileFileName).find("half typed"), std::string::npos);
  // The mark is free once the session is gone.
  h.NewSession();
  EXPECT_TRUE(h.files().Open(kMark, platform::OpenMode::kReadWrite)->TryLock());
}

TEST(MemberMark, NewSessionWaitsForTheOlderAndIsRefusedWhileItStays) {
  qptest::Harness h;
  Install(h);
  std::unique_ptr<platform::File> older = HeldElsewhere(h);
  MaryCalls(h);
  const double start = h.clock().MonotonicSeconds();
  EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  EXPECT_GE(h.clock().MonotonicSeconds() - start, kMarkWaitSeconds);
  EXPECT_TRUE(AskedToEnd(h));
  EXPECT_NE(h.CallerReceived().find("still in Qupido's office on node 3"), std::string::npos)
      << h.CallerReceived();
  EXPECT_NE(h.ReadFile(kLogFileName).find("Still on node 3, second logon refused!"),
            std::string::npos);
  // She was never looked up, let alone added.
  EXPECT_EQ(h.CallerReceived().find("Adding Mary"), std::string::npos);

  // The older door ends: her next call goes in at once.
  older.reset();
  MaryCalls(h);
  h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  h.Answer("Qupido Command ", "Q Y\r");
  const double again = h.clock().MonotonicSeconds();
  EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  EXPECT_EQ(h.pending_steps(), 0u);
  EXPECT_LT(h.clock().MonotonicSeconds() - again, kMarkWaitSeconds);
}

TEST(MemberMark, KilledDoorsMarkDoesNotBlockTheNextCall) {
  qptest::Harness h;
  Install(h);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::RealFiles files;
    auto f = files.Open(h.dir() + "/" + kMark, platform::OpenMode::kReadWrite);
    if (!f->TryLock()) _exit(1);
    f->WriteAt(0, std::string(80, 'x'));
    if (write(ready[1], "k", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char k = 0;
  ASSERT_EQ(read(ready[0], &k, 1), 1);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);

  MaryCalls(h);
  h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  h.Answer("Qupido Command ", "Q Y\r");
  const double start = h.clock().MonotonicSeconds();
  EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  EXPECT_EQ(h.pending_steps(), 0u);
  EXPECT_LT(h.clock().MonotonicSeconds() - start, 1.0);
}

TEST(MemberMark, LocalSessionNeitherEndsAnotherNorTakesAMark) {
  qptest::Harness h;
  Install(h);
  std::unique_ptr<platform::File> older = HeldElsewhere(h);
  h.SysopAnswer("Enter your First Name: ", "Mary Jones\r");
  h.SysopAnswer("Would you like instructions ([Y],N)? ", "N\r");
  h.OnPrompt("Qupido Command ", [&] {
    EXPECT_FALSE(AskedToEnd(h));
    older.reset();
    EXPECT_TRUE(h.files().Open(kMark, platform::OpenMode::kReadWrite)->TryLock());
    h.SysopTypes("Q Y\r");
  });
  EXPECT_EQ(h.Run("/L"), End::kSessionEnd) << h.last_error();
  EXPECT_EQ(h.pending_steps(), 0u);
}

TEST(MemberMark, GuestHoldsNoMark) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 0;
  c.max_users = 0;
  c.questionnaire_required = false;
  h.Install(c);
  MaryCalls(h);
  h.OnPrompt("Qupido Command ", [&] {
    EXPECT_TRUE(h.session().entry.guest);
    EXPECT_TRUE(h.files().Open(kMark, platform::OpenMode::kReadWrite)->TryLock());
    h.CallerTypes("Q Y\r");
  });
  EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
}

}  // namespace
