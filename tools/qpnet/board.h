// qpnet's view of one door directory: its network configuration, keys and
// files, and the four operations of the qpnet program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// The text of qpnet status.
std::string Status(Context& c);

// Queues a file in binkd's outbound for one link (a BSO file attach with
// "^": binkd removes the copy once sent). The copy is made beside the door's
// other network files, so that the original can go at once.
void QueueForLink(Context& c, const NetLink& link, const std::string& source_path,
                  const std::string& name);

}  // namespace qpnet
