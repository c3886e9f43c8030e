/*
 * Converts board addresses between four numbers, the colon-and-slash text and the dotted file
 * name. Parsing eats the text from the front: each Part call takes one number with its separator,
 * and an address is accepted only when nothing is left over. ParsePathName turns the dots into the
 * usual separators and leaves the number checks to ParseAddress.
 */
#include "shared/net/address.h"

#include <charconv>

namespace {

// Reads a number 0-32767 up to `stop` (or the end); advances text.
std::optional<int> Part(std::string_view& text, char stop) {
  // A stop of 0 takes all that is left.
  size_t end = stop ? text.find(stop) : text.size();
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(0, end);
  // Five digits keep value below 100000, so it cannot overflow before the range check.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 32767) return std::nullopt;
  text.remove_prefix(stop ? end + 1 : end);
  return value;
}

}  // namespace

std::string NetAddress::Text() const {
  std::string t = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
  if (point) t += "." + std::to_string(point);
  return t;
}

std::string NetAddress::PathName() const {
  std::string t = std::to_string(zone) + "." + std::to_string(net) + "." + std::to_string(node);
  if (point) t += "." + std::to_string(point);
  return t;
}

std::optional<NetAddress> ParseAddress(std::string_view text) {
  NetAddress a;
  auto zone = Part(text, ':');
  auto net = zone ? Part(text, '/') : std::nullopt;
  if (!net) return std::nullopt;
  const bool has_point = text.find('.') != std::string_view::npos;
  auto node = Part(text, has_point ? '.' : 0);
  if (!node) return std::nullopt;
  std::optional<int> point = 0;
  if (has_point) point = Part(text, 0);
  if (!point || !text.empty() || *zone == 0) return std::nullopt;
  a.zone = *zone, a.net = *net, a.node = *node, a.point = *point;
  return a;
}

std::optional<NetAddress> ParsePathName(std::string_view name) {
  std::string text;
  int dots = 0;
  for (char ch : name) {
    if (ch != '.') {
      text += ch;
      continue;
    }
    text += dots == 0 ? ':' : dots == 1 ? '/' : '.';
    ++dots;
  }
  const auto a = ParseAddress(text);
  if (!a || a->PathName() != name) return std::nullopt;
  return a;
}
