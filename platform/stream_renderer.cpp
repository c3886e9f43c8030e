/*
 * Reduces screen activity to plain text in out_, with line feeds and backspaces as its cursor
 * control. Text leaves row_ and col_ at the screen's position after the output, and the move
 * methods compare a new position with them to choose between nothing, a line break and backspaces.
 * at_line_start_ keeps successive moves from producing empty lines.
 */
#include "platform/renderers.h"

namespace platform {

void StreamRenderer::EndLine() {
  if (at_line_start_) return;
  out_ += '\n';
  at_line_start_ = true;
}

void StreamRenderer::Text(const Screen& after, std::string_view text, unsigned char, int row, int) {
  // Row 25 holds the status line, the XOFF mark and the time left: not part
  // of the dialogue. Text that starts there stays there.
  if (row > Screen::kScrollRows) return;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\r':
        out_ += '\n';
        at_line_start_ = true;
        break;
      case '\f':
        EndLine();
        break;
      case '\n':
      case '\a':
        break;
      case '\b':
        out_ += '\b';
        break;
      default:
        out_ += GlyphBytes(c, utf8_);
        at_line_start_ = false;
    }
  }
  row_ = after.row();
  col_ = after.col();
}

void StreamRenderer::Moved(const Screen& after) {
  if (after.row() > Screen::kScrollRows) return;
  if (after.row() == row_ && after.col() == col_) return;
  EndLine();
  row_ = after.row();
  col_ = after.col();
}

// From column 10 to column 7 of one row this sends three backspaces. A change of row or a move to
// the right goes to Moved.
void StreamRenderer::MovedLeft(const Screen& after, int) {
  if (after.row() > Screen::kScrollRows) return;
  if (after.row() != row_ || after.col() > col_) return Moved(after);
  out_.append(static_cast<size_t>(col_ - after.col()), '\b');
  col_ = after.col();
}

void StreamRenderer::Cleared(const Screen&) {
  EndLine();
  row_ = col_ = 1;
}

}  // namespace platform
