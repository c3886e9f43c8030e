/*
 * Applies bytes to the cell grid and cursor, so wrapping and scrolling are settled here. Write
 * feeds Put byte by byte, and Put works from the cursor and attribute that GotoXY and SetColour
 * leave. RowText and Text read the grid back.
 */
#include "platform/screen.h"

#include <algorithm>

namespace platform {

void Screen::Clear() {
  for (auto& row : cells_) row.fill(Cell{' ', attr_});
  row_ = col_ = 1;
  past_end_ = false;
  ++generation_;
}

void Screen::NewLine() {
  col_ = 1;
  past_end_ = false;
  if (row_ < kScrollRows)
    ++row_;
  else if (row_ == kScrollRows)
    ScrollUp();
  // Row 25 never scrolls: a line end there only returns to column 1.
}

void Screen::ScrollUp() {
  std::copy(cells_.begin() + 1, cells_.begin() + kScrollRows, cells_.begin());
  // The mask drops blink: attribute 0x9E fills the new row as 0x1E.
  cells_[kScrollRows - 1].fill(Cell{' ', static_cast<unsigned char>(attr_ & 0x7F)});
}

void Screen::Put(unsigned char c) {
  ++generation_;
  switch (c) {
    case '\r':
      NewLine();
      return;
    case '\n':
      return;
    case '\f':
      Clear();
      return;
    case '\a':
      ++bells_;
      return;
    case '\b':
      // The cursor still stands on column 80, so this backspace only lets the next byte overwrite
      // that cell.
      if (past_end_)
        past_end_ = false;
      else if (col_ > 1)
        --col_;
      return;
    default:
      break;
  }
  if (past_end_) return;
  cells_[row_ - 1][col_ - 1] = Cell{c, attr_};
  // Wrapping is immediate: filling column 80 of row 24 scrolls before another byte arrives.
  if (col_ < kCols)
    ++col_;
  else if (row_ <= kScrollRows)
    NewLine();
  else
    past_end_ = true;
}

void Screen::Write(std::string_view text) {
  for (char c : text) Put(static_cast<unsigned char>(c));
}

void Screen::GotoXY(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  past_end_ = false;
  ++generation_;
}

void Screen::SetColour(int fg, int bg) {
  if (fg < 0 || fg > 31 || bg < 0 || bg > 7) return;
  // For example, fg 20 on bg 1 gives 0x80 | 0x10 | 0x04 = 0x94.
  attr_ = static_cast<unsigned char>((fg >= 16 ? 0x80 : 0) | bg << 4 | (fg & 0x0F));
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text += static_cast<char>(cell.ch);
  // On a blank row npos + 1 wraps to 0, erasing everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Screen::Text() const {
  std::string text;
  int last = kScrollRows;
  while (last > 0 && RowText(last).empty()) --last;
  for (int r = 1; r <= last; ++r) {
    if (r > 1) text += '\n';
    text += RowText(r);
  }
  return text;
}

}  // namespace platform
