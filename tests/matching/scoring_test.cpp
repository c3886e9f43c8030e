#include "door/matching/scoring.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

constexpr char kMust = static_cast<char>(128);

std::string Must(char letter) { return std::string(1, static_cast<char>(letter + 128)); }

// Three questions, two answer letters, three preference letters.
const SlotLayout kExample{3, 2, 3};

struct Member {
  std::string answers, preferences;
};

// Caller: answers Q1 A, Q2 B and C, Q3 none; preferences Q1 A or B, Q2 C
// (MUST MATCH), Q3 none.
const Member kCaller{
    "A "
    "BC"
    "  ",
    "AB " + Must('C') +
        "  "
        "   "};
// Member: answers Q1 B, Q2 C, Q3 A; preferences Q1 A, Q2 A, Q3 B.
const Member kMember{
    "B "
    "C "
    "A ",
    "A  "
    "A  "
    "B  "};

TEST(ScoreDirection, WorkedExampleBothDirections) {
  EXPECT_EQ(ScoreDirection(kCaller.preferences, kMember.answers, kExample), 100.0f);
  EXPECT_EQ(ScoreDirection(kMember.preferences, kCaller.answers, kExample), 33.33f);
}

TEST(ScoreDirection, CallersMustMatchFailingExcludesMember) {
  const std::string answers =
      "B "
      "B "
      "A ";
  EXPECT_EQ(ScoreDirection(kCaller.preferences, answers, kExample), std::nullopt);
}

TEST(ScoreDirection, MembersMustMatchFailingBlanksOnlyYouToThem) {
  const std::string preferences = Must('B') +
                                  "  "
                                  "A  "
                                  "B  ";
  EXPECT_EQ(ScoreDirection(preferences, kCaller.answers, kExample), std::nullopt);
  EXPECT_EQ(ScoreDirection(kCaller.preferences, kMember.answers, kExample), 100.0f);
}

TEST(ScoreDirection, MustMatchWithEmptyFirstPositionCanNeverHit) {
  const SlotLayout layout{2, 1, 2};
  const std::string preferences = std::string(1, static_cast<char>(160)) + " " + "A ";
  // Answered: excluded even though the other question hits.
  EXPECT_EQ(ScoreDirection(preferences, "AA", layout), std::nullopt);
  // Not answered: counted as a miss, the mark is not checked.
  EXPECT_EQ(ScoreDirection(preferences, " A", layout), 50.0f);
}

TEST(ScoreDirection, NothingCaredAboutOrNoHitExcludes) {
  const SlotLayout layout{2, 1, 1};
  EXPECT_EQ(ScoreDirection("  ", "AB", layout), std::nullopt);
  EXPECT_EQ(ScoreDirection("CD", "AB", layout), std::nullopt);
  EXPECT_EQ(ScoreDirection("CD", "  ", layout), std::nullopt);
  // A hit counts once however many letters agree.
  EXPECT_EQ(ScoreDirection("ABC ", "ABD ", SlotLayout{2, 2, 2}), 50.0f);
}

TEST(ScoreDirection, DamagedBytesScoreByTheRulesWithinTheSlot) {
  const SlotLayout layout{1, 2, 3};
  // A first byte between "Z" and 128 is a MUST MATCH whose letter matches
  // nothing; the other positions still compare byte for byte.
  EXPECT_EQ(ScoreDirection(std::string("[\0 ", 3), std::string("\0 ", 2), layout), 100.0f);
  EXPECT_EQ(ScoreDirection("[  ", "[ ", layout), std::nullopt);
  // Bit 7 on a later byte is compared as it stands.
  EXPECT_EQ(ScoreDirection(std::string("A") + kMust + " ", std::string(1, kMust) + " ", layout),
            100.0f);
  // Lower-case letters are not their capitals.
  EXPECT_EQ(ScoreDirection("a  ", "A ", layout), std::nullopt);
  // Fields shorter than the layout read as spaces beyond their end.
  EXPECT_EQ(ScoreDirection("A", "A", SlotLayout{50, 3, 5}), 100.0f);
  EXPECT_EQ(ScoreDirection("", "", SlotLayout{50, 3, 5}), std::nullopt);
}

TEST(Percentage, RoundsHalfUpToTwoDecimalsAndPrintsShortest) {
  struct Case {
    int hits, counted;
    const char* text;
  };
  const Case cases[] = {
      {1, 1, " 100"},     {2, 3, " 66.67"},   {1, 6, " 16.67"}, {1, 8, " 12.5"},
      {1, 200, " .5"},    {1, 3, " 33.33"},   {1, 12, " 8.33"}, {101, 200, " 50.5"},
      {1, 10000, " .01"}, {2, 30000, " .01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentText(MatchPercentage(c.hits, c.counted)), c.text)
        << c.hits << " of " << c.counted;
  }
  EXPECT_EQ(PercentText(-1), "-1");
  EXPECT_EQ(PercentText(-0.5f), "-.5");
}

}  // namespace

namespace {

// The prepared caller side must give exactly ScoreDirection's results, for
// well-formed and damaged fields alike.
TEST(CallerScores, SameResultsAsScoreDirection) {
  std::mt19937 rng(31);
  const std::string alphabet =
      std::string("ABCDEF    ") + "Z@a\xC1\xC2\xDA\xA0[\x7F" + std::string(1, '\0') + "\xFF";
  auto field = [&](size_t length, bool damaged) {
    std::string f;
    for (size_t i = 0; i < length; ++i) {
      const size_t pick = rng() % (damaged ? alphabet.size() : 10);
      f += alphabet[pick];
    }
    return f;
  };
  for (int round = 0; round < 20000; ++round) {
    const SlotLayout layout{1 + static_cast<int>(rng() % 6), 1 + static_cast<int>(rng() % 3),
                            1 + static_cast<int>(rng() % 5)};
    const size_t answers = static_cast<size_t>(layout.question_count * layout.max_answers);
    const size_t preferences = static_cast<size_t>(layout.question_count * layout.max_preferences);
    const bool damaged = round % 2 == 1;
    // Now and then a field shorter than the layout.
    auto length = [&](size_t full) { return rng() % 10 == 0 ? rng() % (full + 1) : full; };
    const std::string my_answers = field(length(answers), damaged),
                      my_preferences = field(length(preferences), damaged);
    const std::string their_answers = field(length(answers), damaged),
                      their_preferences = field(length(preferences), damaged);
    const CallerScores caller(my_preferences, my_answers, layout);
    ASSERT_EQ(caller.MatchToYou(their_answers),
              ScoreDirection(my_preferences, their_answers, layout));
    ASSERT_EQ(caller.YouToThem(their_preferences),
              ScoreDirection(their_preferences, my_answers, layout));
  }
}

// A well-formed caller (letters only, MUST MATCH marks) against members
// whose records hold anything, scored on whole records as the match run
// does, at field lengths around the 16-byte steps the scoring reads in.
TEST(CallerScores, WholeRecordsAgainstDamagedMembers) {
  // The widest compare the processor has, AVX2 without AVX-512, the baseline.
  for (const int narrowed : {0, 1, 2}) {
    UseAvx512(narrowed == 0);
    UseBaselineVectorsOnly(narrowed == 2);
    std::mt19937 rng(77);
    const std::string member_bytes =
        std::string("ABCDEFG    ") + "Z@a\xC1\xC2\xDA\xA0[\x7F\x80" + std::string(1, '\0') + "\xFF";
    for (int round = 0; round < 20000; ++round) {
      // Now and then more questions than the percentage table holds.
      const int count = 1 + static_cast<int>(rng() % (round % 500 == 0 ? 220 : 40));
      const SlotLayout layout{count, 1 + static_cast<int>(rng() % 4),
                              1 + static_cast<int>(rng() % 6)};
      const size_t aw = static_cast<size_t>(layout.max_answers),
                   pw = static_cast<size_t>(layout.max_preferences);
      const size_t questions = static_cast<size_t>(layout.question_count);
      std::string my_answers, my_preferences;
      for (size_t q = 0; q < questions; ++q) {
        // Letters, blanks between them now and then, a slot left empty.
        for (size_t i = 0; i < aw; ++i)
          my_answers += rng() % 4 == 0 ? ' ' : static_cast<char>('A' + rng() % 7);
        for (size_t i = 0; i < pw; ++i) {
          char c = rng() % 3 == 0 ? ' ' : static_cast<char>('A' + rng() % 7);
          if (i == 0 && rng() % 5 == 0) c = static_cast<char>((c == ' ' ? 'A' : c) + 128);
          if (i == 0 && rng() % 40 == 0) c = static_cast<char>(0xA0);  // a marked space
          my_preferences += c;
        }
      }
      const CallerScores caller(my_preferences, my_answers, layout);
      std::string record;
      for (size_t i = 0; i < questions * (aw + pw); ++i) {
        record += round % 2 ? member_bytes[rng() % member_bytes.size()] : "ABCDEFG  "[rng() % 9];
      }
      const std::string their_answers = record.substr(0, questions * aw),
                        their_preferences = record.substr(questions * aw);
      record += std::string(CallerScores::kReadSlack, static_cast<char>(rng()));
      const auto to_you = ScoreDirection(my_preferences, their_answers, layout);
      const auto to_them = ScoreDirection(their_preferences, my_answers, layout);
      const auto both = caller.Score(reinterpret_cast<const unsigned char*>(record.data()));
      ASSERT_EQ(both.has_value(), to_you.has_value()) << round;
      if (both) {
        ASSERT_EQ(both->first, *to_you) << round;
        ASSERT_EQ(both->second, to_them.value_or(-1.0f)) << round;
      }
      ASSERT_EQ(caller.MatchToYou(their_answers), to_you) << round;
      ASSERT_EQ(caller.YouToThem(their_preferences), to_them) << round;
    }
  }
  UseBaselineVectorsOnly(false);
  UseAvx512(true);
}

}  // namespace
