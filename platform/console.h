// The local console: the screen model, its mirror on the sysop's terminal
// (or a plain stream when standard output is not a terminal), and the
// keyboard with F1, F2, F10 and a lone ESC decoded.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace platform {

struct Key {
  enum Kind { kChar, kF1, kF2, kF10 } kind = kChar;
  unsigned char ch = 0;  // for kChar; ESC alone is 27
};

// A terminal's size in character cells.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// What the screen model is mirrored onto. Backends receive every change the
// model makes, already applied, and turn it into bytes.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Text written at the model's cursor, as given to Screen::Write; attr is
  // the attribute it was written in; row/col where it started.
  virtual void Text(const Screen& after, std::string_view text, unsigned char attr, int row,
                    int col) = 0;
  virtual void Moved(const Screen& after) = 0;  // cursor positioned
  // Cursor moved n columns left on its row (rubbing out input).
  virtual void MovedLeft(const Screen& after, int n) {
    (void)n;
    Moved(after);
  }
  virtual void Cleared(const Screen& after) = 0;  // whole screen cleared
  // Writes what it can without blocking; what the terminal does not take
  // now is written by later flushes.
  virtual void Flush() = 0;
  // The descriptor to wait for writability on while output is owed to it,
  // else -1.
  virtual int PendingOutputFd() const { return -1; }
  // Keyboard: descriptor to poll (-1 when none) and a non-blocking read.
  virtual int KeyboardFd() const = 0;
  // Appends decoded keys; returns false at the end of input.
  virtual bool ReadKeys(std::deque<Key>& out) = 0;
  // Leave and re-enter raw mode around a shell.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Draws the whole model again (after Resume: a shell wrote over it).
  virtual void Redraw(const Screen& screen) { (void)screen; }
  virtual bool IsTerminal() const = 0;
  // Shows the model on the terminal for the first time (raw mode, the
  // screen drawn). The Console that takes the backend calls it once.
  virtual void TakeOver(const Screen& screen) { (void)screen; }
  // The terminal's size; nullopt when the output is no terminal or does not
  // tell.
  virtual std::optional<TerminalSize> Size() const { return std::nullopt; }
};

class Console {
 public:
  // Told the terminal's size just before the console takes it over.
  using BeforeTakeOver = std::function<void(std::optional<TerminalSize>)>;
  // Without a backend the console is the model alone (tests, or a door whose
  // standard I/O belongs to the caller). With one, it takes the terminal
  // over at once, after before_take_over (when given) has had its size.
  explicit Console(std::unique_ptr<ConsoleBackend> backend = nullptr,
                   const BeforeTakeOver& before_take_over = nullptr);

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  void Write(std::string_view text);
  void GotoXY(int row, int col);
  void SetColour(int fg, int bg);
  void Clear();
  // Moves the cursor n columns left on its row (not before column 1).
  void CursorLeft(int n);
  // Never blocks on the sysop's terminal (see PendingOutputFd).
  void Flush();
  // While the terminal still owes output (it stopped reading), the
  // descriptor whose writability is worth waiting for; -1 otherwise.
  int PendingOutputFd() const;

  int KeyboardFd() const;
  // Non-blocking: takes whatever the keyboard has. Returns false once the
  // keyboard has reached the end of its input (a piped script that ran out).
  bool Poll();
  bool HasKey() const { return !keys_.empty(); }
  Key TakeKey();
  bool at_eof() const { return eof_; }
  // Tests (and the chat) put keys here as if typed.
  void PushKeys(std::string_view text);
  void PushKey(Key key) { keys_.push_back(key); }

  void Suspend();
  void Resume();
  bool IsTerminal() const;
  // The terminal's size (ConsoleBackend::Size); nullopt for the model alone.
  std::optional<TerminalSize> Size() const;
  // Gives up the terminal (restoring its mode): from here on the console is
  // the model alone. Used when standard I/O turns out to be the caller's line.
  void DetachBackend();

  // Every text written so far, CR shown as a newline (for tests).
  const std::string& transcript() const { return transcript_; }

 private:
  Screen screen_;
  std::string transcript_;
  std::unique_ptr<ConsoleBackend> backend_;
  std::deque<Key> keys_;
  bool eof_ = false;
};

// The backend for the process's own terminal: raw mode (restored at exit,
// on SIGTERM/SIGHUP and on a crash), a scroll region for rows 1-24, PC
// colours as ANSI SGR, CP437 shown as UTF-8 when the locale is UTF-8.
// The terminal is written without blocking: a terminal that stops reading
// holds at most a bounded queue; beyond that its output is dropped (the
// model keeps everything) and the whole screen is drawn again once it
// takes output again.
// When standard output is not a terminal, a plain stream: text only, each
// positioned text on rows 1-24 on a line of its own, row 25 never written,
// keys read from standard input with LF taken as Enter.
std::unique_ptr<ConsoleBackend> MakeStdioBackend();
// The same on other descriptors (MakeStdioBackend is MakeFdBackend(0, 1)).
// The descriptors stay open when the backend goes.
std::unique_ptr<ConsoleBackend> MakeFdBackend(int in_fd, int out_fd);

// Restores the terminal mode now (also done automatically at exit).
void RestoreTerminal();

// The line a program whose screen is 80 x 25 writes on standard error
// before it takes over a smaller terminal, e.g. "qpdoor: this terminal is
// 70 x 20; the door's screen is 80 x 25: enlarge the window to see all of
// it" (program "qpdoor", screen "the door's screen"). Empty when the
// terminal is large enough or its size is not known.
std::string SmallTerminalNotice(std::string_view program, std::string_view screen,
                                std::optional<TerminalSize> size);
// A BeforeTakeOver that writes that line on standard error, if there is one.
Console::BeforeTakeOver NoticeSmallTerminal(std::string program, std::string screen);

// Decodes terminal key sequences (xterm, VT220, Linux console, rxvt) into
// keys. Fed bytes as they come; a lone ESC is delivered when Flush is
// called after a pause with no further byte.
class KeyDecoder {
 public:
  void Feed(std::string_view bytes, std::deque<Key>& out);
  // No more bytes came soon after: a pending ESC is a key of its own.
  void Flush(std::deque<Key>& out);
  bool pending() const { return !buf_.empty(); }

 private:
  std::string buf_;
};

// Code page 437 byte to UTF-8 text.
std::string Cp437ToUtf8(unsigned char c);

}  // namespace platform
