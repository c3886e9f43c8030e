// Turning screen-model changes into bytes: for a terminal (ANSI positioning,
// colour and a scroll region) or for a plain stream (text only). Renderers
// only build bytes; the console backend writes them.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen.h"

namespace platform {

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Text(const Screen& after, std::string_view text, unsigned char attr, int row,
                    int col) = 0;
  virtual void Moved(const Screen& after) = 0;
  virtual void MovedLeft(const Screen& after, int n) = 0;
  virtual void Cleared(const Screen& after) = 0;
  // Taking the terminal over (at start and after a shell) and giving it back.
  virtual void Enter(const Screen& screen) = 0;
  virtual void Leave() = 0;
  std::string& output() { return out_; }

 protected:
  std::string out_;
};

// Row 25 is kept out of the scroll region, so the status line stays put
// while rows 1-24 scroll; the model's wrap at column 80 is written as an
// explicit line end, which is right on terminals of any width.
class TerminalRenderer : public Renderer {
 public:
  explicit TerminalRenderer(bool utf8) : utf8_(utf8) {}
  void Text(const Screen& after, std::string_view text, unsigned char attr, int row,
            int col) override;
  void Moved(const Screen& after) override;
  void MovedLeft(const Screen& after, int) override { Moved(after); }
  void Cleared(const Screen& after) override;
  // Sets the scroll region and draws the whole model.
  void Enter(const Screen& screen) override;
  void Leave() override;

  // What Leave writes; also used on its own where nothing may be allocated.
  static constexpr std::string_view kLeaveBytes = "\x1b[0m\x1b[r\x1b[25;1H\r\n";

 private:
  void GoTo(int row, int col);
  void SetAttr(unsigned char attr);
  void LineEnd(unsigned char attr);
  void ClearAll(unsigned char attr);
  void DrawAll(const Screen& screen);

  bool utf8_;
  int row_ = 0, col_ = 0;  // where the terminal's cursor is; 0 = not known
  int attr_ = -1;          // attribute the terminal writes in; -1 = not known
  bool past_end_ = false;
};

// Text only, for a file or a pipe: each text placed on rows 1-24 by
// positioning goes on a line of its own, row 25 is never written, and
// returning to where the text left off (after drawing the status line)
// writes nothing.
class StreamRenderer : public Renderer {
 public:
  explicit StreamRenderer(bool utf8) : utf8_(utf8) {}
  void Text(const Screen& after, std::string_view text, unsigned char attr, int row,
            int col) override;
  void Moved(const Screen& after) override;
  // Rubbing out on the same line is written as backspaces.
  void MovedLeft(const Screen& after, int n) override;
  void Cleared(const Screen& after) override;
  void Enter(const Screen&) override {}
  void Leave() override {}

 private:
  void EndLine();

  bool utf8_;
  bool at_line_start_ = true;
  int row_ = 1, col_ = 1;  // model position where the stream's text left off
};

// The bytes that show one screen byte: its glyph in UTF-8, or the byte
// itself where the terminal takes code page 437 directly. Control bytes are
// never passed raw: they would move the terminal's cursor.
std::string GlyphBytes(unsigned char c, bool utf8);

// True when the locale (LC_ALL, LC_CTYPE, LANG) asks for UTF-8.
bool LocaleIsUtf8();

}  // namespace platform
