#include "door/matching/scoring.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <type_traits>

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

bool IsLetter(int b) { return b >= 'A' && b <= 'Z'; }

// Letter sets: bit 0-25 the letters A-Z. A byte that is neither a space
// nor a letter counts as cared about or answered but can hit nothing,
// which is exact while the caller's own slots hold only letters.
constexpr uint32_t kOther = 1u << 26;
// On the first byte of a preference slot: the MUST MATCH mark.
constexpr uint32_t kMust = 1u << 27;

struct LetterTables {
  uint32_t any[256];    // a byte as it stands
  uint32_t first[256];  // the first byte of a preference slot
  LetterTables() {
    for (int b = 0; b < 256; ++b) {
      any[b] = b == ' ' ? 0 : IsLetter(b) ? 1u << (b - 'A') : kOther;
      // Above "Z" the byte is MUST MATCH and stands for the byte 128 lower;
      // below 128 that is no byte at all and hits nothing.
      first[b] = b <= 'Z' ? any[b] : kMust | (IsLetter(b - 128) ? 1u << (b - 128 - 'A') : kOther);
    }
  }
};

const LetterTables kLetters;

}  // namespace

CallerScores::CallerScores(std::string_view caller_preferences, std::string_view caller_answers,
                           const SlotLayout& layout)
    : layout_(layout),
      answer_width_(Width(layout.max_answers)),
      preference_width_(Width(layout.max_preferences)),
      answers_length_(static_cast<size_t>(std::max(0, layout.question_count)) * answer_width_),
      preferences_length_(static_cast<size_t>(std::max(0, layout.question_count)) * preference_width_) {
  const int n = std::max(0, layout.question_count);
  answered_.assign(n, ByteSet{});
  has_answer_.assign(n, false);
  answered_letters_.assign(n, 0);
  for (int q = 0; q < n; ++q) {
    for (size_t i = 0; i < answer_width_; ++i) {
      const unsigned char a = At(caller_answers, q * answer_width_ + i);
      if (a == ' ') continue;
      answered_[q][a] = true;
      has_answer_[q] = true;
      if (IsLetter(a)) {
        answered_letters_[q] |= 1u << (a - 'A');
      } else {
        letters_only_ = false;
      }
    }
    bool cares = false;
    for (size_t i = 0; i < preference_width_; ++i) cares |= At(caller_preferences, q * preference_width_ + i) != ' ';
    if (!cares) continue;
    Wanted w{q, false, {}, 0};
    for (size_t i = 0; i < preference_width_; ++i) {
      int p = At(caller_preferences, q * preference_width_ + i);
      if (i == 0 && p > 'Z') {
        w.must_match = true;
        p -= 128;  // may go below 0 on a damaged byte: then it accepts nothing
      }
      if (p < 0 || p == ' ') continue;
      w.accepted[p] = true;
      if (IsLetter(p)) {
        w.letters |= 1u << (p - 'A');
      } else {
        letters_only_ = false;
      }
    }
    wanted_.push_back(w);
    wanted_letters_.push_back({static_cast<uint32_t>(q * answer_width_), w.letters, w.must_match});
  }
}

std::optional<float> CallerScores::MatchToYou(std::string_view member_answers) const {
  std::string storage;
  const std::string_view answers = Padded(member_answers, answers_length_, storage);
  return MatchToYouFull(reinterpret_cast<const unsigned char*>(answers.data()));
}

std::optional<float> CallerScores::YouToThem(std::string_view member_preferences) const {
  std::string storage;
  const std::string_view preferences = Padded(member_preferences, preferences_length_, storage);
  return YouToThemFull(reinterpret_cast<const unsigned char*>(preferences.data()));
}

std::optional<std::pair<float, float>> CallerScores::Score(const unsigned char* record) const {
  const auto to_you = MatchToYouFull(record);
  if (!to_you) return std::nullopt;
  return std::pair{*to_you, YouToThemFull(record + answers_length_).value_or(-1.0f)};
}

namespace {

// The letter set of a slot of width W (W 0: width as given), without a
// branch: slots are scored for every member and their outcomes are random.
template <size_t W>
uint32_t SlotLetters(const uint32_t* first, const uint32_t* any, const unsigned char* p, size_t width) {
  if constexpr (W == 0) {
    uint32_t set = width > 0 ? first[p[0]] : 0;
    for (size_t i = 1; i < width; ++i) set |= any[p[i]];
    return set;
  } else {
    uint32_t set = first[p[0]];
    for (size_t i = 1; i < W; ++i) set |= any[p[i]];
    return set;
  }
}

// Calls f with the slot width as a constant for the usual widths.
template <typename F>
auto WithWidth(size_t width, F&& f) {
  switch (width) {
    case 1: return f(std::integral_constant<size_t, 1>{});
    case 2: return f(std::integral_constant<size_t, 2>{});
    case 3: return f(std::integral_constant<size_t, 3>{});
    case 4: return f(std::integral_constant<size_t, 4>{});
    case 5: return f(std::integral_constant<size_t, 5>{});
    default: return f(std::integral_constant<size_t, 0>{});
  }
}

}  // namespace

std::optional<float> CallerScores::MatchToYouFull(const unsigned char* answers) const {
  int hits = 0;
  if (letters_only_) {
    const uint32_t* any = kLetters.any;
    const size_t width = answer_width_;
    const bool excluded = WithWidth(width, [&](auto w) {
      bool out = false;
      for (const WantedLetters& x : wanted_letters_) {
        const uint32_t have = SlotLetters<w()>(any, any, answers + x.offset, width);
        const bool hit = (have & x.letters) != 0;
        hits += hit;
        out |= !hit & (have != 0) & x.must_match;
      }
      return out;
    });
    if (excluded) return std::nullopt;
  } else {
    for (const Wanted& w : wanted_) {
      const unsigned char* a = answers + w.question * answer_width_;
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
  }
  if (wanted_.empty() || hits == 0) return std::nullopt;
  return MatchPercentage(hits, static_cast<int>(wanted_.size()));
}

std::optional<float> CallerScores::YouToThemFull(const unsigned char* bytes) const {
  int hits = 0, counted = 0;
  const size_t questions = answered_.size();
  if (letters_only_ && preference_width_ > 0) {
    const uint32_t* any = kLetters.any;
    const uint32_t* first = kLetters.first;
    const size_t width = preference_width_;
    const bool excluded = WithWidth(width, [&](auto w) {
      bool out = false;
      for (size_t q = 0; q < questions; ++q) {
        const uint32_t wanted = SlotLetters<w()>(first, any, bytes + q * width, width);
        const uint32_t have = answered_letters_[q];
        const bool hit = (wanted & have) != 0;
        counted += wanted != 0;
        hits += hit;
        // An unanswered question is a miss; its MUST MATCH mark is not checked.
        out |= ((wanted & kMust) != 0) & (have != 0) & !hit;
      }
      return out;
    });
    if (excluded) return std::nullopt;
  } else {
    for (size_t q = 0; q < questions; ++q) {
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
  }
  if (counted == 0 || hits == 0) return std::nullopt;
  return MatchPercentage(hits, counted);
}
