// Two nodes on one date book, the second acting in the middle of the
// first one's work: neither undoes the other's write, and every member's
// profile stays his own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "door/commands/commands.h"
#include "door/datebook/compaction.h"
#include "door/datebook/entry_points.h"
#include "door/datebook/maintenance.h"
#include "door/datebook/maintenance_lock.h"
#include "door/datebook/profile_book.h"
#include "door/datebook/sysop_editor.h"
#include "door/editor/profile_editor.h"
#include "shared/net/listed.h"
#include "shared/net/net_config.h"
#include "shared/profile_file.h"
#include "shared/questionnaire.h"
#include "tests/datebook/fixture.h"
#include "tests/support/two_nodes.h"

namespace {

using dbtest::Book;
using dbtest::Line;
using dbtest::Member;

constexpr int kLines = 3;

// The profile lines of record r as the files hold them now (trimmed).
std::vector<std::string> ProfileOf(Book& b, int r) {
  const std::string bytes = b.h.ReadFile(kProfileFileName);
  ProfileBytes file(bytes);
  std::vector<std::string> lines;
  for (std::string l : ReadProfileRun(file, b.User(r).profile_start, kLines))
    lines.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
  return lines;
}

using Lines = std::vector<std::string>;

// Nia (record 1) has the run at 4, Max (record 2) the one at 1, with a
// freed run between: a compaction gives Nia 1-2 and Max 3, so that Max's
// old start is Nia's new one.
void NiaAndMax(Book& b, int status = kNewMemberStatus) {
  b.SetUsers({Member("Nia Ray", status, 4), Member("Max Ross", status, 1)});
  std::vector<ProfileRecord> profiles = {Line('B', 1, "MAX line 1"), Line('D', 2), Line('D', 1),
                                         Line('B', 2, "NIA line 1"), Line('L', 1, "NIA line 2")};
  profiles.resize(ExpectedProfileRecords(10, kLines), ProfileRecord::Never());
  b.SetProfiles(profiles);
  b.SetAnswers(1, "A  B  AB          ");
  b.SetAnswers(2, "B  A  C           ");
}

// qpcheck finds nothing wrong with the book.
void ExpectCheckClean(Book& b) {
  const std::string check = std::string(QP_BUILD_DIR "/qpcheck ") + b.h.dir() + " >/dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

void ExpectOwnProfiles(Book& b) {
  EXPECT_EQ(ProfileOf(b, 1), (Lines{"NIA line 1", "NIA line 2"}));
  EXPECT_EQ(ProfileOf(b, 2), (Lines{"MAX line 1"}));
  ExpectCheckClean(b);
}

void Compact(Session& o) {
  MaintenanceLock lock(o.files);
  SessionReport report(o);
  CompactProfiles(BookOf(o), report);
}

// The first node's session, logged on as Max, on files.
Session& Max(Book& b, qptest::FaultFiles& files) {
  Session& s = b.Open(&files);
  s.caller.first_name = "Max";
  s.caller.last_name = "Ross";
  EXPECT_TRUE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
  return s;
}

TEST(Interleavings, ACompactionWhileHIsAtItsPromptKeepsHisNewStart) {
  Book b(dbtest::Config(10, kLines));
  NiaAndMax(b);
  qptest::FaultFiles files(b.h.files());
  Session& s = Max(b, files);
  qptest::OtherNode other(b.h.dir(), b.config, s.options.today);
  b.h.OnPrompt("Do you wish to change it ([Y],N)? ", [&] {
    other.Act(Compact);
    b.h.SysopTypes("\r");
  });
  HideCommand(s);
  other.Finish();
  EXPECT_TRUE(other.acted_now());
  EXPECT_EQ(b.User(2).user_status, kNewMemberStatus & ~kQuestionnaireActive);
  EXPECT_EQ(b.User(2).profile_start, 3);
  ExpectOwnProfiles(b);
}

// A compaction on another node at the moment the first one writes a users
// record: the logon's rewrite, a sysop's edit.
TEST(Interleavings, ACompactionAtTheWriteOfAUsersRecordKeepsTheNewStart) {
  const struct {
    const char* what;
    std::function<void(Book&, Session&)> write;
    int status_after;
  } cases[] = {
      {"logon", [](Book&, Session& s) { FindUser(BookOf(s), s.entry, MemberName(s.caller)); },
       kNewMemberStatus},
      {"sysop locks out",
       [](Book& b, Session& s) {
         b.h.SysopTypes("U\rMAX\rY\rB\rY\rQ\rQ\r");
         EditUsers(s);
       },
       kNewMemberStatus & ~kAllowedToEnter},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Book b(dbtest::Config(10, kLines));
    NiaAndMax(b);
    qptest::FaultFiles files(b.h.files());
    Session& s = Max(b, files);
    qptest::OtherNode other(b.h.dir(), b.config, s.options.today);
    qptest::AtFirstWrite(files, kUsersFileName, [&] { other.Act(Compact); });
    k.write(b, s);
    other.Finish();
    EXPECT_EQ(b.User(2).user_status, k.status_after);
    EXPECT_EQ(b.User(2).profile_start, 3);
    ExpectOwnProfiles(b);
  }
}

TEST(Interleavings, AClearDuringACompactionFreesOnlyItsOwnRun) {
  Book b(dbtest::Config(10, kLines));
  // Ann's run at 3-4 becomes 1-2, Bob's at 5 becomes 3.
  b.SetUsers({Member("Ann Lee", kNewMemberStatus, 3), Member("Bob Ray", kNewMemberStatus, 5)});
  b.SetProfiles({Line('D', 2), Line('D', 1), Line('B', 2, "ann1"), Line('L', 1, "ann2"),
                 Line('B', 1, "bob1")});
  qptest::FaultFiles files(b.h.files());
  Session& s = b.Open(&files);
  s.caller.first_name = "Ann";
  s.caller.last_name = "Lee";
  ASSERT_TRUE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
  qptest::OtherNode other(b.h.dir(), b.config, s.options.today);
  qptest::AtFirstWrite(files, kUsersFileName, [&] { other.Act(Compact); });
  FreeProfileRun(BookOf(s), s.entry, 2);
  other.Finish();
  EXPECT_EQ(b.User(1).profile_start, 0);
  EXPECT_EQ(ProfileOf(b, 2), (Lines{"bob1"}));
  ExpectCheckClean(b);
}

// A member's answers written past the end of qpanswer.qp while another
// node fills the gap before its own record there.
TEST(Interleavings, AGapFilledPastTheEndCoversNoRecordWrittenMeanwhile) {
  Book b(dbtest::Config(10, kLines));
  b.SetUsers({Member("Ann Lee"), Member("Bob Ray")});
  const size_t len = static_cast<size_t>(b.AnswerLength());
  b.h.WriteFile(kAnswersFileName, std::string(2 * len, 'A'));
  qptest::FaultFiles files(b.h.files());
  Session& s = b.Open(&files);
  qptest::OtherNode other(b.h.dir(), b.config, s.options.today);
  qptest::AtFirstWrite(files, kAnswersFileName, [&] {
    other.Act([&](Session& o) { WriteAnswerRecord(BookOf(o), 3, std::string(len, 'C')); });
  });
  WriteAnswerRecord(BookOf(s), 5, std::string(len, 'E'));
  other.Finish();
  EXPECT_EQ(b.Answers(3), std::string(len, 'C'));
  EXPECT_EQ(b.Answers(4), std::string(len, ' '));
  EXPECT_EQ(b.Answers(5), std::string(len, 'E'));
}

// The day's aging on the first node, and at its first write of the users
// file a change to Max's record on another: the change and the aging both
// stay, and his profile is his own.
TEST(Interleavings, TheAgingKeepsEveryOtherNodesChangeToARecord) {
  const Lines saved = {"MAX new 1", "MAX new 2"};
  const struct {
    const char* what;
    std::function<void(qptest::OtherNode&)> logon;  // before the aging, on the other node
    std::function<void(qptest::OtherNode&, Session&)> change;
    int status_after;  // Max's
    Lines profile;     // Max's
  } cases[] = {
      {"profile save", nullptr,
       [&](qptest::OtherNode&, Session& o) {
         BookProfiles book(BookOf(o));
         ASSERT_TRUE(StoreProfileRun(book, 2, saved, 1, 3, false));
       },
       kNewMemberStatus + 2, saved},
      {"H",
       [](qptest::OtherNode& other) {
         Session& o = other.session();
         o.caller.first_name = "Max";
         o.caller.last_name = "Ross";
         ASSERT_TRUE(FindUser(BookOf(o), o.entry, MemberName(o.caller)));
       },
       [](qptest::OtherNode&, Session& o) {
         o.term.input_words[1] = "Y";
         HideCommand(o);
       },
       (kNewMemberStatus & ~kQuestionnaireActive) + 1,
       {"MAX line 1"}},
      {"sysop locks out",
       nullptr,
       [](qptest::OtherNode& other, Session& o) {
         other.console().PushKeys("U\rMAX\rY\rB\rY\rQ\rQ\r");
         EditUsers(o);
       },
       (kNewMemberStatus & ~kAllowedToEnter) + 2,
       {"MAX line 1"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Book b(dbtest::Config(10, kLines));
    // Nia at 1-2 and Max at 3 already: the compaction moves nobody.
    b.SetUsers(
        {Member("Nia Ray", kNewMemberStatus + 1, 1), Member("Max Ross", kNewMemberStatus + 1, 3)});
    std::vector<ProfileRecord> profiles = {Line('B', 2, "NIA line 1"), Line('L', 1, "NIA line 2"),
                                           Line('B', 1, "MAX line 1")};
    profiles.resize(ExpectedProfileRecords(10, kLines), ProfileRecord::Never());
    b.SetProfiles(profiles);
    b.SetAnswers(2, "B  A  C           ");
    b.h.WriteFile(kDayStampName, "01-30-1992\r\n");
    b.h.clock().SetDate(1, 31, 1992);
    qptest::FaultFiles files(b.h.files());
    Session& s = b.Open(&files);
    qptest::OtherNode other(b.h.dir(), b.config, s.options.today);
    if (k.logon) k.logon(other);
    qptest::AtFirstWrite(files, kUsersFileName,
                         [&] { other.Act([&](Session& o) { k.change(other, o); }); });
    CheckDay(s);
    other.Finish();
    EXPECT_EQ(b.User(2).user_status, k.status_after);
    EXPECT_EQ(ProfileOf(b, 2), k.profile);
    EXPECT_EQ(ProfileOf(b, 1), (Lines{"NIA line 1", "NIA line 2"}));
    ExpectCheckClean(b);
  }
}

}  // namespace

namespace {

// qpsetup loading a questionnaire while a node starts: the node finds the
// old questionnaire or the new one, never an empty file.
TEST(Interleavings, ANodeStartingWhileSetupWritesTheQuestionnaireFindsOneWhole) {
  Book b(dbtest::Config(10, kLines));
  const std::string old_quest = b.h.ReadFile(kQuestionnaireFileName);
  ASSERT_FALSE(old_quest.empty());
  qptest::FaultFiles files(b.h.files());
  uint64_t seen = 0;
  files.before_write = [&](const std::string&, uint64_t, std::string_view) {
    qptest::OtherNode other(b.h.dir(), b.config, "01-31-1992");
    seen = other.session().book.quest->Size();
  };
  LoadQuestionnaire(files, "Q: Favourite colour?\r\nRed\r\nBlue\r\n");
  EXPECT_EQ(seen, old_quest.size());
  EXPECT_NE(b.h.ReadFile(kQuestionnaireFileName), old_quest);
}

}  // namespace

namespace {

// N on another node at the aging's first write: the listing is Max's and
// stays on, and his record is aged.
TEST(Interleavings, TheAgingAndAnNChangeKeepEachOthersWrites) {
  Book b(dbtest::Config(10, kLines));
  b.SetUsers({Member("Nia Ray", kNewMemberStatus + 1), Member("Max Ross", kNewMemberStatus + 1)});
  b.h.WriteFile(kNetConfigName, "");
  b.h.WriteFile(kDayStampName, "01-30-1992\r\n");
  b.h.clock().SetDate(1, 31, 1992);
  qptest::FaultFiles files(b.h.files());
  Session& s = b.Open(&files);
  qptest::OtherNode other(b.h.dir(), b.config, s.options.today);
  Session& o = other.session();
  o.caller.first_name = "Max";
  o.caller.last_name = "Ross";
  ASSERT_TRUE(FindUser(BookOf(o), o.entry, MemberName(o.caller)));
  qptest::AtFirstWrite(files, kUsersFileName, [&] {
    other.Act([](Session& n) {
      n.term.input_words[1] = "Y";
      NetworkCommand(n);
    });
  });
  CheckDay(s);
  other.Finish();
  const std::string listed = b.h.ReadFile(kListedFileName);
  ASSERT_GE(listed.size(), 2u * kListedRecordLength);
  const ListedRecord max = ListedRecord::Decode(
      std::string_view(listed).substr(kListedRecordLength, kListedRecordLength));
  EXPECT_TRUE(max.listed);
  EXPECT_TRUE(max.ListsMember(b.User(2).user_name));
  EXPECT_EQ(b.User(2).user_status, kNewMemberStatus + 1);
}

}  // namespace

namespace {

// Two members turning their listing on at once, the one further in the
// file first: the gap before his record covers nobody's.
TEST(Interleavings, TwoNChangesAtOnceListBothMembers) {
  Book b(dbtest::Config(10, kLines));
  b.SetUsers({Member("Ann Lee"), Member("Bob Ray"), Member("Cy Young"), Member("Di Ng")});
  b.h.WriteFile(kNetConfigName, "");
  auto logged_on = [](Session& s, const char* first, const char* last) {
    s.caller.first_name = first;
    s.caller.last_name = last;
    ASSERT_TRUE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
    s.term.input_words[1] = "Y";
  };
  qptest::FaultFiles files(b.h.files());
  Session& s = b.Open(&files);
  logged_on(s, "Di", "Ng");
  qptest::OtherNode other(b.h.dir(), b.config, s.options.today);
  logged_on(other.session(), "Bob", "Ray");
  qptest::AtFirstWrite(files, kListedFileName, [&] { other.Act(NetworkCommand); });
  NetworkCommand(s);
  other.Finish();
  const std::string listed = b.h.ReadFile(kListedFileName);
  ASSERT_EQ(listed.size(), 4u * kListedRecordLength);
  for (int r : {2, 4}) {
    const ListedRecord l = ListedRecord::Decode(std::string_view(listed).substr(
        static_cast<size_t>(r - 1) * kListedRecordLength, kListedRecordLength));
    EXPECT_TRUE(l.listed && l.ListsMember(b.User(r).user_name)) << r;
  }
}

}  // namespace
