// qpnet's view of one door directory: its network configuration, keys and
// files, and the four operations of the qpnet program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "shared/net/net_config.h"
#include "shared/net/store.h"
#include "tools/qpnet/listing.h"

namespace qpnet {

// Where qpnet works and how it reaches the world; tests replace the parts.
struct Context {
  platform::Files& files;                          // relative paths are the door directory's
  std::string dir;                                 // the door directory as an absolute POSIX path
  std::function<int64_t()> now;                    // Unix time
  std::function<void(const std::string&)> report;  // a line for the sysop (stderr)
  // How long a busy flag of binkd's (.bsy) is waited for, in milliseconds.
  int busy_wait_ms = 30000;
};

// The configuration (throws std::runtime_error with the reason).
NetConfig ReadNetConfig(Context& c);

// A line in qpnet.log (and to the sysop): "mm-dd-yyyy hh:mm:ss  text".
void Log(Context& c, const std::string& text);

// Writes qpnet.cfg, and a key pair unless one exists; returns the public
// key line for the other sysops.
std::string Init(Context& c, const NetConfig& config);

struct ExportResult {
  std::string file;  // the listing written
  uint64_t sequence = 0;
  int members = 0;
};
// Writes a signed listing of the members who chose to be listed and queues
// it for every link.
ExportResult Export(Context& c);

// Checks a listing completely and, when it passes, makes it the store of
// its origin; refused files change nothing and are logged with the reason.
// from: the address binkd received it from, if known (not forwarded back).
// Returns true when accepted.
bool Import(Context& c, const std::string& path, const std::optional<NetAddress>& from);

// The coordinator signs the network's key list (this board and every board
// of its qpnet.keys) and queues it for every link; the number of boards.
int PublishKeys(Context& c);

// The text of qpnet status.
std::string Status(Context& c);

// The name a listing travels under: its origin and sequence, so that two
// listings never share a name in an outbound or an inbound.
// A full listing is .qpl, a delta .qpd.
// A key list is named "qpk-..." in place of "qpn-...".
std::string ListingFileName(const NetAddress& origin, uint64_t sequence, bool delta,
                            const char* kind = "qpn");

// Queues the listing file `path` (named by ListingFileName) for each of
// `to` in binkd's outbound: a BSO file attach with "^", so binkd removes a
// link's copy once sent. The bytes are stored once, however many links:
// every link's copy is a hard link of one file beside the door's other
// network files (the original can go at once). A full listing takes the
// place of every older listing and delta of the same origin still queued
// for any link of `all` (they leave that queue and the disk); a delta
// takes the place of nothing, since the next ones build on it. One file-system sync, whatever the
// number of links. Returns the links it could not be queued for, with the reason.
std::vector<std::pair<NetAddress, std::string>> QueueListing(
    Context& c, const std::vector<NetLink>& all, const std::vector<NetLink>& to,
    const std::string& path, const NetAddress& origin, uint64_t sequence, bool delta,
    const char* kind = "qpn");

// qpnet/keep/21.1.101: a hub's copy of that origin's latest full listing
// and the deltas since.
std::string KeptFolder(const NetAddress& origin);

// A hub queues for each link it has not served before everything it
// keeps, oldest first: a board that joins catches up from the hub alone.
// The first run takes the links it finds as served.
void CatchUpNewLinks(Context& c, const NetConfig& cfg);

// "1 member", "2 members".
std::string Counted(long n, const char* one, const char* many);

}  // namespace qpnet
