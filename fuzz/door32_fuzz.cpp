// DOOR32.SYS on any bytes.
#include <cstddef>
#include <cstdint>

#include "door/bbs/dropfile_parse.h"

// The result is dropped: DoorError is an accepted refusal, while any other exception escapes and
// fails the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    (void)ParseDoor32(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const platform::DoorError&) {
  }
  return 0;
}
