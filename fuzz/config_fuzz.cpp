// The configuration reader on any text: a value or a DoorError, nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const Configuration c = ParseConfiguration(text);
    // What the reader accepted, the writer can write.
    (void)FormatConfiguration(c);
  } catch (const platform::DoorError&) {
  }
  return 0;
}
