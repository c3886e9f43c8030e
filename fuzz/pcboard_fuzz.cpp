// PCBOARD.SYS and a USERS record on any bytes, at any time of day: the
// first two bytes give the minute of the day.
#include <cstddef>
#include <cstdint>

#include "door/bbs/dropfile_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const double now = ((data[0] | data[1] << 8) % 1440) * 60.0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  try {
    (void)ParsePcboardSys(bytes, now);
  } catch (const platform::DoorError&) {
  }
  try {
    (void)PcboardSecurityLevel(bytes);
  } catch (const platform::DoorError&) {
  }
  return 0;
}
