// Scoring one member against another: the judge's preferences against the
// judged member's answers, question by question.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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
