// qpnet.cfg: the board's place in a Qupido network. Its presence is what
// turns the network on in the door; qpnet init writes it. One item a line:
//
//   network Qupido Net
//   address 21:1/101
//   name Dark Star
//   link 21:1/100
//   full-every 7
//   coordinator 21:1/100
//
// Between full listings (every full-every days, a week unless set; 0: every
// export) a board exports only what changed.
// A board with more than one link is a hub: it passes listings on. What
// waits for a link is in its outbox, qpnet/out/<address> (binkd's obox for
// the node); a directory after a link's address (binkd's outbound, which
// earlier versions queued in) is still read and not used.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "shared/net/address.h"

inline constexpr const char* kNetConfigName = "qpnet.cfg";
inline constexpr const char* kNetSecretKeyName = "qpnet.key";  // 0600
inline constexpr const char* kNetPublicKeyName = "qpnet.pub";
inline constexpr const char* kNetKeysName = "qpnet.keys";  // the other boards' keys
inline constexpr const char* kNetLogName = "qpnet.log";
// The remote stores and qpnet's own state live in this folder.
inline constexpr const char* kNetFolder = "qpnet";

// Board names and network names: printable, at most this long.
inline constexpr size_t kBoardNameLength = 40;
inline constexpr int kDefaultFullEveryDays = 7;

struct NetLink {
  NetAddress address;
};

struct NetConfig {
  std::string network;
  NetAddress address;
  std::string name;
  std::vector<NetLink> links;
  int full_every_days = kDefaultFullEveryDays;
  // The board whose signed key list this one takes keys from; none given:
  // the hub (a hub itself, a leaf its one link).
  std::optional<NetAddress> coordinator;

  std::optional<NetAddress> Coordinator() const {
    if (coordinator) return coordinator;
    if (is_hub()) return address;
    if (links.size() == 1) return links[0].address;
    return std::nullopt;
  }

  bool is_hub() const { return links.size() > 1; }
};

// The text of qpnet.cfg.
std::string FormatNetConfig(const NetConfig& c);
// nullopt and the reason in *why when the text is not a valid configuration.
std::optional<NetConfig> ParseNetConfig(std::string_view text, std::string* why);

// Printable single-byte text (32-126 and 128-254) of 1..limit bytes.
bool PrintableText(std::string_view text, size_t limit);
