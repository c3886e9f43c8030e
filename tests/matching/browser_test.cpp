// The match browser: brief lines and pages, detail mode, the matchmaker
// prompt's commands and its odd replies.
#include <gtest/gtest.h>

#include <string>

#include "tests/matching/match_fixture.h"

namespace qptest {
namespace {

// The text between the n-th matchmaker prompt and the next one.
std::string Segment(const std::string& out, int n) {
  // Segment 0 is the text before the first prompt, and the last segment runs to the end of the
  // output. n must not exceed the number of prompts in out: a failed find would wrap round and
  // restart the search near the beginning.
  size_t from = 0;
  for (int i = 0; i < n; ++i) from = out.find(kBrowse, from) + std::string_view(kBrowse).size();
  const size_t to = out.find(kBrowse, from);
  return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Builds the start of a list line with the number right-aligned in five columns: 20 gives three
// blanks, "20" and ". ". The line end in front and the dot behind keep entry 2 from matching
// inside entry 20 or 12.
std::string Entry(int i) {
  std::string n = "    " + std::to_string(i);
  return "\r\n" + n.substr(n.size() - 5) + ". ";
}

TEST(Browser, BriefLineBytes) {
  MatchBook book;
  // Matches all three of Ann's preferences; Ann's answers fit one of three of its own.
  book.Add("Jane Doe", "A  A  A  ", "A  B  B  ");
  const std::string out = book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_NE(
      out.find(
          "\r\n    1. Jane Doe                       Match to you: 100    You to them: 33.33\r\n"),
      std::string::npos)
      << out;
}

// With 25 equal matches the first page holds 1 to 20. P has no earlier page to go to and shows the
// same one again, and N then goes on with 21 to 25.
TEST(Browser, BriefModePagesByTwentyAndPreviousStartsAgainAtOne) {
  MatchBook book;
  for (int i = 1; i <= 25; ++i) book.Add("Member " + std::to_string(i), "A  A  A  ");
  const std::string out = book.Run(
      StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "P"}, {kBrowse, "N"}, {kBrowse, "Q"}});
  const std::string first = Segment(out, 0), again = Segment(out, 1), rest = Segment(out, 2);
  for (const std::string* page : {&first, &again}) {
    EXPECT_NE(page->find(Entry(1)), std::string::npos);
    EXPECT_NE(page->find(Entry(20)), std::string::npos);
    EXPECT_EQ(page->find(Entry(21)), std::string::npos);
    EXPECT_EQ(page->find("At end"), std::string::npos);
  }
  EXPECT_EQ(rest.find(Entry(20)), std::string::npos);
  // The position of entry 25 includes its leading line end. The check below therefore starts two
  // characters further on to find the line end after the entry, which must be the one that begins
  // "At end".
  const size_t last = rest.find(Entry(25));
  ASSERT_NE(last, std::string::npos) << rest;
  EXPECT_NE(rest.find(Entry(21)), std::string::npos);
  // "At end" follows the last entry at once, then the prompt.
  EXPECT_EQ(rest.find("\r\nAt end\r\n", last), rest.find("\r\n", last + 2)) << rest;
}

TEST(Browser, AStaleAbortDoesNotCutTheFirstPageShort) {
  MatchBook book;
  for (int i = 1; i <= 3; ++i) book.Add("Member " + std::to_string(i), "A  A  A  ");
  book.s->term.abort_output = true;  // as a missing qp-open.doc leaves it
  const std::string out = book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "Q"}});
  // Entry 3 is the last one, so finding it before the first prompt shows that the whole list was
  // written.
  EXPECT_NE(Segment(out, 0).find(Entry(3)), std::string::npos) << out;
}

// Two of three preferences give 66.67, below the threshold of 70, so the list stops after the full
// match. Asking for number 2 must not get round the threshold and show the hidden member.
TEST(Browser, ThresholdEndsTheListEarly) {
  MatchBook book;
  book.Add("Full Match", "A  A  A  ");
  book.Add("Two Thirds", "A  A  B  ");
  const std::string out =
      book.Run(StartScan, {"S", "D"}, {{kThreshold, "70"}, {kBrowse, "2"}, {kBrowse, "Q"}});
  EXPECT_NE(Segment(out, 0).find("Full Match"), std::string::npos);
  EXPECT_EQ(out.find("Two Thirds"), std::string::npos);
  EXPECT_NE(Segment(out, 0).find("At end"), std::string::npos);
  // A number below the threshold gives "At end" as well.
  EXPECT_NE(Segment(out, 1).find("At end"), std::string::npos);
}

TEST(Browser, NumberSwitchesToDetailModeWhichStays) {
  MatchBook book;
  book.Add("Xena First", "A  A  A  ", "A  A  A  ");
  std::vector<std::string> profile;
  for (int i = 1; i <= 7; ++i) profile.push_back("Line " + std::to_string(i));
  // Each answer takes three characters, and a field can hold several letters: "AB " is the one
  // printed as "Rock, Jazz".
  book.Add("Yves Second", "A  A  AB ", "A  A  B  ", kNewMemberStatus, profile);
  book.Add("Zoe Third", "A  A  A  ", "A  B  B  ");
  const std::string out = book.Run(
      StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "2"}, {kBrowse, "N"}, {kBrowse, "Q"}});
  const std::string brief = Segment(out, 0), second = Segment(out, 1), third = Segment(out, 2);
  // The prompt offers the mode that is not in use, (D)etail here and (B)rief after the switch, so
  // it also tells which mode the browser is in.
  EXPECT_NE(brief.find("<?,(D)etail,"), std::string::npos);
  EXPECT_EQ(brief.find("What colour"), std::string::npos);

  EXPECT_NE(second.find(Entry(2) + "Yves Second"), std::string::npos) << second;
  EXPECT_NE(second.find("What colour are your eyes Blue"), std::string::npos);
  EXPECT_NE(second.find("Which music do you like Rock, Jazz"), std::string::npos);
  EXPECT_NE(second.find("\r\nProfile:\r\n Line 1\r\n"), std::string::npos) << second;
  // Only profile_lines (5) lines of a longer run.
  EXPECT_NE(second.find(" Line 5\r\n"), std::string::npos);
  EXPECT_EQ(second.find(" Line 6"), std::string::npos);
  EXPECT_NE(second.find("<?,(B)rief,"), std::string::npos);

  // N stays in detail mode: one member, then the prompt.
  EXPECT_NE(third.find(Entry(3) + "Zoe Third"), std::string::npos);
  EXPECT_NE(third.find("Do you smoke Never"), std::string::npos);
  EXPECT_NE(third.find("<?,(B)rief,"), std::string::npos);
}

// Replies that are no number, or whose whole part is 0, get the help hint. Numbers outside 1 to 3
// get the range, even when they are too long for an integer or written as 1e9. Blanks act like a
// request for the next page, and with all three members already listed that gives "At end".
TEST(Browser, OddRepliesAtTheMatchmakerPrompt) {
  MatchBook book;
  for (int i = 1; i <= 3; ++i) book.Add("Member " + std::to_string(i), "A  A  A  ");
  const struct {
    const char* reply;
    const char* answer;
  } cases[] = {
      {"x", "? = Help!\r\n\r\n"},
      {"-0", "? = Help!\r\n\r\n"},
      {"0.4", "? = Help!\r\n\r\n"},
      {"B", "? = Help!\r\n\r\n"},  // brief mode has no B
      {"99999999999999999999", "Matches range from 1 to 3\r\n"},
      {"-5", "Matches range from 1 to 3\r\n"},
      {"1e9", "Matches range from 1 to 3\r\n"},
      {"    ", "At end\r\n"},
      {"?",
       "Matchmaker Command Help\r\n\r\n   D - Detail (show questionnaire results)\r\n"
       "   N - Show next 20 matches\r\n   P - Show previous 20 matches\r\n"
       "   Q - Quit matchmaking and return to main menu\r\n"
       "Type in a number to view a specific questionnaire in detail.\r\n"},
  };
  // The threshold question comes first, then one prompt for each case, and the closing Q ends the
  // run.
  std::vector<std::pair<std::string, std::string>> script = {{kThreshold, ""}};
  for (const auto& c : cases) script.push_back({kBrowse, c.reply});
  script.push_back({kBrowse, "Q"});
  const std::string out = book.Run(StartScan, {"S", "D"}, script);
  // Segment 0 is the opening list, so case i is answered in segment i + 1. A segment starts with
  // the echo of the reply, so the two line ends and the answer must be found at an offset equal to
  // the reply's length: 1 for "x", 3 for "0.4".
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each answer comes right after the reply's echo and the empty line.
    EXPECT_EQ(Segment(out, static_cast<int>(i) + 1).find(std::string("\r\n\r\n") + cases[i].answer),
              std::string(cases[i].reply).size())
        << '"' << cases[i].reply << '"' << Segment(out, static_cast<int>(i) + 1);
  }
}

TEST(Browser, RunningOutOfTimeAtThePromptEndsTheSession) {
  MatchBook book;
  book.Add("Member 1", "A  A  A  ");
  book.h.Answer(kThreshold, "\r");
  // The time runs out when the prompt is already on the screen, so the check made before prompting
  // cannot catch it. The N typed with it must end the session instead of turning the page.
  book.h.OnPrompt(kBrowse, [&] {
    book.s->session_clock.minutes_left = -1;
    book.h.CallerTypes("N\r");
  });
  // Words left from earlier input are cleared, so that "D" in the second place is the only one
  // StartScan finds.
  for (auto& w : book.s->term.input_words) w.clear();
  book.s->term.input_words[1] = "D";
  EXPECT_EQ(book.h.RunStep(StartScan), Harness::End::kSessionEnd) << book.h.last_error();
  EXPECT_NE(book.h.CallerReceived().find("Sorry Ann, but you're out of time!"), std::string::npos);
}

}  // namespace
}  // namespace qptest
