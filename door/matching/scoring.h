// Scoring one member against another: the judge's preferences against the
// judged member's answers, question by question.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The match run compares with the processor's widest vectors it knows
// (AVX-512, AVX2); tests turn these to run the narrower code as well: the
// baseline (SSE2) only, or no AVX-512.
void UseBaselineVectorsOnly(bool on);
bool BaselineVectorsOnly();
void UseAvx512(bool on);
bool Avx512Off();

// The caller's side of both directions, prepared once for a whole match
// run: the same results as ScoreDirection. A caller whose slots hold only
// letters (every well-formed record) is scored with letter sets, one bit a
// letter, so that each question costs a few table lookups; any other
// caller with byte tables.
class CallerScores {
 public:
  CallerScores(std::string_view caller_preferences, std::string_view caller_answers,
               const SlotLayout& layout);
  // ScoreDirection(caller_preferences, member_answers).
  std::optional<float> MatchToYou(std::string_view member_answers) const;
  // ScoreDirection(member_preferences, caller_answers).
  std::optional<float> YouToThem(std::string_view member_preferences) const;

  // Both directions on a whole answers-file record (answers field, then
  // preferences field, record_length() bytes, and kReadSlack bytes of any
  // value after them that may be read): nothing when the member is not
  // listed, else "Match to you" and "You to them" (-1 when excluded).
  std::optional<std::pair<float, float>> Score(const unsigned char* record) const;
  static constexpr size_t kReadSlack = 64;
  size_t record_length() const { return answers_length_ + preferences_length_; }
  size_t answers_length() const { return answers_length_; }

 private:
  using ByteSet = std::array<bool, 256>;
  struct Wanted {
    int question;  // from 0
    bool must_match;
    ByteSet accepted;  // bytes that make a hit (never the space)
    uint32_t letters;  // the same as letter bits
  };
  struct WantedLetters {
    uint32_t offset;  // of the slot in the answers field
    uint32_t letters;
    bool must_match;
  };
  // Scores on fields of full length.
  std::optional<float> MatchToYouFull(const unsigned char* answers) const;
  std::optional<float> YouToThemFull(const unsigned char* preferences) const;

  SlotLayout layout_;
  size_t answer_width_, preference_width_;
  size_t answers_length_, preferences_length_;
  std::vector<Wanted> wanted_;                 // the caller's cared-about questions
  std::vector<WantedLetters> wanted_letters_;  // the same as letter sets
  std::vector<ByteSet> answered_;              // per question: the caller's answer bytes
  std::vector<bool> has_answer_;
  std::vector<uint32_t> answered_letters_;  // the same as letter bits
  bool letters_only_ = true;                // the caller's slots hold only letters

  // Byte planes compared 16 or 32 bytes at a time (see scoring.cpp), when the
  // caller's slots hold only letters and the fields are of usual sizes.
  struct Planes {
    size_t length = 0, padded = 0, width = 0;
    std::vector<unsigned char> letters;  // per plane, the letter each byte hits
    std::vector<unsigned char> keep;     // bits of each byte compared
    std::vector<unsigned char> first;    // 0xFF on a slot's first byte
    std::vector<uint64_t> counts;        // bit per slot start: a hit counts
    std::vector<uint64_t> checks;        // bit per slot start: a MUST MATCH applies
    int planes = 0;
    // The bit masks read in windows of per_window whole slots (at most 57
    // bits, so that a window starts within a byte of any bit): the same
    // counts and checks, one word a window, and a slot's bits below and at
    // its top.
    size_t per_window = 0, windows = 0;
    uint64_t low = 0, top = 0;
    std::vector<uint64_t> window_counts, window_checks;
    // The compare of one field, chosen for the plane count and processor.
    using Masks = void (*)(const unsigned char* bytes, const unsigned char* letters, size_t padded,
                           int planes, const unsigned char* keep, const unsigned char* first,
                           uint64_t* hit, uint64_t* set, uint64_t* must, bool with_set);
    Masks masks = nullptr;
  };
  bool vector_ = false;
  bool wide_ = false;         // AVX2 and POPCNT, compiled in functions of their own
  bool to_you_must_ = false;  // the caller marked some MUST MATCH
  Planes to_you_, to_them_;
  // MatchPercentage(hits, counted) at PercentAt(hits, counted), for
  // questionnaires of up to kPercentTable questions (about 64 KiB at most).
  static constexpr size_t kPercentTable = 180;
  std::vector<float> percent_;
  static size_t PercentAt(size_t hits, size_t counted) {
    return counted * (counted + 1) / 2 + hits;
  }
  float Percent(int hits, int counted) const {
    return percent_.empty()
               ? MatchPercentage(hits, counted)
               : percent_[PercentAt(static_cast<size_t>(hits), static_cast<size_t>(counted))];
  }
  void PreparePlanes();
  template <bool kWide>
  std::optional<float> MatchToYouVector(const unsigned char* answers) const;
  template <bool kWide>
  std::optional<float> YouToThemVector(const unsigned char* preferences) const;
  template <bool kWide>
  std::optional<std::pair<float, float>> ScoreVector(const unsigned char* record) const;
  std::optional<std::pair<float, float>> ScoreWide(const unsigned char* record) const;
  std::optional<float> MatchToYouWide(const unsigned char* answers) const;
  std::optional<float> YouToThemWide(const unsigned char* preferences) const;
};
