// qpdemo on installations made by the setup code: the sample members are
// entered, fit the installed questionnaire, and find each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "door/datebook/entry_points.h"
#include "door/matching/scoring.h"
#include "shared/questionnaire.h"
#include "tests/support/harness.h"

namespace qptest {
namespace {

// The status starts at -1 so that a run whose popen failed can't pass the test's check for 0.
struct DemoRun {
  int status = -1;
  std::string output;
};

// The shell gets dir in single quotes, so dir must not hold one itself. Standard error is folded
// into the output, which lets a failed check print what went wrong. The status is pclose's raw
// wait status, 0 only for a normal exit with code 0.
DemoRun RunDemo(const std::string& dir) {
  DemoRun run;
  const std::string command = std::string(QP_BUILD_DIR) + "/qpdemo '" + dir + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) run.output.append(buf, n);
  run.status = pclose(pipe);
  return run;
}

// A file that can't be opened gives empty text, which the test's check on the questionnaire
// catches before installing.
std::string ReadSource(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

struct Question {
  int choices = 0;
  int limit = 0;
};

// The compiled records are flat: a question's record, then its choices. Each choice is counted on
// the latest question, so the first record must be a question. A record with limit 2 followed by
// three choices gives {3, 2}.
std::vector<Question> Questions(const CompiledQuestionnaire& q) {
  std::vector<Question> out;
  for (size_t r = 0; r < q.records.size(); ++r) {
    if (q.records[r].is_choice()) {
      ++out.back().choices;
    } else {
      out.push_back({0, q.records[r].answer_limit});
    }
  }
  return out;
}

TEST(Demo, AddsSampleMembersThatFitTheQuestionnaireAndMatch) {
  Configuration grow = SmallConfig();
  grow.max_users = 0;
  grow.max_answers = 3;
  grow.max_preferences = 5;
  const struct {
    const char* what;
    Configuration config;
    std::string questionnaire;
    int members;
  } cases[] = {
      {"demo questionnaire, growing date book", grow,
       ReadSource(std::string(QP_SOURCE_DIR) + "/demo/QPQUEST.ASC"), 20},
      {"small questionnaire, room for ten", SmallConfig(), SmallQuestionnaire(), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.questionnaire.empty());
    Harness h;
    h.Install(c.config, c.questionnaire);
    const DemoRun first = RunDemo(h.dir());
    ASSERT_EQ(first.status, 0) << first.output;
    // The message must appear exactly when max_users sets a limit; with 0 it must be absent.
    EXPECT_EQ(first.output.find("the date book is full") != std::string::npos,
              c.config.max_users > 0)
        << first.output;

    // A second run finds everyone there and changes nothing.
    const std::string users = h.ReadFile("qpusers.qp");
    const DemoRun again = RunDemo(h.dir());
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.output.find(": added 0 sample members"), std::string::npos) << again.output;
    EXPECT_EQ(h.ReadFile("qpusers.qp"), users);

    Session& s = h.NewSession();
    s.SetConfiguration(ReadConfiguration(h.files()));
    OpenDateBook(BookOf(s), s.entry, s.matches);
    const std::vector<Question> questions = Questions(CompileQuestionnaire(c.questionnaire));
    const SlotLayout layout{s.config.question_count, s.config.max_answers,
                            s.config.max_preferences};
    // A record holds the answers of all questions, then all preferences. With 3 answer and 5
    // preference slots, the second question (q = 1) has bytes 3 to 5 of the first part and 5 to 9
    // of the second.
    const size_t answers_width = static_cast<size_t>(layout.question_count * layout.max_answers);

    std::vector<std::string> answers, preferences;
    std::set<int> profile_starts;
    bool must_match = false;
    // Members must fill the records from 1 without a gap, as the first empty one ends the loop;
    // 100 is only a bound above both expected counts.
    for (int r = 1; r <= 100; ++r) {
      const UserRecord u = ReadUser(BookOf(s), r);
      if (u.IsEmpty()) break;
      EXPECT_EQ(u.user_status, kNewMemberStatus) << u.TrimmedName();
      const std::string record = ReadAnswerRecord(BookOf(s), r);
      answers.push_back(record.substr(0, answers_width));
      preferences.push_back(record.substr(answers_width));
      for (int q = 0; q < layout.question_count; ++q) {
        const Question& question = questions[static_cast<size_t>(q)];
        std::string given = answers.back().substr(static_cast<size_t>(q * layout.max_answers),
                                                  static_cast<size_t>(layout.max_answers));
        std::string wanted =
            preferences.back().substr(static_cast<size_t>(q * layout.max_preferences),
                                      static_cast<size_t>(layout.max_preferences));
        // A must-match question has 128 added to its first preference byte: 'A' (65) is stored as
        // 193. The mark has to come off before the letter checks below, which would reject it.
        if (static_cast<unsigned char>(wanted[0]) > 'Z') {
          must_match = true;
          wanted[0] = static_cast<char>(wanted[0] - 128);
        }
        int letters = 0;
        for (char l : given + wanted) {
          if (l == ' ') continue;
          EXPECT_GE(l, 'A');
          EXPECT_LT(l, 'A' + question.choices) << u.TrimmedName() << " question " << q + 1;
        }
        // Only answers count against the question's limit; preferences may name more letters.
        for (char l : given) letters += l != ' ';
        EXPECT_LE(letters, question.limit) << u.TrimmedName() << " question " << q + 1;
      }
      if (u.profile_start > 0) {
        EXPECT_EQ(ReadProfileRecord(BookOf(s), u.profile_start).line_kind, 'B');
        // The insert fails on a repeated start, so no two members may share a profile. Members
        // without one are skipped here and show up in the size check after the loop.
        EXPECT_TRUE(profile_starts.insert(u.profile_start).second);
      }
    }
    ASSERT_EQ(static_cast<int>(answers.size()), c.members);
    EXPECT_EQ(static_cast<int>(profile_starts.size()), c.members);
    EXPECT_TRUE(must_match);
    // Everyone finds somebody among the others.
    for (size_t i = 0; i < answers.size(); ++i) {
      int found = 0;
      for (size_t j = 0; j < answers.size(); ++j) {
        // One direction is enough: member i's preferences against j's answers, whether or not j
        // would want i.
        if (i != j && ScoreDirection(preferences[i], answers[j], layout)) ++found;
      }
      EXPECT_GT(found, 0) << "member " << i + 1;
    }
  }
}

}  // namespace
}  // namespace qptest
