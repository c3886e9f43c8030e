#include "shared/password.h"

#include <crypt.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "shared/ascii_case.h"

namespace {

constexpr const char* kSaltAlphabet =
    "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Compares without stopping at the first difference.
bool SameBytes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The hash, or an empty string when crypt refuses the setting.
std::string Crypt(const std::string& key, const std::string& setting) {
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_r(key.c_str(), setting.c_str(), data.get());
  // Failure is NULL or a string starting with "*".
  if (out == nullptr || out[0] == '*') return "";
  return out;
}

}  // namespace

std::string HashSysopPassword(const std::string& password_upper) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  char bytes[16];
  if (!random.read(bytes, sizeof bytes)) throw std::runtime_error("cannot read /dev/urandom");
  std::string setting = "$6$";
  // 64 characters: six bits of each random byte pick one without bias.
  for (char b : bytes) setting += kSaltAlphabet[static_cast<unsigned char>(b) & 63];
  setting += "$";
  std::string hash = Crypt(password_upper, setting);
  if (hash.empty()) throw std::runtime_error("crypt(3) has no SHA-512 method");
  return hash;
}

bool CheckSysopPassword(const std::string& stored, const std::string& typed_upper) {
  if (stored.empty()) return false;  // a missing password opens nothing
  std::string typed = UpperAscii(typed_upper);
  if (stored.rfind("$6$", 0) == 0) {
    std::string hash = Crypt(typed, stored);
    return !hash.empty() && SameBytes(hash, stored);
  }
  return SameBytes(UpperAscii(stored), typed);
}
