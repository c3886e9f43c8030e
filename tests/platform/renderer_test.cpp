#include <gtest/gtest.h>

#include <string>

#include "platform/renderers.h"

namespace platform {
namespace {

// Drives a renderer as the console does: the model first, then the event.
struct Rig {
  explicit Rig(Renderer& r) : renderer(r) {}
  void Write(std::string_view text) {
    int row = screen.row(), col = screen.col();
    unsigned char attr = screen.attr();
    screen.Write(text);
    renderer.Text(screen, text, attr, row, col);
  }
  void GotoXY(int row, int col) {
    screen.GotoXY(row, col);
    renderer.Moved(screen);
  }
  void Left(int n) {
    int from = screen.col();
    screen.GotoXY(screen.row(), from - n);
    renderer.MovedLeft(screen, n);
  }
  void Clear() {
    screen.Clear();
    renderer.Cleared(screen);
  }
  std::string Take() {
    std::string out = renderer.output();
    renderer.output().clear();
    return out;
  }
  Screen screen;
  Renderer& renderer;
};

TEST(TerminalRendererTest, ColourPositionAndWrap) {
  TerminalRenderer r(/*utf8=*/false);
  Rig rig(r);
  r.Enter(rig.screen);
  EXPECT_EQ(rig.Take(), "\x1b[1;24r\x1b[0;37;40m\x1b[2J\x1b[H");

  rig.screen.SetColour(14, 0);
  rig.Write("Hi");
  EXPECT_EQ(rig.Take(), "\x1b[0;1;33;40mHi");
  rig.screen.SetColour(17, 4);
  rig.Write("!");
  EXPECT_EQ(rig.Take(), "\x1b[0;5;34;41m!");
  rig.Write("?");  // same colour: no new sequence
  EXPECT_EQ(rig.Take(), "?");

  rig.GotoXY(10, 79);
  rig.Write("ab");  // column 80 ends the row
  EXPECT_EQ(rig.Take(), "\x1b[10;79Hab\r\n");
  rig.GotoXY(11, 1);  // already there
  EXPECT_EQ(rig.Take(), "");
}

TEST(TerminalRendererTest, RowTwentyFiveNeverScrolls) {
  TerminalRenderer r(false);
  Rig rig(r);
  r.Enter(rig.screen);
  rig.Take();
  rig.GotoXY(25, 79);
  rig.Write("xyz\r");
  EXPECT_EQ(rig.Take(), "\x1b[25;79Hxy\r");
  rig.GotoXY(24, 1);
  rig.Write("\r");  // bottom of the scroll region: the line feed scrolls rows 1-24
  EXPECT_EQ(rig.Take(), "\x1b[24;1H\r\n");
}

TEST(TerminalRendererTest, GlyphsAndControlBytes) {
  TerminalRenderer utf8(true), raw(false);
  Rig a(utf8), b(raw);
  a.Write("\x03\xb0\xe1\a");
  EXPECT_NE(a.Take().find("\xe2\x99\xa5\xe2\x96\x91\xc3\x9f\a"),
            std::string::npos);  // heart, shade, sharp s
  b.Write("\x1b[2J\xb0");
  // A stray ESC must not reach the terminal as a control sequence.
  EXPECT_EQ(b.Take(), "\x1b[1;1H\x1b[0;37;40m?[2J\xb0");
}

TEST(StreamRendererTest, DialogueOnlyWithPositionedTextOnLinesOfItsOwn) {
  StreamRenderer r(false);
  Rig rig(r);
  rig.Clear();
  rig.GotoXY(2, 30);
  rig.Write("Qupido");
  rig.GotoXY(3, 30);
  rig.Write("Matchmaker");
  rig.GotoXY(5, 1);
  rig.Write("Your name? ");
  // The status line is drawn and the cursor comes back: nothing in the stream.
  rig.GotoXY(25, 6);
  rig.Write("JOHN DOE");
  rig.GotoXY(5, 12);
  rig.Write("bob\a");
  rig.Left(1);
  rig.Write(" ");
  rig.Left(1);
  rig.Write("\r\nBye\r\x0c");
  rig.Write("Next");
  EXPECT_EQ(rig.Take(), "Qupido\nMatchmaker\nYour name? bob\b \b\nBye\nNext");
}

}  // namespace
}  // namespace platform
