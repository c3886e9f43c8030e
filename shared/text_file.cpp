/*
 * Narrows a view over the caller's bytes, which must outlive the result; nothing is copied.
 */
#include "shared/text_file.h"

std::string_view TextFileBody(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.remove_prefix(kByteOrderMark.size());
  return bytes.substr(0, bytes.find('\x1A'));
}
