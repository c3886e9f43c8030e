// The 16-bit integers of the door's binary files: 2 bytes, little-endian,
// two's complement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline void PutInt16(std::string& out, int v) {
  const auto u = static_cast<uint16_t>(v);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

// Bytes missing at the end of a short record read as zero bytes.
inline int16_t GetInt16(std::string_view bytes, size_t at) {
  const unsigned lo = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
  const unsigned hi = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

inline void SetInt16At(char* at, int v) {
  const auto u = static_cast<uint16_t>(v);
  at[0] = static_cast<char>(u & 0xFF);
  at[1] = static_cast<char>(u >> 8);
}
