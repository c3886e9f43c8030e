// Numbers typed at the matchmaking prompts. Every reply gives an answer:
// no exception, no overflow, whatever the caller types.
#pragma once

#include <string_view>

// The number at the start of the text as a real: optional sign, digits with
// an optional decimal point, an optional exponent ("1e9"). Text that does
// not start with a number gives 0; overflow gives an infinity of the sign.
double ReplyNumber(std::string_view text);

// The threshold prompt's reading of a reply (already trimmed): empty is 1,
// six characters or more is 999, otherwise its leading number.
double ThresholdValue(std::string_view trimmed_reply);

// The matchmaker prompt's reading of a list number: the reply's leading
// number rounded to an integer (halves to even). Values beyond the range of
// any list come out as -1 or as limit + 1 so that they stay out of range.
long ListNumber(std::string_view reply, long limit);
