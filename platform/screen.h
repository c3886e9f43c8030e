// The PC text screen as plain data: 80 x 25 cells of a byte and a colour
// attribute, a cursor, rows 1-24 scrolling, row 25 written only by
// positioning. It does no I/O; the console mirrors it onto a terminal.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;  // PC attribute: blink<<7 | bg<<4 | fg
};

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;
  static constexpr int kScrollRows = 24;

  Screen() { Clear(); }

  // Blanks the screen with the current attribute and homes the cursor.
  void Clear();
  // Writes one byte at the cursor with the console's meanings of CR (start
  // of the next line), LF (ignored: the door removes them before they get
  // here), FF (clear and home), BEL (counted) and BS (one column left).
  void Put(unsigned char c);
  void Write(std::string_view text);
  // 1-based row and column.
  void GotoXY(int row, int col);
  int row() const { return row_; }
  int col() const { return col_; }
  // Row 25 has been written up to column 80; text is dropped until the
  // cursor is moved.
  bool past_end() const { return past_end_; }
  // PC colours: fg 0-31 (16+ blinks), bg 0-7.
  void SetColour(int fg, int bg);
  unsigned char attr() const { return attr_; }
  void SetAttr(unsigned char a) { attr_ = a; }

  const Cell& At(int row, int col) const { return cells_[row - 1][col - 1]; }
  // Row text with trailing spaces removed.
  std::string RowText(int row) const;
  // Rows 1-24 joined by newlines, trailing blank rows dropped; for tests.
  std::string Text() const;
  int bells() const { return bells_; }
  // Counts of changes, so a renderer can tell whether to redraw.
  unsigned long generation() const { return generation_; }

 private:
  void NewLine();
  void ScrollUp();

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int row_ = 1, col_ = 1;
  // Row 25 is full: the cursor stays at column 80 and further text is dropped.
  bool past_end_ = false;
  unsigned char attr_ = 0x07;
  int bells_ = 0;
  unsigned long generation_ = 0;
};

}  // namespace platform
