// Faults found by the fault runs and the fuzzers, each on the smallest
// session or input that shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/faults/scenario.h"

namespace {

using qptest::Harness;

// Another node on the same installation, in a folder of its own for its
// drop file; its session runs to its end wherever the test starts it. It
// runs inside the first node's session, so it must not wait for a lock the
// first holds: such a lock fails instead.
struct SecondNode {
  Harness h;
  platform::RealFiles real;
  qptest::FaultFiles files{real};
  bool connected = true;
  explicit SecondNode(const std::string& dir, const std::string& caller) : real(dir) {
    files.locks_never_wait = true;
    std::filesystem::create_directory(dir + "/NODE2");
    files.WriteAll("NODE2/CALLINFO.BBS", faults::Callinfo(caller));
    h.UseFiles(&files);
    h.ConnectCaller();
  }
  void Run(const std::vector<faults::Step>& steps) {
    faults::Script(h, steps, connected);
    h.Run("/P:NODE2");
  }
};

// A caller on a socket who hangs up while the door waits for a line: the
// socket then polls ready for ever, and the door must not keep waking up
// for it (with a fake clock: must not stand still) but let the carrier
// watch end the call on its third tick.
TEST(Regressions, HangUpAtAPromptEndsByTheCarrierWatch) {
  faults::Installation inst;
  Harness& h = inst.h;
  h.ConnectCaller();
  h.clock().give_up_after = 60;
  h.Answer("([Y],N)? ", "N\r");
  h.OnPrompt("Qupido Command <", [&h] { h.HangUp(); });
  ASSERT_EQ(h.Run(""), Harness::End::kSessionEnd) << h.last_error();
  EXPECT_NE(h.LocalTranscript().find("*** Carrier dropped! ***"), std::string::npos);
  EXPECT_LE(h.clock().elapsed(), 4);
  EXPECT_FALSE(h.FileExists("errors.qp")) << h.ReadFile("errors.qp");
}

// Saving a first profile must not leave the member pointing at records
// that do not hold it yet: a full disk at any profile-line write would
// otherwise leave profile_start on a never-used record, which the next
// member to save a profile takes for his own.
TEST(Regressions, ProfileSavedIntoANewRunIsWrittenBeforeItIsPointedAt) {
  const std::vector<faults::Step> steps = {{"([Y],N)? ", "N"},
                                           {"Qupido Command <", "E"},
                                           {"answers to this question: ", "PR"},
                                           {" 1: ", "First line"},
                                           {" 2: ", "Second line"},
                                           {" 3: ", ""},
                                           {"(S)ave: ", "S"},
                                           {"answers to this question: ", "QU"},
                                           {"Qupido Command <", "Q Y"}};
  int profile_writes = 0;
  for (long n = 1;; ++n) {
    faults::Installation inst;
    Harness& h = inst.h;
    qptest::FaultFiles files(h.files());
    files.FailWrite(n);
    h.UseFiles(&files);
    h.ConnectCaller();
    bool connected = true;
    faults::Script(h, steps, connected);
    ASSERT_EQ(h.Run(""), Harness::End::kSessionEnd) << h.last_error();
    if (!files.fired()) break;  // past the session's last write
    if (faults::BaseName(files.failed_path()) != kProfileFileName) continue;
    ++profile_writes;
    const qpcheck::Result check = qpcheck::CheckInstallation(h.files());
    EXPECT_TRUE(check.clean()) << "disk full at write " << n << ":\n"
                               << faults::Joined(check.faults);
  }
  EXPECT_GT(profile_writes, 0);
}

// Two nodes whose callers save a first profile at the same moment: the
// second node must not choose the free run the first has chosen and not
// yet written. Here the second node's whole session runs just before the
// first node's first profile-line write.
TEST(Regressions, TwoNodesSavingProfilesAtOnceDoNotShareRecords) {
  const std::vector<faults::Step> steps = {{"([Y],N)? ", "N"},
                                           {"Qupido Command <", "E"},
                                           {"answers to this question: ", "PR"},
                                           {" 1: ", "A line"},
                                           {" 2: ", ""},
                                           {"(S)ave: ", "S"},
                                           {"answers to this question: ", "QU"},
                                           {"Qupido Command <", "Q Y"}};
  faults::Installation first;
  Harness& a = first.h;
  qptest::FaultFiles a_files(a.files());
  a.UseFiles(&a_files);
  a.ConnectCaller();
  bool connected = true, b_ran = false;
  faults::Script(a, steps, connected);
  SecondNode b(a.dir(), "john smith");
  a_files.before_write = [&](const std::string& path, uint64_t, std::string_view) {
    if (b_ran || faults::BaseName(path) != kProfileFileName) return;
    b_ran = true;
    b.Run(steps);
  };
  ASSERT_EQ(a.Run(""), Harness::End::kSessionEnd) << a.last_error();
  ASSERT_TRUE(b_ran);
  const qpcheck::Result check = qpcheck::CheckInstallation(a.files());
  EXPECT_TRUE(check.clean()) << faults::Joined(check.faults);
}

// The same new caller on two nodes at once: the second node adds him while
// the first is between its lookup and its own add. He must end up in one
// record, not in two.
TEST(Regressions, SameNewCallerOnTwoNodesAtOnceGetsOneRecord) {
  faults::Installation first;
  Harness& a = first.h;
  qptest::FaultFiles a_files(a.files());
  a.UseFiles(&a_files);
  a.WriteFile("CALLINFO.BBS", faults::Callinfo("john smith"));
  a.ConnectCaller();
  bool connected = true;
  faults::Script(a, {{"([Y],N)? ", "N"}, {"Qupido Command <", "Q Y"}}, connected);
  SecondNode b(a.dir(), "john smith");
  bool b_ran = false;
  a_files.before_lock = [&](const std::string& path) {
    if (b_ran || faults::BaseName(path) != kUsersFileName) return;
    b_ran = true;
    b.Run({{"([Y],N)? ", "N"}, {"Qupido Command <", "Q Y"}});
  };
  ASSERT_EQ(a.Run(""), Harness::End::kSessionEnd) << a.last_error();
  ASSERT_TRUE(b_ran);
  const qpcheck::Result check = qpcheck::CheckInstallation(a.files());
  EXPECT_TRUE(check.clean()) << faults::Joined(check.faults);
}

// A member edits his profile on one node while, on another, his profile is
// cleared (C R). Saving must not fail on the run that is gone.
TEST(Regressions, ProfileClearedOnAnotherNodeWhileBeingEdited) {
  faults::Installation first;
  Harness& a = first.h;
  a.WriteFile("CALLINFO.BBS", faults::Callinfo("al blue"));
  a.ConnectCaller();
  SecondNode b(a.dir(), "al blue");
  bool connected = true;
  faults::Script(a, {{"Qupido Command <", "E"}, {"(QU)it>? ", "PR"}}, connected);
  a.OnPrompt("(S)ave: ", [&] {
    b.Run({{"Qupido Command <", "C R Y"}, {"Qupido Command <", "Q Y"}});
    a.CallerTypes("S\r");
  });
  faults::Script(a, {{"(QU)it>? ", "QU"}, {"Qupido Command <", "Q Y"}}, connected);
  ASSERT_EQ(a.Run(""), Harness::End::kSessionEnd) << a.last_error();
  EXPECT_NE(b.h.CallerReceived().find("Clearing profile..."), std::string::npos)
      << b.h.LocalTranscript();
  EXPECT_FALSE(a.FileExists("errors.qp")) << a.ReadFile("errors.qp");
  const qpcheck::Result check = qpcheck::CheckInstallation(a.files());
  EXPECT_TRUE(check.clean()) << faults::Joined(check.faults);
}

}  // namespace

namespace {

// The sysop renames a member to the name another member has: the renamed
// one could never log on again (the lookup finds the other first), so the
// date book must not end up with the name twice.
TEST(Regressions, RenameToAnotherMembersNameLeavesNoDuplicate) {
  faults::Installation inst;
  Harness& h = inst.h;
  h.WriteFile("CALLINFO.BBS", faults::Callinfo("sam sysop", 100));
  h.ConnectCaller();
  bool connected = true;
  faults::Script(h,
                 {{"([Y],N)? ", "N"},
                  {"Qupido Command <", "D"},
                  {"Password: ", "SECRET"},
                  {"[Q]uit? ", "U"},
                  {"([Enter] quits)? ", "BEA"},
                  {"(Y,[N])? ", "Y"},
                  {"[Q])? ", "A"},
                  {"Enter name: ", "AL BLUE"},
                  {"There is already a member by that name.", ""},  // asked again: Enter gives up
                  {"[Q])? ", "Q"},
                  {"[Q]uit? ", "Q"},
                  {"Qupido Command <", "Q Y"}},
                 connected);
  ASSERT_EQ(h.Run(""), Harness::End::kSessionEnd) << h.last_error();
  EXPECT_EQ(h.pending_steps(), 0u) << h.CallerReceived();
  const qpcheck::Result check = qpcheck::CheckInstallation(h.files());
  EXPECT_TRUE(check.clean()) << faults::Joined(check.faults);
}

}  // namespace

namespace {

// A member saves a longer profile while another node's daily compaction
// replaces qpprof.qp: the other node's whole session (the first of a new
// day) runs just before the first write of the save. The profile must land
// in the file the date book goes on with, and the save's lock must not
// outlive the file it was taken on (it did: a use after free).
TEST(Regressions, ProfileSavedWhileAnotherNodeCompacts) {
  faults::Installation first;
  Harness& a = first.h;
  qptest::FaultFiles a_files(a.files());
  a.UseFiles(&a_files);
  a.WriteFile("CALLINFO.BBS", faults::Callinfo("al blue"));
  a.ConnectCaller();
  bool connected = true;
  faults::Script(a,
                 {{"Qupido Command <", "E"},
                  {"(QU)it>? ", "PR"},
                  {"(S)ave: ", "C"},
                  {" 3: ", "Third line"},
                  {" 4: ", ""},
                  {"(S)ave: ", "S"},
                  {"(QU)it>? ", "QU"},
                  {"Qupido Command <", "Q Y"}},
                 connected);
  SecondNode b(a.dir(), "bea green");
  b.h.clock().SetDate(2, 1, 1992);
  bool b_ran = false;
  a_files.before_write = [&](const std::string& path, uint64_t, std::string_view) {
    if (b_ran || faults::BaseName(path) != kProfileFileName) return;
    b_ran = true;
    b.Run({{"Qupido Command <", "Q Y"}});
  };
  ASSERT_EQ(a.Run(""), Harness::End::kSessionEnd) << a.last_error();
  ASSERT_TRUE(b_ran);
  // The other node compacted, or (when the save holds a lock it also
  // takes) was refused by the test's no-wait lock; the save went through.
  EXPECT_NE(a.CallerReceived().find("Profile stored"), std::string::npos);
  EXPECT_EQ(a.CallerReceived().find("Fatal error"), std::string::npos) << a.CallerReceived();
  const qpcheck::Result check = qpcheck::CheckInstallation(a.files());
  EXPECT_TRUE(check.clean()) << faults::Joined(check.faults);
  const std::string users = a.ReadFile(kUsersFileName);
  const int start =
      UserRecord::Decode(std::string_view(users).substr(0, kUserRecordLength)).profile_start;
  ASSERT_GT(start, 0);
  const std::string profiles = a.ReadFile(kProfileFileName);
  const std::string_view run =
      std::string_view(profiles).substr(static_cast<size_t>(start - 1) * kProfileRecordLength);
  EXPECT_EQ(run.substr(0, 17), "B\x03Plays the cello") << "Al's profile is lost";
  EXPECT_EQ(run.substr(2 * kProfileRecordLength, 12), "L\x01Third line");
}

}  // namespace

namespace {

// A caller who holds the output with XOFF just as his profile is saved: the
// XOFF time-out ends the session (closing every file) while the save still
// holds its lock. The lock must not be left on a file the session closed
// (found by the session fuzzer as a use after free).
TEST(Regressions, SessionEndingWhileASaveHoldsItsLock) {
  faults::Installation inst;
  Harness& h = inst.h;
  h.ConnectCaller();
  bool connected = true;
  faults::Script(h,
                 {{"([Y],N)? ", "N"},
                  {"Qupido Command <", "E"},
                  {"answers to this question: ", "PR"},
                  {" 1: ", "A line"},
                  {" 2: ", ""},
                  {"(S)ave: ", "\x13S"}},
                 connected);
  ASSERT_EQ(h.Run(""), Harness::End::kSessionEnd) << h.last_error();
  EXPECT_NE(h.LocalTranscript().find("***  XOFF Timeout  ***"), std::string::npos);
  const qpcheck::Result check = qpcheck::CheckInstallation(h.files());
  EXPECT_TRUE(check.clean()) << faults::Joined(check.faults);
}

}  // namespace
