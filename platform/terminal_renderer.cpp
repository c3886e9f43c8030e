/*
 * Turns screen updates into ANSI sequences appended to out_, sending a move or a colour where the
 * terminal's state differs from the wanted one. row_, col_, attr_ and past_end_ mirror that state,
 * so code that adds output must keep them in step. Position 0 and colour -1 stand for unknown and
 * make the next GoTo or SetAttr send its sequence. Enter prepares the scrolling region that
 * LineEnd relies on, and Leave forgets the state again.
 */
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/renderers.h"

namespace platform {

namespace {

// ANSI colour digit of each PC colour 0-7.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Starts with a reset, so bold or blink from the previous colour cannot linger. 0x1E has the
// bright bit, foreground 6 and background 1, which gives ESC[0;1;33;44m.
std::string SgrFor(unsigned char attr) {
  std::string s = "\x1b[0;";
  if (attr & 0x08) s += "1;";
  if (attr & 0x80) s += "5;";
  s += '3';
  s += kAnsiDigit[attr & 7];
  s += ";4";
  s += kAnsiDigit[attr >> 4 & 7];
  s += 'm';
  return s;
}

bool IsBlank(const Screen& screen) {
  const Cell first = screen.At(1, 1);
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c)
      if (screen.At(r, c).ch != ' ' || screen.At(r, c).attr != first.attr) return false;
  return true;
}

}  // namespace

std::string GlyphBytes(unsigned char c, bool utf8) {
  if (utf8) return Cp437ToUtf8(c);
  if (c == 0) return " ";
  if (c < 32 || c == 127) return "?";
  return std::string(1, static_cast<char>(c));
}

// The first variable that is set and not empty decides, in the order in which the C library ranks
// them; a later one is not consulted even if it names UTF-8.
bool LocaleIsUtf8() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    value = std::getenv(name);
    if (value && *value) break;
  }
  if (!value) return false;
  std::string v;
  for (const char* p = value; *p; ++p)
    v += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  return v.find("UTF-8") != std::string::npos || v.find("UTF8") != std::string::npos;
}

void TerminalRenderer::GoTo(int row, int col) {
  if (row == row_ && col == col_ && !past_end_) return;
  out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  row_ = row;
  col_ = col;
  past_end_ = false;
}

void TerminalRenderer::SetAttr(unsigned char attr) {
  if (attr == attr_) return;
  out_ += SgrFor(attr);
  attr_ = attr;
}

void TerminalRenderer::LineEnd(unsigned char attr) {
  col_ = 1;
  past_end_ = false;
  // Row 25 lies outside the scrolling region, so the cursor goes back to its left margin and stays
  // on the row.
  if (row_ > Screen::kScrollRows) {
    out_ += '\r';
    return;
  }
  // A line feed on row 24 scrolls the region; the new row takes the colour.
  if (row_ == Screen::kScrollRows) SetAttr(attr);
  out_ += "\r\n";
  if (row_ < Screen::kScrollRows) ++row_;
}

void TerminalRenderer::ClearAll(unsigned char attr) {
  SetAttr(attr);
  out_ += "\x1b[2J\x1b[H";
  row_ = col_ = 1;
  past_end_ = false;
}

void TerminalRenderer::Text(const Screen& after, std::string_view text, unsigned char attr, int row,
                            int col) {
  if (row != row_ || col != col_) GoTo(row, col);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\r':
        LineEnd(attr);
        continue;
      case '\n':
        continue;
      case '\f':
        ClearAll(attr);
        continue;
      case '\a':
        out_ += '\a';
        continue;
      case '\b':
        // The cursor still stands on the last column here, so the flag is dropped and no byte is
        // sent.
        if (past_end_) {
          past_end_ = false;
        } else if (col_ > 1) {
          --col_;
          out_ += '\b';
        }
        continue;
      default:
        break;
    }
    // Past the end of row 25 further characters are dropped until something moves the cursor.
    if (past_end_) continue;
    SetAttr(attr);
    out_ += GlyphBytes(c, utf8_);
    if (col_ < Screen::kCols)
      ++col_;
    else if (row_ <= Screen::kScrollRows)
      LineEnd(attr);
    else
      past_end_ = true;
  }
  // The model is the truth; should the two ever differ, position afresh.
  if (after.row() != row_ || after.col() != col_ || after.past_end() != past_end_) row_ = col_ = 0;
}

void TerminalRenderer::Moved(const Screen& after) { GoTo(after.row(), after.col()); }

void TerminalRenderer::Cleared(const Screen& after) { ClearAll(after.attr()); }

void TerminalRenderer::Enter(const Screen& screen) {
  // Rows 1 to 24 scroll and row 25 stays put. Setting the region also moves the terminal's cursor,
  // hence the unknown position below.
  out_ += "\x1b[1;24r";
  row_ = col_ = 0;
  attr_ = -1;
  past_end_ = false;
  if (IsBlank(screen)) {
    ClearAll(screen.At(1, 1).attr);
  } else {
    DrawAll(screen);
  }
  SetAttr(screen.attr());
  GoTo(screen.row(), screen.col());
  past_end_ = screen.past_end();
}

void TerminalRenderer::DrawAll(const Screen& screen) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    GoTo(r, 1);
    for (int c = 1; c <= Screen::kCols; ++c) {
      const Cell& cell = screen.At(r, c);
      SetAttr(cell.attr);
      out_ += GlyphBytes(cell.ch, utf8_);
    }
    // Terminals differ on where the cursor is after a full row, so the next GoTo must send an
    // absolute position.
    row_ = 0;  // the cursor now waits at the margin
  }
}

void TerminalRenderer::Leave() {
  out_ += kLeaveBytes;
  row_ = col_ = 0;
  attr_ = -1;
  past_end_ = false;
}

}  // namespace platform
