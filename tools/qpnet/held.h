// Deltas held back: a delta that passed every check but came before the
// listing it builds on waits in qpnet/held/<origin>/ until that listing has
// been applied (binkd sends an outbox's files in an order of its own, not
// the order they were queued in). Each is named by its base and sequence,
// and by the board it came from: "<base>-<sequence>.qpd@21.1.100".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qpnet/board.h"

namespace qpnet {

// At most this many deltas, and this many bytes of them, wait for one
// origin; the next full listing heals whatever did not fit.
inline constexpr size_t kMaxHeldDeltas = 64;
inline constexpr uint64_t kMaxHeldBytes = 64u << 20;

struct HeldDelta {
  uint64_t base = 0, sequence = 0;
  std::optional<NetAddress> from;
  std::string path;  // relative to the door directory
};

// The held deltas of origin, by base.
std::vector<HeldDelta> HeldDeltas(Context& c, const NetAddress& origin);

// Keeps a checked delta (written beside, synced, renamed). Empty when
// kept, or already held; otherwise why not.
std::string Hold(Context& c, const NetAddress& origin, uint64_t base, uint64_t sequence,
                 const std::optional<NetAddress>& from, std::string_view file);

void DropHeld(Context& c, const HeldDelta& held);

}  // namespace qpnet
