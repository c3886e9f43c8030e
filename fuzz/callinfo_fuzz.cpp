// CALLINFO.BBS on any bytes, with and without /N; the first byte chooses.
#include <cstddef>
#include <cstdint>

#include "door/bbs/dropfile_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  try {
    (void)ParseCallinfo(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                        data[0] & 1);
  } catch (const platform::DoorError&) {
  }
  return 0;
}
