// qpnet's view of one door directory: its network configuration, keys and
// files, and the four operations of the qpnet program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
};

// The configuration (throws std::runtime_error with the reason).
NetConfig ReadNetConfig(Context& c);

// The lock every export, import and key-list publication of a board holds
// for its whole run (qpnet.lck, beside qpnet.cfg): binkd starts an import for every
// file of every session, sessions run side by side, and cron's export may
// come at the same time; the runs share the kept files, the outboxes and
// the served links, so they go one after the other.
class BoardLock {
 public:
  explicit BoardLock(Context& c);
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

 private:
  std::unique_ptr<platform::File> file_;
};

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

enum class Imported { kAccepted, kHeld, kRefused };
// Checks a listing completely and, when it passes, makes it the store of
// its origin; refused files change nothing and are logged with the reason.
// A delta that passes every check but arrives before the listing it builds
// on is held back (qpnet/held/) and applied once that has been; each
// accepted listing applies whatever waited for it.
// from: the address binkd received it from, if known (not forwarded back).
Imported ImportListing(Context& c, const std::string& path, const std::optional<NetAddress>& from);
// The same; true when accepted now.
inline bool Import(Context& c, const std::string& path, const std::optional<NetAddress>& from) {
  return ImportListing(c, path, from) == Imported::kAccepted;
}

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

// qpnet/out/21.1.100: the link's outbox. binkd sends what is in it (the
// obox of the link's node line) and removes each file once sent; qpnet
// only ever adds whole files to it, by a hard link.
std::string OutboxFolder(const NetAddress& link);

// qpnet/keep/21.1.101: what this board last queued of that origin, the
// latest full listing and the deltas since (and its latest key list).
// Every copy waiting in an outbox is a hard link of one of these, so the
// bytes are stored once however many links, and a file's link count says
// how many outboxes still hold it. A hub serves a link that joins from it.
std::string KeptFolder(const NetAddress& origin);

// Writes `bytes` into the kept folder of origin under `name` (beside, then
// renamed); the path, for QueueListing. Made durable with the queues.
std::string Keep(Context& c, const NetAddress& origin, const std::string& name,
                 std::string_view bytes);

// Queues the kept file `kept` (named by ListingFileName) for each of `to`:
// one hard link into each outbox, nothing else per link. Then a full
// listing (or key list) takes the place of every older one and delta of
// the same origin and kind still kept: their copies leave the outboxes of
// `all` that hold them (looked for only while the link count says some do)
// and the disk. A delta takes the place of nothing, since the next ones
// build on it. One file-system sync, whatever the number of links. Returns
// the links it could not be queued for, with the reason.
std::vector<std::pair<NetAddress, std::string>> QueueListing(
    Context& c, const std::vector<NetLink>& all, const std::vector<NetLink>& to,
    const std::string& kept, const NetAddress& origin, uint64_t sequence, bool delta,
    const char* kind = "qpn");

// A hub queues for each link it has not served before everything it
// keeps of the other boards: a board that joins catches up from the hub
// alone, in whatever order binkd sends the files.
// The first run takes the links it finds as served.
void CatchUpNewLinks(Context& c, const NetConfig& cfg);

// "1 member", "2 members".
std::string Counted(long n, const char* one, const char* many);

}  // namespace qpnet
