/*
 * Pins the brief line byte for byte: number right-aligned in five columns, name padded or cut to
 * 30, percentages without leading or trailing zeros.
 */
#include "door/matching/brief_line.h"

#include <gtest/gtest.h>

namespace {

TEST(BriefLine, PiecesByteForByte) {
  EXPECT_EQ(BriefLine(1, "Jane Doe", 100, 33.33f),
            "    1. Jane Doe                       Match to you: 100    You to them: 33.33");
  // -1 leaves out the whole "You to them" part.
  EXPECT_EQ(BriefLine(12, "Jane Doe", 16.67f, -1),
            "   12. Jane Doe                       Match to you: 16.67");
  EXPECT_EQ(BriefLine(12345, std::string(35, 'x'), 0.5f, 100),
            "12345. " + std::string(30, 'x') + " Match to you: .5     You to them: 100");
}

}  // namespace
