// The received-characters filter on any stream, cut into reads by the
// first byte: no character other than ^S and ^Q is lost or reordered, and
// the last ^S or ^Q of each read decides the XOFF state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/core/session.h"
#include "door/core/terminal.h"
#include "fuzz/support/mem_files.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

std::string WithoutFlowControl(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != 17 && c != 19) out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::Console console;
  platform::FakeClock clock;
  qpfuzz::MemFiles files;
  Session s(console, clock, files);
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  unsigned cut = data[0];
  for (size_t at = 0; at < stream.size();) {
    cut = cut * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(stream.size() - at, (cut >> 16) % 64 + 1);
    std::string received(stream.substr(at, n));
    const bool xoff_before = s.term.xoff_active;
    const size_t last = received.find_last_of("\x11\x13");
    FilterIncoming(s, received);
    s.term.type_ahead += received;
    const bool xoff_expected = last == std::string::npos ? xoff_before : stream[at + last] == 19;
    if (s.term.xoff_active != xoff_expected) std::abort();
    at += n;
  }
  if (WithoutFlowControl(s.term.type_ahead) != WithoutFlowControl(stream)) std::abort();
  return 0;
}
