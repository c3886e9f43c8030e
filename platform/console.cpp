/*
 * Applies output to the screen model first, then passes the changed model to the backend, if there
 * is one, to be mirrored. Input runs the other way: Poll lets the backend append decoded keys to a
 * queue, PushKeys adds to the same queue, and TakeKey empties it from the front. With no backend
 * the model, transcript and queue still work.
 */
#include "platform/console.h"

#include <algorithm>

#include "platform/error.h"

namespace platform {

Console::Console(std::unique_ptr<ConsoleBackend> backend, const BeforeTakeOver& before_take_over)
    : backend_(std::move(backend)) {
  if (!backend_) return;
  if (before_take_over) before_take_over(backend_->Size());
  backend_->TakeOver(screen_);
}

void Console::Write(std::string_view text) {
  // Taken before the model writes, which moves its cursor: the backend needs the place where the
  // text began.
  const int row = screen_.row(), col = screen_.col();
  const unsigned char attr = screen_.attr();
  screen_.Write(text);
  for (char c : text) {
    // CR alone makes the newline and LF is dropped, so "a\r\nb" is kept as "a\nb", not with a
    // blank line between.
    if (c == '\r' || c == '\f')
      transcript_ += '\n';
    else if (c != '\n' && c != '\a')
      transcript_ += c;
  }
  if (backend_) backend_->Text(screen_, text, attr, row, col);
}

void Console::GotoXY(int row, int col) {
  screen_.GotoXY(row, col);
  if (backend_) backend_->Moved(screen_);
}

// The backend is not told; it learns the colour from the attr passed with the next Write.
void Console::SetColour(int fg, int bg) { screen_.SetColour(fg, bg); }

void Console::Clear() {
  screen_.Clear();
  transcript_ += '\n';
  if (backend_) backend_->Cleared(screen_);
}

void Console::CursorLeft(int n) {
  const int from = screen_.col();
  // From column 5 with n = 10 the cursor stops at column 1 and the backend is told 4, the distance
  // really moved. A negative n counts as 0.
  screen_.GotoXY(screen_.row(), std::max(1, from - std::max(0, n)));
  if (backend_) backend_->MovedLeft(screen_, from - screen_.col());
}

void Console::Flush() {
  if (backend_) backend_->Flush();
}

int Console::PendingOutputFd() const { return backend_ ? backend_->PendingOutputFd() : -1; }

// At the end of its input the keyboard is no longer worth polling: its
// descriptor would be ready for ever.
int Console::KeyboardFd() const { return backend_ && !eof_ ? backend_->KeyboardFd() : -1; }

bool Console::Poll() {
  if (!backend_ || eof_) return !eof_;
  // The end of input is final, but keys already queued can still be taken.
  if (!backend_->ReadKeys(keys_)) eof_ = true;
  return !eof_;
}

Key Console::TakeKey() {
  // An empty queue gives a kChar key with ch 0, so ask HasKey first.
  if (keys_.empty()) return Key{};
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

void Console::PushKeys(std::string_view text) {
  // "a\r\nb\n" queues a, CR, b, CR. A CR LF split over two calls counts as two Enters.
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF is one Enter
    if (c == '\n') c = '\r';
    keys_.push_back(Key{Key::kChar, c});
  }
}

void Console::Suspend() {
  if (backend_) backend_->Suspend();
}

void Console::Resume() {
  if (!backend_) return;
  backend_->Resume();
  backend_->Redraw(screen_);
}

bool Console::IsTerminal() const { return backend_ && backend_->IsTerminal(); }

std::optional<TerminalSize> Console::Size() const {
  return backend_ ? backend_->Size() : std::nullopt;
}

void Console::DetachBackend() {
  if (!backend_) return;
  // Must come before the reset, which destroys the backend.
  backend_->Flush();
  backend_.reset();
}

std::string SmallTerminalNotice(std::string_view program, std::string_view screen,
                                std::optional<TerminalSize> size) {
  // One short side is enough: 132 x 24 is reported for its rows.
  if (!size || (size->columns >= Screen::kCols && size->rows >= Screen::kRows)) return "";
  return std::string(program) + ": this terminal is " + std::to_string(size->columns) + " x " +
         std::to_string(size->rows) + "; " + std::string(screen) + " is " +
         std::to_string(Screen::kCols) + " x " + std::to_string(Screen::kRows) +
         ": enlarge the window to see all of it";
}

Console::BeforeTakeOver NoticeSmallTerminal(std::string program, std::string screen) {
  // The strings are moved into the lambda, so it can outlive this call.
  return
      [program = std::move(program), screen = std::move(screen)](std::optional<TerminalSize> size) {
        const std::string line = SmallTerminalNotice(program, screen, size);
        if (!line.empty()) ReportOnStderr(line);
      };
}

}  // namespace platform
