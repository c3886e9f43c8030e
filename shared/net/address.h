// FidoNet-style board addresses: zone:net/node, or zone:net/node.point.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct NetAddress {
  int zone = 0, net = 0, node = 0, point = 0;

  // "21:1/100" or "21:1/100.5"; point 0 is not written.
  std::string Text() const;
  // A form usable as a file name: "21.1.100" or "21.1.100.5".
  std::string PathName() const;
  bool operator==(const NetAddress&) const = default;
};

// Zone 1-32767, net 0-32767, node 0-32767, point 0-32767; nothing else
// (no spaces, no domain).
std::optional<NetAddress> ParseAddress(std::string_view text);
// PathName's form back to the address; nullopt for any other name.
std::optional<NetAddress> ParsePathName(std::string_view name);
