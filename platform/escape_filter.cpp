#include "platform/escape_filter.h"

namespace platform {

namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kNul = 0;
constexpr unsigned char kCr = 13;

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
// Parameter and intermediate bytes of a CSI sequence (xterm sends SS3 keys
// with modifiers the same way).
bool IsInner(unsigned char c) { return c >= 0x20 && c <= 0x3F; }

}  // namespace

void EscapeFilter::Feed(std::string_view received, double now, std::string& data) {
  // Telnet's CR NUL comes in one piece; a NUL that comes later is a key's.
  after_cr_ = false;
  for (const char ch : received) {
    if (state_ != State::kData && Expired(now)) Flush(now, data);
    const auto c = static_cast<unsigned char>(ch);
    if (state_ == State::kData && (c == kEsc || c == kNul)) since_ = now;
    Step(c, data);
  }
}

void EscapeFilter::Flush(double now, std::string& data) {
  if (state_ == State::kData || !Expired(now)) return;
  if (state_ == State::kEsc) Emit(kEsc, data);
  state_ = State::kData;  // a NUL with nothing after it is no key
}

void EscapeFilter::Emit(unsigned char c, std::string& data) {
  data += static_cast<char>(c);
  after_cr_ = c == kCr;
}

void EscapeFilter::Step(unsigned char c, std::string& data) {
  switch (state_) {
    case State::kData:
      if (c == kEsc) {
        state_ = State::kEsc;
      } else if (c == kNul) {
        if (!after_cr_) state_ = State::kDoorway;
        after_cr_ = false;
      } else {
        Emit(c, data);
      }
      return;
    case State::kDoorway:
      state_ = State::kData;  // the scan code, whatever it is
      return;
    case State::kEsc:
      if (c == '[' || c == 'O') {
        state_ = State::kSequence;
        first_ = true;
        return;
      }
      // ESC and then an ordinary key (or another ESC): the first ESC was
      // a key of its own.
      Emit(kEsc, data);
      state_ = State::kData;
      Step(c, data);
      return;
    case State::kSequence:
      // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
      if (first_ && c == '[') {
        state_ = State::kLinuxKey;
        return;
      }
      first_ = false;
      if (IsFinal(c)) {
        state_ = State::kData;
      } else if (!IsInner(c)) {
        // A byte that cannot be part of a sequence ends it where it stands.
        state_ = State::kData;
        Step(c, data);
      }
      return;
    case State::kLinuxKey:
      state_ = State::kData;
      if (!IsFinal(c)) Step(c, data);
      return;
  }
}

}  // namespace platform
