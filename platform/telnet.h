// Telnet on a socket that a BBS hands over: the caller's commands and option
// negotiations taken out of the input, CR NUL and CR LF read as one CR, and
// every 0xFF sent doubled so that it reaches the caller as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace platform {

// The receiving half as a pure state machine: bytes in, data out. Commands
// may be split across feeds. Subnegotiations are skipped, never buffered;
// one that runs past kSubnegotiationCap bytes without IAC SE is given up and
// what follows is data again.
class TelnetFilter {
 public:
  static constexpr size_t kSubnegotiationCap = 256;

  // Appends the data bytes among `received` to `data`.
  void Feed(std::string_view received, std::string& data);
  std::string Feed(std::string_view received) {
    std::string data;
    Feed(received, data);
    return data;
  }

 private:
  enum class State : uint8_t { kData, kAfterCr, kCommand, kOption, kSub, kSubCommand };
  void Step(unsigned char c, std::string& data);

  State state_ = State::kData;
  size_t sub_length_ = 0;
};

// Data as it must go out: every 0xFF doubled.
std::string TelnetEscape(std::string_view data);

// Sent once when the line is made: IAC WILL ECHO, IAC WILL SGA. The door
// echoes what the caller types and works a character at a time; a client
// that agreed to both already (through the BBS) ignores them. Nothing the
// caller negotiates is answered, so no negotiation can loop.
inline constexpr std::string_view kTelnetGreeting = "\xFF\xFB\x01\xFF\xFB\x03";

// The line with telnet spoken on it (the inner line is owned).
std::unique_ptr<Line> MakeTelnetLine(std::unique_ptr<Line> inner);

}  // namespace platform
