// The M and S commands: the checks, the D/N/Q choice, session-only
// preferences, the threshold prompt and the nobody-found outcome.
#include <gtest/gtest.h>

#include <string>

#include "door/core/log.h"
#include "door/datebook/entry_points.h"
#include "tests/matching/match_fixture.h"

namespace qptest {
namespace {

// The first case has blank answers but keeps its preferences, so it is the answers that the check
// looks at. The second lacks the active-questionnaire status bit. The sysop gets past the check
// with blank answers.
TEST(Matchmaking, RefusedWithoutAVisibleQuestionnaire) {
  const struct {
    const char* what;
    std::string answers;
    int status;
    bool sysop;
    const char* message;  // empty: not refused
    const char* log;
  } cases[] = {
      {"blank", kBlank, kNewMemberStatus, false,
       "You must fill out your questionnaire first!  Use the E command.",
       "Attempted matchmaking without Questionnaire"},
      {"hidden", "A  A  A  ", kAllowedToEnter, false,
       "You must unhide your questionnaire before matching.  Use the H command.",
       "Attempted matchmaking with Inactive Questionnaire"},
      {"blank sysop", kBlank, kNewMemberStatus, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MatchBook book(c.answers);
    WriteUser(BookOf(*book.s), 1, UserRecord::Make("Ann Lee", c.status));
    // The constructor has already loaded Ann's entry with the default status, so it has to be
    // looked up again after her user record is rewritten.
    FindUser(BookOf(*book.s), book.s->entry, MemberName(book.s->caller));
    book.s->rights.is_sysop = c.sysop;
    std::vector<std::pair<std::string, std::string>> script;
    // Run expects its script to be used up, so a reply is given only where the menu will appear; a
    // refused run asks nothing.
    if (!*c.message) script = {{kChoice, "Q"}};
    const std::string out = book.Run(StartMatches, {"M"}, script);
    EXPECT_EQ(out.rfind("\r\n<Matches>\r\n", 0), 0u) << out;
    if (*c.message) {
      EXPECT_NE(out.find(std::string("\r\n\r\n") + c.message + "\r\n\r\n"), std::string::npos)
          << out;
      EXPECT_NE(book.h.ReadFile(kLogFileName).find(c.log), std::string::npos);
      EXPECT_EQ(out.find(kChoice), std::string::npos);
    }
  }
}

// The second word is the choice typed ahead. A lower-case d is taken and skips the menu, while X
// is not a choice and brings it up. At the menu an empty reply and Z both go on to the threshold,
// as D would. Replying 0 there quits before any matching.
TEST(Matchmaking, ChoiceTypedAheadOrAsked) {
  const struct {
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> script;
    bool menu, threshold;
  } cases[] = {
      {{"M", "d"}, {{kThreshold, "0"}}, false, true},
      {{"M"}, {{kChoice, "q"}}, true, false},
      {{"M"}, {{kChoice, ""}, {kThreshold, "0"}}, true, true},
      {{"M", "X"}, {{kChoice, "Z"}, {kThreshold, "0"}}, true, true},
  };
  for (const auto& c : cases) {
    MatchBook book;
    const std::string out = book.Run(StartMatches, c.words, c.script);
    EXPECT_EQ(out.find("[D] Use preferences in Qupido's date book, or\r\n"
                       "(N) Enter preferences for this matchmaking session only\r\n"
                       "(Q) Quit matchmaking and return to main menu\r\n"
                       "Enter choice <[D],N,Q>: ") != std::string::npos,
              c.menu)
        << out;
    EXPECT_EQ(out.find(kThreshold) != std::string::npos, c.threshold) << out;
  }
}

// Ann's preferences are replaced for one run: B for eyes, and QU leaves the other questions blank,
// so eyes alone decide and Al with his A drops out. Afterwards the stored bytes, the preferences
// in memory and the flag must all be as they were before.
TEST(Matchmaking, SessionOnlyPreferencesNeverReachTheFileAndEndWithTheRun) {
  MatchBook book;
  book.Add("Al Blue", "A  A  A  ");
  book.Add("Bea Green", "B  A  A  ");
  const std::string stored = book.StoredRecord(1);
  // M N: straight into the preference editor with blank preferences; Ann
  // wants only green eyes this time.
  const std::string out = book.Run(
      StartMatches, {"M", "N"},
      {{"answers to this question: ", "B"}, {"(QU)it", "QU"}, {kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_EQ(out.find(kChoice), std::string::npos);
  EXPECT_NE(out.find("Bea Green"), std::string::npos) << out;
  EXPECT_EQ(out.find("Al Blue"), std::string::npos);
  EXPECT_EQ(book.StoredRecord(1), stored);
  EXPECT_FALSE(book.s->entry.session_only_preferences);
  EXPECT_EQ(PreferencesField(LayoutOf(*book.s), book.s->entry), "A  A  A  ");
  // The list was scored with the temporary preferences, so it must not outlive the run: kept, it
  // would hide Al from the next one. A count of -1 means there is no list, unlike 0, which is a
  // list with nobody on it.
  EXPECT_EQ(book.s->matches.match_count, -1);

  // The next run matches with the stored preferences again.
  const std::string next = book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_NE(next.find("Al Blue"), std::string::npos) << next;
  EXPECT_NE(next.find("Bea Green"), std::string::npos);
}

// With current_record at 0 the guest has no record of his own to read back, so the preferences he
// had before the run must be put back from memory.
TEST(Matchmaking, GuestKeepsHisOwnPreferencesAfterSessionOnlyOnes) {
  MatchBook book;
  book.Add("Bea Green", "B  A  A  ");
  Session& s = *book.s;
  s.entry.guest = true;
  s.entry.session_status = -1;
  s.entry.current_record = 0;
  book.Run(
      StartMatches, {"M", "N"},
      {{"answers to this question: ", "B"}, {"(QU)it", "QU"}, {kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_EQ(AnswersField(LayoutOf(s), s.entry), "A  A  A  ");
  EXPECT_EQ(PreferencesField(LayoutOf(s), s.entry), "A  A  A  ");
}

// Having no stored preferences leaves nothing to choose between, so the D/N/Q menu is skipped and
// the editor opens at once. Unlike the session-only ones, what is entered here is written to the
// file.
TEST(Matchmaking, BlankStoredPreferencesAreEnteredFirstAndKept) {
  MatchBook book("A  A  A  ", kBlank);
  book.Add("Bea Green", "B  A  A  ");
  const std::string out = book.Run(
      StartMatches, {"M"},
      {{"answers to this question: ", "B"}, {"(QU)it", "QU"}, {kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_EQ(out.find(kChoice), std::string::npos);
  EXPECT_NE(out.find("Bea Green"), std::string::npos) << out;
  // A record holds the nine answer letters first, so the preferences start at kSlots and the first
  // three belong to the eyes question.
  EXPECT_EQ(book.StoredRecord(1).substr(kSlots, 3), "B  ");
}

// Four replies are refused, among them 0.5, which lies between the 0 that quits and the lowest
// percentage of 1. Blanks around a number don't matter: 150 is refused for its value. A reply with
// no number in it counts as 0 and quits without the message.
TEST(Matchmaking, ThresholdPromptRepliesOutsideTheRangeAskAgain) {
  MatchBook book;
  book.Add("Al Blue", "A  A  A  ");
  const std::string out = book.Run(StartScan, {"S", "D"},
                                   {{kThreshold, "1000000"},
                                    {kThreshold, "-5"},
                                    {kThreshold, "0.5"},
                                    {kThreshold, "  150  "},
                                    {kThreshold, "abc"}});
  EXPECT_EQ(Count(out, "Percentage must be between 1 and 100 inclusive or 0 to quit.\r\n"), 4u)
      << out;
  EXPECT_EQ(out.find("Al Blue"), std::string::npos);
  // Quitting at this prompt comes before the log entry for the matchmaker, and the log file may
  // not exist at all, so that is asked first.
  EXPECT_EQ(book.h.FileExists(kLogFileName) &&
                book.h.ReadFile(kLogFileName).find("entered Matchmaker") != std::string::npos,
            false);
}

// Ann's own record is not a match for herself, so a book with no other member finds nobody even at
// 1 percent. The other member agrees on two of three questions, which falls short of 100. The
// visit is logged in both cases.
TEST(Matchmaking, NobodyFound) {
  const struct {
    const char* what;
    bool member;
    const char* reply;
  } cases[] = {
      {"empty date book", false, "1"},
      {"best below the threshold", true, "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MatchBook book;
    if (c.member) book.Add("Two Thirds", "A  A  B  ");
    const std::string out = book.Run(StartScan, {"S", "D"}, {{kThreshold, c.reply}});
    EXPECT_NE(out.find("\r\n\r\nQupido found nobody matching your criteria.\r\n\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(book.h.ReadFile(kLogFileName).find("entered Matchmaker"), std::string::npos);
  }
}

// The working message tells whether a list was built. The second run uses another command and
// another threshold, yet must reuse the first run's list, because the threshold only picks from
// the list and the preferences have not changed.
TEST(Matchmaking, ListIsKeptUntilItIsInvalidated) {
  MatchBook book;
  book.Add("Al Blue", "A  A  A  ");
  book.Add("Bea Green", "A  A  B  ");
  const std::string first = book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_NE(first.find("One moment please, Qupido is working..."), std::string::npos);
  EXPECT_NE(first.find("\r\nSorting...."), std::string::npos) << first;
  // Ann's own buffer is back after browsing in detail mode.
  const std::string again =
      book.Run(StartMatches, {"M", "D"}, {{kThreshold, "50"}, {kBrowse, "Q"}});
  EXPECT_EQ(again.find("One moment please"), std::string::npos);
  // The M command shows a member's answers in full, which the S run before it was not asked to
  // prove. Browsing must then leave Ann's own answers and record number in the entry.
  EXPECT_NE(again.find("What colour are your eyes Blue"), std::string::npos) << again;
  EXPECT_EQ(AnswersField(LayoutOf(*book.s), book.s->entry), "A  A  A  ");
  EXPECT_EQ(book.s->entry.current_record, 1);
}

}  // namespace
}  // namespace qptest
