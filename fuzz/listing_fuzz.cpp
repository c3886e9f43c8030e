// The listing reader on any bytes: a listing whose every field is in range,
// or a refusal with its reason; nothing else. What it accepts encodes back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/qpnet/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto l = DecodeListing(file, &why);
  if (!l) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (EncodeListingBody(*l) != file.substr(0, file.size() - kSignatureLength)) std::abort();
  return 0;
}
