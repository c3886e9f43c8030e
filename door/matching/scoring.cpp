#include "door/matching/scoring.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#endif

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
      preferences_length_(static_cast<size_t>(std::max(0, layout.question_count)) *
                          preference_width_) {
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
    for (size_t i = 0; i < preference_width_; ++i)
      cares |= At(caller_preferences, q * preference_width_ + i) != ' ';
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
  PreparePlanes();
}

std::optional<float> CallerScores::MatchToYou(std::string_view member_answers) const {
  std::string storage(member_answers.substr(0, answers_length_));
  storage.resize(answers_length_, ' ');
  storage.resize(answers_length_ + kReadSlack, ' ');
  const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());
  if (!vector_) return MatchToYouFull(bytes);
  return wide_ ? MatchToYouWide(bytes) : MatchToYouVector<false>(bytes);
}

std::optional<float> CallerScores::YouToThem(std::string_view member_preferences) const {
  std::string storage(member_preferences.substr(0, preferences_length_));
  storage.resize(preferences_length_, ' ');
  storage.resize(preferences_length_ + kReadSlack, ' ');
  const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());
  if (!vector_) return YouToThemFull(bytes);
  return wide_ ? YouToThemWide(bytes) : YouToThemVector<false>(bytes);
}

std::optional<std::pair<float, float>> CallerScores::Score(const unsigned char* record) const {
  if (vector_) return wide_ ? ScoreWide(record) : ScoreVector<false>(record);
  const auto to_you = MatchToYouFull(record);
  if (!to_you) return std::nullopt;
  return std::pair{*to_you, YouToThemFull(record + answers_length_).value_or(-1.0f)};
}

// Byte planes. A field's bytes are compared 16 or 32 at a time with what makes a
// hit at each byte (one plane per letter a slot can hit, a letter repeated
// where a slot has fewer), and with the space; the outcomes become bit
// masks, one bit a byte, and a slot's bits are gathered at its first bit.
// Then a question is a popcount's bit: exact for a caller whose slots hold
// only letters, as the letter sets are.
namespace {

bool baseline_only = false;
bool avx512_off = false;

}  // namespace

void UseBaselineVectorsOnly(bool on) { baseline_only = on; }
bool BaselineVectorsOnly() { return baseline_only; }
void UseAvx512(bool on) { avx512_off = !on; }
bool Avx512Off() { return avx512_off; }

namespace {

constexpr size_t kMaxVectorField = 4096;
constexpr size_t kWords = kMaxVectorField / 64 + 2;

// Window k of a bit mask: the bits of slots k * per_window on, at bit 0.
inline uint64_t WindowOf(const uint64_t* bits, size_t k, size_t per_window, size_t width) {
  const size_t at = k * per_window * width;
  uint64_t v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(bits) + at / 8, sizeof v);
  return v >> (at % 8);
}

// A bit at each slot's first bit where any of the slot's bits is set: the
// low bits of a slot added to all ones carry into its top bit when any of
// them is set, and never past it.
inline uint64_t AnyInSlot(uint64_t v, uint64_t low, uint64_t top, size_t width) {
  return ((((v & low) + low) | v) & top) >> (width - 1);
}

// Calls f with n as a constant of type T: 1 to 5 (the usual plane counts
// and slot widths) have code unrolled for them, 0 stands for any other n.
template <typename T, typename F>
auto WithUpToFive(T n, F&& f) {
  switch (n) {
    case 1:
      return f(std::integral_constant<T, 1>{});
    case 2:
      return f(std::integral_constant<T, 2>{});
    case 3:
      return f(std::integral_constant<T, 3>{});
    case 4:
      return f(std::integral_constant<T, 4>{});
    case 5:
      return f(std::integral_constant<T, 5>{});
    default:
      return f(std::integral_constant<T, 0>{});
  }
}

}  // namespace

#if defined(__SSE2__)
namespace {

// hit: a byte equal to its letter in some plane (after keep); set (with
// kMust or with_set): a byte that is not a space; with kMust, must: a
// first byte above "Z". P planes, or any number when P is 0.
template <bool kMust, int P>
void MasksOf(const unsigned char* bytes, const unsigned char* letters, size_t padded, int planes,
             const unsigned char* keep, const unsigned char* first, uint64_t* hit, uint64_t* set,
             uint64_t* must, bool with_set) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i above_z = _mm_set1_epi8(static_cast<char>('Z' ^ 0x80));
  const size_t words = padded / 64 + 2;
  for (size_t i = 0; i < words; ++i) hit[i] = set[i] = must[i] = 0;
  const int n = P > 0 ? P : planes;
  for (size_t o = 0; o < padded; o += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + o));
    const __m128i k =
        kMust ? _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + o))) : v;
    __m128i e = _mm_cmpeq_epi8(k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + o)));
    for (int p = 1; p < n; ++p) {
      const __m128i letter =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + p * padded + o));
      e = _mm_or_si128(e, _mm_cmpeq_epi8(k, letter));
    }
    const unsigned shift = static_cast<unsigned>(o % 64);
    hit[o / 64] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(e))} << shift;
    if (kMust || with_set) {
      set[o / 64] |= uint64_t{static_cast<uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)))}
                     << shift;
    }
    if (kMust) {
      const __m128i m = _mm_and_si128(_mm_cmpgt_epi8(_mm_xor_si128(v, flip), above_z),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + o)));
      must[o / 64] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(m))} << shift;
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) inline __m256i Load32(const unsigned char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The same 32 bytes at a time, where the processor has AVX2.
template <bool kMust, int P>
__attribute__((target("avx2"))) void MasksOf32(const unsigned char* bytes,
                                               const unsigned char* letters, size_t padded,
                                               int planes, const unsigned char* keep,
                                               const unsigned char* first, uint64_t* hit,
                                               uint64_t* set, uint64_t* must, bool with_set) {
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i above_z = _mm256_set1_epi8(static_cast<char>('Z' ^ 0x80));
  const size_t words = padded / 64 + 2;
  for (size_t i = 0; i < words; ++i) hit[i] = set[i] = must[i] = 0;
  const int n = P > 0 ? P : planes;
  for (size_t o = 0; o < padded; o += 32) {
    const __m256i v = Load32(bytes + o);
    const __m256i k = kMust ? _mm256_and_si256(v, Load32(keep + o)) : v;
    __m256i e = _mm256_cmpeq_epi8(k, Load32(letters + o));
    for (int p = 1; p < n; ++p)
      e = _mm256_or_si256(e, _mm256_cmpeq_epi8(k, Load32(letters + p * padded + o)));
    const unsigned shift = static_cast<unsigned>(o % 64);
    hit[o / 64] |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(e))} << shift;
    if (kMust || with_set) {
      set[o / 64] |=
          uint64_t{static_cast<uint32_t>(~_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, space)))}
          << shift;
    }
    if (kMust) {
      const __m256i m = _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_xor_si256(v, flip), above_z),
                                         Load32(first + o));
      must[o / 64] |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(m))} << shift;
    }
  }
}

// The same 64 bytes at a time, the outcomes straight into bit masks, where
// the processor has AVX-512 (byte and word instructions).
template <bool kMust, int P>
__attribute__((target("avx512f,avx512bw"))) void MasksOf64(
    const unsigned char* bytes, const unsigned char* letters, size_t padded, int planes,
    const unsigned char* keep, const unsigned char* first, uint64_t* hit, uint64_t* set,
    uint64_t* must, bool with_set) {
  const __m512i space = _mm512_set1_epi8(' ');
  const __m512i z = _mm512_set1_epi8('Z');
  const int n = P > 0 ? P : planes;
  for (size_t o = 0; o < padded; o += 64) {
    const __m512i v = _mm512_loadu_si512(bytes + o);
    const __m512i k = kMust ? _mm512_and_si512(v, _mm512_loadu_si512(keep + o)) : v;
    __mmask64 e = _mm512_cmpeq_epi8_mask(k, _mm512_loadu_si512(letters + o));
    for (int p = 1; p < n; ++p)
      e |= _mm512_cmpeq_epi8_mask(k, _mm512_loadu_si512(letters + p * padded + o));
    hit[o / 64] = e;
    if (kMust || with_set) set[o / 64] = _mm512_cmpneq_epi8_mask(v, space);
    if (kMust) {
      const __m512i f = _mm512_loadu_si512(first + o);
      must[o / 64] = _mm512_cmpgt_epu8_mask(v, z) & _mm512_test_epi8_mask(f, f);
    }
  }
  // The two words after the field, which the windows read into.
  for (size_t i = padded / 64; i < padded / 64 + 2; ++i) hit[i] = set[i] = must[i] = 0;
}

bool HasWide() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#endif

// The compare for a field of the given plane count: AVX-512 or AVX2 where
// the processor has it and it is not turned off, else SSE2.
using MasksFn = void (*)(const unsigned char*, const unsigned char*, size_t, int,
                         const unsigned char*, const unsigned char*, uint64_t*, uint64_t*,
                         uint64_t*, bool);

template <bool kMust>
MasksFn MasksFor(int planes, bool wide, bool avx512) {
  MasksFn out = nullptr;
#if defined(__x86_64__) && defined(__GNUC__)
  if (avx512) {
    WithUpToFive(planes, [&](auto p) { out = MasksOf64<kMust, decltype(p)::value>; });
    return out;
  }
  if (wide) {
    WithUpToFive(planes, [&](auto p) { out = MasksOf32<kMust, decltype(p)::value>; });
    return out;
  }
#else
  (void)wide;
  (void)avx512;
#endif
  WithUpToFive(planes, [&](auto p) { out = MasksOf<kMust, decltype(p)::value>; });
  return out;
}

// Bits set in x, without the library call std::popcount becomes where the
// machine's baseline has no popcount instruction.
int Bits(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

}  // namespace
#endif

void CallerScores::PreparePlanes() {
#if defined(__SSE2__)
  const size_t questions = answered_.size();
  const size_t aw = answer_width_, pw = preference_width_;
  if (!letters_only_ || aw == 0 || pw == 0 || aw > 16 || pw > 16 ||
      answers_length_ > kMaxVectorField || preferences_length_ > kMaxVectorField) {
    return;
  }
  bool avx512 = false;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = HasWide(), widest = wide && HasAvx512();
  wide_ = wide && !BaselineVectorsOnly();
  avx512 = widest && wide_ && !Avx512Off();
#endif
  // Whole steps of the widest compare that goes through them.
  const size_t step = avx512 ? 64 : 32;
  auto setup = [step](Planes& p, size_t length, size_t width, int planes) {
    p.length = length;
    p.width = width;
    p.padded = (length + step - 1) / step * step;
    p.planes = std::max(1, planes);
    p.letters.assign(p.padded * p.planes, 0);
    p.keep.assign(p.padded, 0xFF);
    p.first.assign(p.padded, 0);
    const size_t words = p.padded / 64 + 2;
    p.counts.assign(words, 0);
    p.checks.assign(words, 0);
  };
  auto letters_of = [](uint32_t set) {
    std::vector<unsigned char> out;
    for (int b = 0; b < 26; ++b)
      if (set & (1u << b)) out.push_back(static_cast<unsigned char>('A' + b));
    return out;
  };
  auto bit = [](std::vector<uint64_t>& mask, size_t at) {
    mask[at / 64] |= uint64_t{1} << (at % 64);
  };

  // Match to you: the member's answers against the letters the caller
  // accepts. A hit counts on a cared-about question with some letter.
  int most = 1;
  for (const WantedLetters& w : wanted_letters_) most = std::max(most, std::popcount(w.letters));
  setup(to_you_, answers_length_, aw, most);
  for (const WantedLetters& w : wanted_letters_) {
    const std::vector<unsigned char> l = letters_of(w.letters);
    if (l.empty()) {
      // Nothing can hit; a MUST MATCH still excludes the member who answered.
      if (w.must_match) bit(to_you_.checks, w.offset);
      continue;
    }
    for (int plane = 0; plane < to_you_.planes; ++plane) {
      for (size_t i = 0; i < aw; ++i)
        to_you_.letters[plane * to_you_.padded + w.offset + i] = l[plane % l.size()];
    }
    bit(to_you_.counts, w.offset);
    if (w.must_match) bit(to_you_.checks, w.offset);
  }
  for (uint64_t c : to_you_.checks) to_you_must_ |= c != 0;

  // You to them: the member's preferences against the caller's answer
  // letters, the MUST MATCH bit taken off a slot's first byte (a byte from
  // "[" to 127 keeps a value that is no letter, and so hits nothing).
  most = 1;
  for (uint32_t set : answered_letters_) most = std::max(most, std::popcount(set));
  setup(to_them_, preferences_length_, pw, most);
  for (size_t q = 0; q < questions; ++q) {
    const size_t at = q * pw;
    to_them_.keep[at] = 0x7F;
    to_them_.first[at] = 0xFF;
    // checks: every slot start (a slot cared about counts, whether or not
    // the caller answered); counts: where the caller answered.
    bit(to_them_.checks, at);
    const std::vector<unsigned char> l = letters_of(answered_letters_[q]);
    if (l.empty()) continue;
    bit(to_them_.counts, at);
    for (int plane = 0; plane < to_them_.planes; ++plane) {
      for (size_t i = 0; i < pw; ++i)
        to_them_.letters[plane * to_them_.padded + at + i] = l[plane % l.size()];
    }
  }
  auto windows = [&](Planes& p) {
    const size_t w = p.width;
    p.per_window = 57 / w;
    p.windows = (questions + p.per_window - 1) / p.per_window;
    p.low = p.top = 0;
    for (size_t f = 0; f < p.per_window; ++f) {
      for (size_t i = 0; i + 1 < w; ++i) p.low |= uint64_t{1} << (f * w + i);
      p.top |= uint64_t{1} << (f * w + w - 1);
    }
    p.window_counts.assign(p.windows, 0);
    p.window_checks.assign(p.windows, 0);
    auto has = [](const std::vector<uint64_t>& mask, size_t at) {
      return (mask[at / 64] >> (at % 64)) & 1;
    };
    for (size_t q = 0; q < questions; ++q) {
      const uint64_t b = uint64_t{1} << ((q % p.per_window) * w);
      if (has(p.counts, q * w)) p.window_counts[q / p.per_window] |= b;
      if (has(p.checks, q * w)) p.window_checks[q / p.per_window] |= b;
    }
  };
  windows(to_you_);
  windows(to_them_);
  // Every percentage of up to kPercentTable questions, looked up instead
  // of two divisions a direction.
  if (questions <= kPercentTable) percent_.assign(PercentAt(0, questions + 1), 0);
  for (size_t counted = 1; counted <= questions && !percent_.empty(); ++counted) {
    for (size_t hits = 0; hits <= counted; ++hits)
      percent_[PercentAt(hits, counted)] =
          MatchPercentage(static_cast<int>(hits), static_cast<int>(counted));
  }
  to_you_.masks = MasksFor<false>(to_you_.planes, wide_, avx512);
  to_them_.masks = MasksFor<true>(to_them_.planes, wide_, avx512);
  vector_ = true;
#endif
}

#if defined(__SSE2__)
namespace {

// Bits set in x: the instruction in the wide functions, which are compiled
// for processors that have it.
template <bool kWide>
__attribute__((always_inline)) inline int CountOf(uint64_t x) {
  if constexpr (kWide) {
    return __builtin_popcountll(x);
  } else {
    return Bits(x);
  }
}

}  // namespace
#endif

template <bool kWide>
__attribute__((always_inline)) inline std::optional<float> CallerScores::MatchToYouVector(
    const unsigned char* answers) const {
#if defined(__SSE2__)
  const Planes& p = to_you_;
  uint64_t hit[kWords], set[kWords], must[kWords];
  p.masks(answers, p.letters.data(), p.padded, p.planes, p.keep.data(), p.first.data(), hit, set,
          must, to_you_must_);
  int hits = 0;
  uint64_t excluded = 0;
  for (size_t k = 0; k < p.windows; ++k) {
    const uint64_t h = AnyInSlot(WindowOf(hit, k, p.per_window, p.width), p.low, p.top, p.width) &
                       p.window_counts[k];
    hits += CountOf<kWide>(h);
    // Whether a question was answered matters only to a MUST MATCH.
    if (to_you_must_) {
      excluded |= p.window_checks[k] &
                  AnyInSlot(WindowOf(set, k, p.per_window, p.width), p.low, p.top, p.width) & ~h;
    }
  }
  if (excluded || wanted_.empty() || hits == 0) return std::nullopt;
  return Percent(hits, static_cast<int>(wanted_.size()));
#else
  return MatchToYouFull(answers);
#endif
}

template <bool kWide>
__attribute__((always_inline)) inline std::optional<float> CallerScores::YouToThemVector(
    const unsigned char* preferences) const {
#if defined(__SSE2__)
  const Planes& p = to_them_;
  uint64_t hit[kWords], set[kWords], must[kWords];
  p.masks(preferences, p.letters.data(), p.padded, p.planes, p.keep.data(), p.first.data(), hit,
          set, must, true);
  int hits = 0, counted = 0;
  uint64_t excluded = 0;
  for (size_t k = 0; k < p.windows; ++k) {
    const uint64_t h = AnyInSlot(WindowOf(hit, k, p.per_window, p.width), p.low, p.top, p.width) &
                       p.window_counts[k];
    hits += CountOf<kWide>(h);
    counted +=
        CountOf<kWide>(AnyInSlot(WindowOf(set, k, p.per_window, p.width), p.low, p.top, p.width) &
                       p.window_checks[k]);
    // An unanswered question is a miss; its MUST MATCH mark is not checked.
    excluded |= WindowOf(must, k, p.per_window, p.width) & p.window_counts[k] & ~h;
  }
  if (excluded || counted == 0 || hits == 0) return std::nullopt;
  return Percent(hits, counted);
#else
  return YouToThemFull(preferences);
#endif
}

template <bool kWide>
__attribute__((always_inline)) inline std::optional<std::pair<float, float>>
CallerScores::ScoreVector(const unsigned char* record) const {
  const auto to_you = MatchToYouVector<kWide>(record);
  if (!to_you) return std::nullopt;
  return std::pair{*to_you, YouToThemVector<kWide>(record + answers_length_).value_or(-1.0f)};
}

// The wide functions: only called where the processor has AVX2 and POPCNT.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define QP_WIDE __attribute__((target("avx2,popcnt")))
#else
#define QP_WIDE
#endif

QP_WIDE std::optional<std::pair<float, float>> CallerScores::ScoreWide(
    const unsigned char* record) const {
  return ScoreVector<true>(record);
}

QP_WIDE std::optional<float> CallerScores::MatchToYouWide(const unsigned char* answers) const {
  return MatchToYouVector<true>(answers);
}

QP_WIDE std::optional<float> CallerScores::YouToThemWide(const unsigned char* preferences) const {
  return YouToThemVector<true>(preferences);
}

#undef QP_WIDE

namespace {

// The letter set of a slot of width W (W 0: width as given), without a
// branch: slots are scored for every member and their outcomes are random.
template <size_t W>
uint32_t SlotLetters(const uint32_t* first, const uint32_t* any, const unsigned char* p,
                     size_t width) {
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

}  // namespace

std::optional<float> CallerScores::MatchToYouFull(const unsigned char* answers) const {
  int hits = 0;
  if (letters_only_) {
    const uint32_t* any = kLetters.any;
    const size_t width = answer_width_;
    const bool excluded = WithUpToFive(width, [&](auto w) {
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
    const bool excluded = WithUpToFive(width, [&](auto w) {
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
