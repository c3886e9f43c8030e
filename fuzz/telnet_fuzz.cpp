// The telnet filter on any byte stream: what comes out does not depend on
// how the stream was cut into reads, and is never more than went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the cuts.
  const unsigned seed = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  platform::TelnetFilter whole;
  const std::string at_once = whole.Feed(stream);
  if (at_once.size() > stream.size()) std::abort();

  platform::TelnetFilter pieces;
  std::string in_pieces;
  unsigned cut = seed;
  for (size_t at = 0; at < stream.size();) {
    cut = cut * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(stream.size() - at, (cut >> 16) % 7 + 1);
    pieces.Feed(stream.substr(at, n), in_pieces);
    at += n;
  }
  if (in_pieces != at_once) std::abort();

  // Data escaped for sending reads back as itself (CR excepted: telnet
  // folds CR LF and CR NUL into CR).
  std::string plain;
  for (char c : at_once) {
    if (c != '\r') plain += c;
  }
  platform::TelnetFilter back;
  if (back.Feed(platform::TelnetEscape(plain)) != plain) std::abort();
  return 0;
}
