// Telnet on a socket that a BBS hands over: the caller's commands and option
// negotiations taken out of the input, CR NUL and CR LF read as one CR, and
// every 0xFF sent doubled so that it reaches the caller as data.
//
// Two ways to speak it. In full (QPDOOR_TELNET=1) the door greets with its
// options and treats the socket as telnet from the first byte. Watching
// (the default) suits both kinds of socket that BBS packages hand over: a
// passthru that carries no telnet (Synchronet strips it and doubles 0xFF
// itself) must never see a negotiation or a doubled 0xFF, and a raw
// telnet socket, whose options the BBS has agreed already, must have the
// caller's commands removed. So the door sends nothing of its own, reads
// IAC as a command only when a command byte (240-254) follows it, and from
// the first command seen on treats the socket as telnet in both directions.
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

  // watching: telnet only once a command has been seen (see above).
  explicit TelnetFilter(bool watching = false) : spoken_(!watching) {}
  // Telnet is spoken on the line (always, unless watching and no command
  // has come yet).
  bool spoken() const { return spoken_; }

  // Appends the data bytes among `received` to `data`.
  void Feed(std::string_view received, std::string& data);
  std::string Feed(std::string_view received) {
    std::string data;
    Feed(received, data);
    return data;
  }

 private:
  enum class State : uint8_t {
    kData,
    kAfterCr,
    kMaybeCommand,
    kCommand,
    kOption,
    kSub,
    kSubCommand
  };
  void Step(unsigned char c, std::string& data);

  State state_ = State::kData;
  bool spoken_;
  size_t sub_length_ = 0;
};

// Data as it must go out: every 0xFF doubled.
std::string TelnetEscape(std::string_view data);

// Sent once when the line is made: IAC WILL ECHO, IAC WILL SGA. The door
// echoes what the caller types and works a character at a time; a client
// that agreed to both already (through the BBS) ignores them. Nothing the
// caller negotiates is answered, so no negotiation can loop.
inline constexpr std::string_view kTelnetGreeting = "\xFF\xFB\x01\xFF\xFB\x03";

// The line with telnet spoken on it in full (the inner line is owned).
std::unique_ptr<Line> MakeTelnetLine(std::unique_ptr<Line> inner);
// The line watched for telnet, the default on a handed-over socket.
std::unique_ptr<Line> MakeWatchingTelnetLine(std::unique_ptr<Line> inner);

}  // namespace platform
