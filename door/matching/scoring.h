// Scoring one member against another: the judge's preferences against the
// judged member's answers, question by question.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Slot widths of the answers and preferences fields.
struct SlotLayout {
  int question_count = 0;
  int max_answers = 0;
  int max_preferences = 0;
};

// The percentage of the judge's cared-about questions the judged member
// hits, or nothing when the judged member is excluded in this direction (a
// failed MUST MATCH question, no question cared about, or no hit at all).
// Bytes missing from a short field count as spaces.
std::optional<float> ScoreDirection(std::string_view judge_preferences,
                                    std::string_view judged_answers, const SlotLayout& layout);

// floor(hits / counted x 10000 + 0.5) / 100, in double, kept as a float.
float MatchPercentage(int hits, int counted);

// A percentage as the browser shows it: " 100", " 66.67", " .5", "-1".
std::string PercentText(float value);

// The caller's side of both directions, prepared once for a whole match
// run: the same results as ScoreDirection, with the caller's slots turned
// into byte tables so that each member costs a few lookups a question.
class CallerScores {
 public:
  CallerScores(std::string_view caller_preferences, std::string_view caller_answers,
               const SlotLayout& layout);
  // ScoreDirection(caller_preferences, member_answers).
  std::optional<float> MatchToYou(std::string_view member_answers) const;
  // ScoreDirection(member_preferences, caller_answers).
  std::optional<float> YouToThem(std::string_view member_preferences) const;

 private:
  using ByteSet = std::array<bool, 256>;
  struct Wanted {
    int question;      // from 0
    bool must_match;
    ByteSet accepted;  // bytes that make a hit (never the space)
  };
  SlotLayout layout_;
  size_t answer_width_, preference_width_;
  std::vector<Wanted> wanted_;      // the caller's cared-about questions
  std::vector<ByteSet> answered_;   // per question: the caller's answer bytes
  std::vector<bool> has_answer_;
};
