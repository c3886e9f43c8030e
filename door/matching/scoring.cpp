#include "door/matching/scoring.h"

#include <cmath>
#include <cstdio>
#include <algorithm>

namespace {

// Byte i of a field, a space where the field is too short.
unsigned char At(std::string_view field, size_t i) {
  return i < field.size() ? static_cast<unsigned char>(field[i]) : ' ';
}

}  // namespace

std::optional<float> ScoreDirection(std::string_view judge_preferences,
                                    std::string_view judged_answers, const SlotLayout& layout) {
  const size_t pw = layout.max_preferences > 0 ? layout.max_preferences : 0;
  const size_t aw = layout.max_answers > 0 ? layout.max_answers : 0;
  int hits = 0, counted = 0;
  for (int q = 0; q < layout.question_count; ++q) {
    const size_t p0 = q * pw, a0 = q * aw;
    bool cares = false;
    for (size_t i = 0; i < pw && !cares; ++i) cares = At(judge_preferences, p0 + i) != ' ';
    if (!cares) continue;
    ++counted;
    bool answered = false;
    for (size_t i = 0; i < aw && !answered; ++i) answered = At(judged_answers, a0 + i) != ' ';
    // An unanswered question is a miss; its MUST MATCH mark is not checked.
    if (!answered) continue;
    // The first byte carries the MUST MATCH mark. A damaged first byte
    // between "Z" and 128 leaves a negative value that equals no answer.
    int first = At(judge_preferences, p0);
    const bool must_match = first > 'Z';
    if (must_match) first -= 128;
    bool hit = false;
    for (size_t i = 0; i < aw && !hit; ++i) {
      const int a = At(judged_answers, a0 + i);
      if (a == ' ') continue;
      hit = a == first;
      for (size_t j = 1; j < pw && !hit; ++j) hit = a == At(judge_preferences, p0 + j);
    }
    if (hit) {
      ++hits;
    } else if (must_match) {
      return std::nullopt;
    }
  }
  if (counted == 0 || hits == 0) return std::nullopt;
  return MatchPercentage(hits, counted);
}

float MatchPercentage(int hits, int counted) {
  const double quotient = static_cast<double>(hits) / counted;
  return static_cast<float>(std::floor(quotient * 10000 + 0.5) / 100);
}

std::string PercentText(float value) {
  if (value == 0) return " 0";  // also -0
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  std::string text = buf;
  const size_t exp = text.find('e');
  std::string mantissa = text.substr(0, exp);
  const std::string exponent = exp == std::string::npos ? "" : text.substr(exp);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  const bool negative = mantissa[0] == '-';
  std::string digits = negative ? mantissa.substr(1) : mantissa;
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  return (negative ? "-" : " ") + digits + exponent;
}

namespace {

// The field with missing bytes filled in with spaces, so that slots never
// reach past its end.
std::string_view Padded(std::string_view field, size_t length, std::string& storage) {
  if (field.size() >= length) return field;
  storage.assign(field);
  storage.resize(length, ' ');
  return storage;
}

size_t Width(int w) { return w > 0 ? static_cast<size_t>(w) : 0; }

}  // namespace

CallerScores::CallerScores(std::string_view caller_preferences, std::string_view caller_answers,
                           const SlotLayout& layout)
    : layout_(layout), answer_width_(Width(layout.max_answers)), preference_width_(Width(layout.max_preferences)) {
  const int n = std::max(0, layout.question_count);
  answered_.assign(n, ByteSet{});
  has_answer_.assign(n, false);
  for (int q = 0; q < n; ++q) {
    for (size_t i = 0; i < answer_width_; ++i) {
      const unsigned char a = At(caller_answers, q * answer_width_ + i);
      if (a == ' ') continue;
      answered_[q][a] = true;
      has_answer_[q] = true;
    }
    bool cares = false;
    for (size_t i = 0; i < preference_width_; ++i) cares |= At(caller_preferences, q * preference_width_ + i) != ' ';
    if (!cares) continue;
    Wanted w{q, false, {}};
    for (size_t i = 0; i < preference_width_; ++i) {
      int p = At(caller_preferences, q * preference_width_ + i);
      if (i == 0 && p > 'Z') {
        w.must_match = true;
        p -= 128;  // may go below 0 on a damaged byte: then it accepts nothing
      }
      if (p >= 0 && p != ' ') w.accepted[p] = true;
    }
    wanted_.push_back(w);
  }
}

std::optional<float> CallerScores::MatchToYou(std::string_view member_answers) const {
  std::string storage;
  const std::string_view answers =
      Padded(member_answers, static_cast<size_t>(std::max(0, layout_.question_count)) * answer_width_, storage);
  int hits = 0;
  for (const Wanted& w : wanted_) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(answers.data()) + w.question * answer_width_;
    bool answered = false, hit = false;
    for (size_t i = 0; i < answer_width_; ++i) {
      answered |= a[i] != ' ';
      hit |= w.accepted[a[i]];
    }
    if (hit) {
      ++hits;
    } else if (answered && w.must_match) {
      return std::nullopt;
    }
  }
  if (wanted_.empty() || hits == 0) return std::nullopt;
  return MatchPercentage(hits, static_cast<int>(wanted_.size()));
}

std::optional<float> CallerScores::YouToThem(std::string_view member_preferences) const {
  std::string storage;
  const std::string_view preferences = Padded(
      member_preferences, static_cast<size_t>(std::max(0, layout_.question_count)) * preference_width_, storage);
  const auto* bytes = reinterpret_cast<const unsigned char*>(preferences.data());
  int hits = 0, counted = 0;
  for (size_t q = 0; q < answered_.size(); ++q) {
    const unsigned char* p = bytes + q * preference_width_;
    bool cares = false;
    for (size_t i = 0; i < preference_width_; ++i) cares |= p[i] != ' ';
    if (!cares) continue;
    ++counted;
    if (!has_answer_[q]) continue;
    const ByteSet& have = answered_[q];
    int first = p[0];
    const bool must_match = first > 'Z';
    if (must_match) first -= 128;
    bool hit = first >= 0 && have[first];
    for (size_t i = 1; i < preference_width_ && !hit; ++i) hit = have[p[i]];
    if (hit) {
      ++hits;
    } else if (must_match) {
      return std::nullopt;
    }
  }
  if (counted == 0 || hits == 0) return std::nullopt;
  return MatchPercentage(hits, counted);
}
