/*
 * Compiles small questionnaire sources and checks the chain of records, the stored answer limits
 * and the warnings, then the same records read back from a file. Pointers between questions hold
 * record numbers from 1, with 0 for no neighbour, while the records vector counts from 0. A choice
 * carries -1 where a question keeps its previous question.
 */
#include "shared/questionnaire.h"

#include <gtest/gtest.h>

#include "tests/shared/temp_dir.h"

namespace {

// Expects bare LF line ends; a CR already present would be doubled.
std::string Crlf(const std::string& lf_text) {
  std::string out;
  for (char c : lf_text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The text may have at most 59 characters: the subtraction is unsigned, so a longer one would wrap
// to a huge count.
std::string Padded(const std::string& text) { return text + std::string(59 - text.size(), ' '); }

TEST(QuestionnaireRecord, ByteLayout) {
  // The record is 2 + 2 + 59 + 1 = 64 bytes. Both pointers are stored low byte first: -2 as FE FF,
  // 300 (012C) as 2C 01.
  QuestionnaireRecord q{-2, 300, Padded("Age?"), 3};
  std::string bytes = q.Encode();
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xfe\xff\x2c\x01", 4));
  EXPECT_EQ(bytes.substr(4, 59), Padded("Age?"));
  EXPECT_EQ(bytes[63], 3);
  QuestionnaireRecord back = QuestionnaireRecord::Decode(bytes);
  EXPECT_EQ(back.prev_question, -2);
  EXPECT_EQ(back.next_question, 300);
  EXPECT_EQ(back.item_text, Padded("Age?"));
  EXPECT_EQ(back.answer_limit, 3);
}

TEST(CompileQuestionnaire, ChainsQuestionsAndChoices) {
  CompiledQuestionnaire q =
      CompileQuestionnaire(Crlf("; three questions of three choices\n"
                                "? First\n1\nA\nB\nC\n\n"
                                "?Second  \n2\n  D\nE\nF\n"
                                "? Third\n3\nG\nH\nI\n"));
  ASSERT_EQ(q.records.size(), 12u);
  EXPECT_EQ(q.question_count, 3);
  EXPECT_TRUE(q.warnings.empty());
  // Each question takes 4 records with its choices, so the questions are records 1, 5 and 9. The
  // second points back to 1 and on to 9, and the ends of the chain hold 0.
  const std::pair<int, int> pointers[] = {{0, 5}, {1, 9}, {5, 0}};
  for (int k = 0; k < 3; ++k) {
    const QuestionnaireRecord& question = q.records[k * 4];
    EXPECT_EQ(question.prev_question, pointers[k].first) << "question " << k + 1;
    EXPECT_EQ(question.next_question, pointers[k].second) << "question " << k + 1;
    EXPECT_EQ(question.answer_limit, k + 1);
    for (int choice = 1; choice <= 3; ++choice) {
      const QuestionnaireRecord& r = q.records[k * 4 + choice];
      EXPECT_TRUE(r.is_choice());
      EXPECT_EQ(r.prev_question, -1);
      EXPECT_EQ(r.Encode()[63], 0) << "byte 63 of a choice";
    }
  }
  // The source has no space after this "?" and two at the end of the line; both forms must give
  // the same trimmed text.
  EXPECT_EQ(q.records[4].item_text, Padded("Second"));
  EXPECT_EQ(q.records[5].item_text, Padded("D"));
}

TEST(CompileQuestionnaire, AnswerLimits) {
  struct Case {
    const char* limits;  // the limit lines of consecutive one-choice questions
    std::vector<int> stored;
    // The highest limit that was really given. 255 stands for no limit and does not count: 1, 3
    // and 255 recommend 3, and a source without usable limits recommends 0.
    int recommended;
  } cases[] = {
      {"0|300||-2", {255, 255, 255, 255}, 0},
      {"1|3|255", {1, 3, 255}, 3},
      {"2 |4, |  7", {2, 4, 7}, 7},
  };
  for (const Case& k : cases) {
    std::string source;
    std::string limits = k.limits;
    for (size_t start = 0;;) {
      size_t bar = limits.find('|', start);
      // For the last piece bar is npos and the length far too large; substr cuts it at the end of
      // the string.
      source += "? Q\n" + limits.substr(start, bar - start) + "\nchoice\n";
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    CompiledQuestionnaire q = CompileQuestionnaire(source);
    ASSERT_EQ(q.question_count, static_cast<int>(k.stored.size())) << k.limits;
    // Each question has one choice, so the questions are at even indexes.
    for (size_t i = 0; i < k.stored.size(); ++i)
      EXPECT_EQ(q.records[i * 2].answer_limit, k.stored[i]) << k.limits << " question " << i + 1;
    EXPECT_EQ(q.recommended_answers, k.recommended) << k.limits;
  }
}

TEST(CompileQuestionnaire, LongTextsAreCut) {
  std::string seventy(70, 'x');
  CompiledQuestionnaire q = CompileQuestionnaire("?" + seventy + "\n1\n" + seventy + "y\n");
  ASSERT_EQ(q.records.size(), 2u);
  EXPECT_EQ(q.records[0].item_text, std::string(59, 'x'));
  EXPECT_EQ(q.records[1].item_text, std::string(59, 'x'));
}

TEST(CompileQuestionnaire, CommentsOnlyGiveAnEmptyFile) {
  qptest::TempDir dir;
  // Old contents show that compiling to nothing still empties the file instead of leaving it
  // alone.
  dir.Write("qpquest.qp", "old contents");
  platform::RealFiles files(dir.path());
  CompiledQuestionnaire q = LoadQuestionnaire(files, Crlf("; nothing\n\n   ; here\n"));
  EXPECT_EQ(q.question_count, 0);
  EXPECT_EQ(q.recommended_answers, 0);
  EXPECT_TRUE(dir.Exists("qpquest.qp"));
  EXPECT_EQ(dir.Read("qpquest.qp"), "");
}

TEST(CompileQuestionnaire, WarnsAboutMisplacedAndSurplusChoices) {
  std::string source = "; header\nstray choice\n? Colour\n1\n";
  for (char c = 'a'; c < 'a' + 27; ++c) source += std::string("colour ") + c + "\n";
  source += "? Last question, no limit line";
  CompiledQuestionnaire q = CompileQuestionnaire(source);
  ASSERT_EQ(q.warnings.size(), 3u);
  EXPECT_NE(q.warnings[0].find("Line 2"), std::string::npos) << q.warnings[0];
  EXPECT_NE(q.warnings[0].find("before the first question"), std::string::npos);
  EXPECT_NE(q.warnings[1].find("Line 31"), std::string::npos) << q.warnings[1];
  EXPECT_NE(q.warnings[1].find("more than 26 choices"), std::string::npos);
  EXPECT_NE(q.warnings[2].find("Line 32"), std::string::npos) << q.warnings[2];
  // Compiled as written all the same: the stray choice ahead of record 2.
  EXPECT_TRUE(q.records[0].is_choice());
  // The stray choice is record 1 but no question, so the first question has no predecessor. Its 27
  // choices are records 3 to 29, which puts the next question at 30.
  EXPECT_EQ(q.records[1].prev_question, 0);
  EXPECT_EQ(q.records[1].next_question, 30);
  EXPECT_EQ(q.records.size(), 30u);
  // A question whose limit line is absent gets 255, like one with a blank limit.
  EXPECT_EQ(q.records[29].answer_limit, 255);
}

TEST(QuestionnaireFile, ReadsRecordsFromTheFile) {
  qptest::TempDir dir;
  platform::RealFiles files(dir.path());
  LoadQuestionnaire(files, "? One\n1\nYes\nNo\n? Two\n2\nMaybe\n");
  std::unique_ptr<platform::File> f = files.Open("qpquest.qp", platform::OpenMode::kRead);
  EXPECT_EQ(QuestionRecordCount(*f), 5);
  // Record 4 is the second question, after the first and its two choices.
  EXPECT_EQ(ReadQuestionRecord(*f, 4).next_question, 0);
  EXPECT_EQ(ReadQuestionRecord(*f, 4).prev_question, 1);
  EXPECT_EQ(ReadQuestionRecord(*f, 5).item_text, Padded("Maybe"));
  // Reading past the last record gives zeros, not an error.
  QuestionnaireRecord past = ReadQuestionRecord(*f, 6);
  EXPECT_EQ(past.prev_question, 0);
  EXPECT_EQ(past.next_question, 0);
  EXPECT_EQ(past.answer_limit, 0);
}

}  // namespace
