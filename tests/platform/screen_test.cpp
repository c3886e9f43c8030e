#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ScreenTest, WritingColumn80WrapsToTheNextRow) {
  Screen s;
  s.Write(std::string(80, 'x'));
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.col(), 1);
  s.Write("y");
  EXPECT_EQ(s.RowText(2), "y");
}

TEST(ScreenTest, RowsOneToTwentyFourScrollAndRowTwentyFiveStays) {
  Screen s;
  s.GotoXY(25, 1);
  s.Write("status");
  s.GotoXY(1, 1);
  for (int i = 1; i <= 25; ++i) s.Write("line " + std::to_string(i) + "\r");
  // 25 line ends from row 1: two scrolls, so line 1 and 2 are gone.
  EXPECT_EQ(s.RowText(1), "line 3");
  EXPECT_EQ(s.RowText(23), "line 25");
  EXPECT_EQ(s.RowText(24), "");
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.RowText(25), "status");

  // A full row 24 scrolls as well.
  s.Write(std::string(80, 'z'));
  EXPECT_EQ(s.RowText(22), "line 25");
  EXPECT_EQ(s.RowText(23), std::string(80, 'z'));
  EXPECT_EQ(s.RowText(25), "status");
}

TEST(ScreenTest, RowTwentyFiveDropsTextPastColumn80) {
  Screen s;
  s.GotoXY(25, 75);
  s.Write("1234567890");
  EXPECT_EQ(s.RowText(25), std::string(74, ' ') + "123456");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 80);
  EXPECT_TRUE(s.past_end());
  EXPECT_EQ(s.RowText(24), "");
  s.Write("\r");  // a line end there does not scroll either
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.RowText(1), "");
}

TEST(ScreenTest, ControlBytes) {
  Screen s;
  s.Write("ab\r\ncd\a\a");
  EXPECT_EQ(s.Text(), "ab\ncd");  // CR LF is one line end: LF does nothing
  EXPECT_EQ(s.bells(), 2);
  s.Write("\b\bX");
  EXPECT_EQ(s.RowText(2), "Xd");
  s.GotoXY(2, 1);
  s.Write("\b");  // not before column 1
  EXPECT_EQ(s.col(), 1);
  s.Write("q\fhome");
  EXPECT_EQ(s.Text(), "home");
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 5);
}

TEST(ScreenTest, ColourAttributes) {
  struct Case {
    int fg, bg;
    unsigned char attr;
  };
  const Case cases[] = {
      {14, 0, 0x0E}, {3, 0, 0x03},  {15, 4, 0x4F},
      {17, 0, 0x81}, {31, 7, 0xFF}, {32, 0, 0xFF},  // out of range: unchanged
      {7, 8, 0xFF},
  };
  Screen s;
  for (const Case& c : cases) {
    s.SetColour(c.fg, c.bg);
    EXPECT_EQ(s.attr(), c.attr) << c.fg << " on " << c.bg;
  }
  s.SetColour(12, 1);
  s.Write("E");
  EXPECT_EQ(s.At(1, 1).ch, 'E');
  EXPECT_EQ(s.At(1, 1).attr, 0x1C);
  s.Clear();  // blanks in the current colour
  EXPECT_EQ(s.At(25, 80).attr, 0x1C);
}

}  // namespace
}  // namespace platform
