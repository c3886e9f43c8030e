// The caller's escape sequences taken out of what he types: cursor keys,
// function keys and every other CSI (ESC [) or SS3 (ESC O) sequence are no
// input for the door, neither text nor keys. A lone ESC stays a key of its
// own: it is let through when an ordinary byte follows it, or once
// kLoneEscSeconds have passed with nothing after it. A BBS terminal's
// doorway key (NUL and a PC scan code) is taken out whole as well; a NUL
// right after CR in the same read is a telnet line end's padding and goes
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class EscapeFilter {
 public:
  // A terminal sends a sequence in one piece; a pause this long after ESC
  // means the caller pressed ESC alone.
  static constexpr double kLoneEscSeconds = 0.5;

  // Appends the bytes of `received` that belong to no sequence to `data`.
  // now: seconds on the door's clock, for the lone ESC.
  void Feed(std::string_view received, double now, std::string& data);
  // Nothing more came: a lone ESC whose time is up goes to `data`, and an
  // unfinished sequence is dropped. A sequence swallows its parameter
  // bytes however many come at once; one that is still unfinished when its
  // time is up is dropped, and what follows is input again.
  void Flush(double now, std::string& data);
  bool pending() const { return state_ != State::kData; }

 private:
  enum class State : uint8_t { kData, kEsc, kSequence, kLinuxKey, kDoorway };
  void Step(unsigned char c, std::string& data);
  void Emit(unsigned char c, std::string& data);
  bool Expired(double now) const { return now < since_ || now - since_ >= kLoneEscSeconds; }

  State state_ = State::kData;
  double since_ = 0;
  bool first_ = false;     // the byte after ESC [ or ESC O is next
  bool after_cr_ = false;  // the last byte let through was CR
};

}  // namespace platform
