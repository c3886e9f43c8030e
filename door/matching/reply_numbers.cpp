/*
 * Turns typed replies into numbers the prompts can range-check without special cases.
 * ThresholdValue and ListNumber both read through ReplyNumber and turn what they cannot use into
 * values outside the accepted range.
 */
#include "door/matching/reply_numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ReplyNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  // Counted on both sides of the point, so ".5" and "5." are numbers but "." and "-" are not.
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  size_t end = i;
  bool negative_exponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t k = i + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative_exponent = text[k++] == '-';
    // Without a digit here the "e" is left out: "5e" and "5e+" read as 5.
    if (k < text.size() && IsDigit(text[k])) {
      while (k < text.size() && IsDigit(text[k])) ++k;
      end = k;
    }
  }
  // from_chars does not take a leading "+" and is independent of the locale.
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, value);
  if (ec == std::errc::result_out_of_range) {
    value = negative_exponent ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc() || ptr != text.data() + end) {
    return 0;
  }
  return negative ? -value : value;
}

double ThresholdValue(std::string_view trimmed_reply) {
  if (trimmed_reply.empty()) return 1;
  // 999 fails the prompt's check, so even "50.000" is asked again.
  if (trimmed_reply.size() >= 6) return 999;
  return ReplyNumber(trimmed_reply);
}

long ListNumber(std::string_view reply, long limit) {
  const double v = ReplyNumber(reply);
  if (std::isnan(v)) return 0;
  // The bounds come before the cast to long, which is undefined for a double beyond its range,
  // such as 1e99.
  if (v < -1) return -1;
  if (v > static_cast<double>(limit) + 1) return limit + 1;
  // Halves to the even neighbour, whatever the floating-point rounding mode.
  const double lower = std::floor(v);
  const double frac = v - lower;
  long n = static_cast<long>(lower);
  // 2.5 stays 2 and 3.5 becomes 4. For -0.5, n is -1 and n % 2 is -1, hence the test against 0.
  if (frac > 0.5 || (frac == 0.5 && (n % 2 != 0))) ++n;
  return n;
}
