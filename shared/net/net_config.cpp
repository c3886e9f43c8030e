/*
 * Writes the network configuration as lines of key and value, and reads it back. ParseNetConfig
 * splits each line at its first blank and stops at the first line it cannot accept, leaving the
 * line number and the reason in why. Whether the required items were given is checked only after
 * the last line, so the items may come in any order.
 */
#include "shared/net/net_config.h"

#include <charconv>

namespace {

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
    t.remove_suffix(1);
  return t;
}

}  // namespace

bool PrintableText(std::string_view text, size_t limit) {
  if (text.empty() || text.size() > limit) return false;
  // Unsigned, so that bytes from 128 up do not turn negative and fail the test for control
  // characters.
  for (unsigned char c : text) {
    if (c < 32 || c == 127 || c == 255) return false;
  }
  return true;
}

std::string FormatNetConfig(const NetConfig& c) {
  std::string t =
      "network " + c.network + "\naddress " + c.address.Text() + "\nname " + c.name + "\n";
  for (const NetLink& l : c.links) t += "link " + l.address.Text() + "\n";
  if (c.coordinator) t += "coordinator " + c.coordinator->Text() + "\n";
  // The default can be left out, since a NetConfig being parsed starts with the same value.
  if (c.full_every_days != kDefaultFullEveryDays)
    t += "full-every " + std::to_string(c.full_every_days) + "\n";
  return t;
}

std::optional<NetConfig> ParseNetConfig(std::string_view text, std::string* why) {
  NetConfig c;
  bool have_address = false;
  int line_number = 0;
  auto fail = [&](const std::string& reason) {
    if (why)
      *why = std::string(kNetConfigName) + " line " + std::to_string(line_number) + ": " + reason;
    return std::nullopt;
  };
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    // On a last line without a line break end is npos, and substr then takes the rest.
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, space);
    // A key standing alone gets an empty value, which the branches of the known items all refuse.
    const std::string_view value = space == std::string_view::npos ? "" : Trim(line.substr(space));
    if (key == "network") {
      if (!PrintableText(value, kBoardNameLength)) return fail("network name missing or too long");
      c.network = value;
    } else if (key == "name") {
      if (!PrintableText(value, kBoardNameLength)) return fail("board name missing or too long");
      c.name = value;
    } else if (key == "address") {
      const auto a = ParseAddress(value);
      if (!a) return fail("not an address: " + std::string(value));
      c.address = *a;
      have_address = true;
    } else if (key == "link") {
      const size_t gap = value.find_first_of(" \t");
      const auto a = ParseAddress(value.substr(0, gap));
      const std::string_view dir = gap == std::string_view::npos ? "" : Trim(value.substr(gap));
      if (!a) return fail("not a link address: " + std::string(value.substr(0, gap)));
      if (!dir.empty() && dir.front() != '/')
        return fail("after the link's address only an absolute directory (no longer used)");
      // Each link line adds an entry, in file order, while a repeat of another item replaces its
      // value. The directory is checked but not kept.
      c.links.push_back({*a});
    } else if (key == "coordinator") {
      const auto a = ParseAddress(value);
      if (!a) return fail("not a coordinator address: " + std::string(value));
      c.coordinator = *a;
    } else if (key == "full-every") {
      int days = -1;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), days);
      // from_chars stops at the first character that is no digit, so the pointer test is what
      // refuses "7 days".
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || days < 0 || days > 365)
        return fail("full-every is a number of days, 0-365");
      c.full_every_days = days;
    } else {
      return fail("unknown item " + std::string(key));
    }
  }
  // An address has no empty value to test for, hence the flag.
  if (c.network.empty() || c.name.empty() || !have_address) {
    if (why) *why = std::string(kNetConfigName) + ": network, address and name are all needed";
    return std::nullopt;
  }
  return c;
}
