/*
 * Checks with exact values how a typed reply becomes a number. Threshold replies keep their
 * fraction, while list replies become whole numbers held to at most one step outside the list.
 */
#include "door/matching/reply_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reading stops at the first character that does not fit, so 50% gives 50 and an unfinished
// exponent as in 1e is dropped. Only the empty reply gives 1; text without a leading number gives
// 0.
TEST(ThresholdValue, ReadingRules) {
  struct Case {
    const char* reply;
    double value;
  };
  const Case cases[] = {
      {"", 1},         {"50", 50},       {"50%", 50},      {"33.5", 33.5},   {"abc", 0}, {"x50", 0},
      {"100000", 999}, {"1000000", 999}, {"12345", 12345}, {"1e9", 1e9},     {"-0", 0},  {"+5", 5},
      {"-5", -5},      {".5", 0.5},      {"5.", 5},        {"-", 0},         {".", 0},   {"e5", 0},
      {"1e", 1},       {"1e+", 1},       {"2E2", 200},     {"1e-99", 1e-99}, {"nan", 0}, {"inf", 0},
      {"0x10", 0},     {"5 0", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(ThresholdValue(c.reply), c.value) << '"' << c.reply << '"';
  EXPECT_EQ(ThresholdValue("9e999"), HUGE_VAL);
  EXPECT_EQ(ThresholdValue("-9e99"), -9e99);
}

// Halves go to the even neighbour: 1.5 and 2.5 both give 2. With a limit of 100, anything larger
// after rounding becomes 101 and anything negative -1.
TEST(ListNumber, RoundsAndStaysInRange) {
  struct Case {
    const char* reply;
    long number;
  };
  const Case cases[] = {
      {"5", 5},
      {"1.5", 2},
      {"2.5", 2},
      {"0.5", 0},
      {"0.6", 1},
      {"-0", 0},
      {"-0.4", 0},
      {"-0.5", 0},
      {"-3", -1},
      {"abc", 0},
      {"12abc", 12},
      {"1e9", 101},
      {"99999999999999999999999", 101},
      {"1e400", 101},
      {"-1e400", -1},
      {"1e-400", 0},
      {"100", 100},
      {"100.4", 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListNumber(c.reply, 100), c.number) << '"' << c.reply << '"';
}

}  // namespace
