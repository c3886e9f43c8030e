// The outboxes binkd sends from: a file queued for many links is one kept
// file with a hard link in each link's outbox.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <stdexcept>

#include "tools/qpnet/board.h"
#include "tools/qpnet/folders.h"

namespace qpnet {
namespace {

// A copy made where a hard link could not be: the link count does not
// see it, so the older file is looked for in every outbox.
constexpr const char* kCopiedMark = ".copied";

// The sequence of a file named `prefix`<sequence>.qpl or .qpd.
std::optional<uint64_t> SequenceOf(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  if (name.size() < 5 ||
      (name.substr(name.size() - 4) != ".qpl" && name.substr(name.size() - 4) != ".qpd"))
    return std::nullopt;
  name.remove_suffix(4);
  uint64_t n = 0;
  const auto r = std::from_chars(name.data(), name.data() + name.size(), n);
  if (r.ec != std::errc() || r.ptr != name.data() + name.size()) return std::nullopt;
  return n;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

int LinkErrno(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// One link's copy of the kept file: a hard link, one system call when the
// outbox is there. A file of that name already in the outbox is this one
// queued before, or one an earlier run left, which goes. Where the file
// system has no hard links, a copy (written under a dot name, which binkd
// does not send, then renamed).
void LinkInto(Context& c, const NetAddress& link, const std::string& kept) {
  const std::string name = BaseName(kept);
  const std::string box = OutboxFolder(link);
  const std::string from = AbsolutePath(c, kept), to = AbsolutePath(c, box + "/" + name);
  int err = LinkErrno(from, to);
  if (err == ENOENT) {
    MakeFolder(c, box);
    err = LinkErrno(from, to);
  }
  if (err == EEXIST) {
    if (SameFile(from, to)) return;
    ::unlink(to.c_str());
    err = LinkErrno(from, to);
  }
  if (err == 0) return;
  if (err != EXDEV && err != EPERM && err != EMLINK && err != ENOTSUP)
    throw std::runtime_error("cannot link " + to + ": " + std::strerror(err));
  const std::string temp = box + "/." + name + ".new";
  c.files.WriteAll(temp, c.files.ReadAll(kept));
  c.files.Rename(temp, box + "/" + name);
  c.files.WriteAll(kept + kCopiedMark, "");
}

// One sync for the file system of qpnet/: the kept file, its links and
// their folders made durable together, instead of a sync a link.
void SyncQueues(Context& c) {
  const int fd = ::open(AbsolutePath(c, kNetFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

// Every kept file of origin and kind older than `sequence` leaves the
// outboxes and the disk. Its link count, less the kept name, is the
// number of outboxes that still hold it: none once binkd has sent it to
// every link, and then no outbox is looked at.
void Supersede(Context& c, const std::vector<NetLink>& all, const NetAddress& origin,
               uint64_t sequence, const char* kind) {
  const std::string folder = KeptFolder(origin);
  const std::string prefix = std::string(kind) + "-" + origin.PathName() + "-";
  const auto names = ListFolder(c, folder);
  const std::set<std::string> present(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string kept = folder + "/" + name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".new") {  // a write cut short
      c.files.Remove(kept, true);
      continue;
    }
    const auto s = SequenceOf(name, prefix);
    if (!s || *s >= sequence) continue;
    const bool copied = present.count(name + kCopiedMark) > 0;
    struct stat st;
    long waiting =
        ::stat(AbsolutePath(c, kept).c_str(), &st) == 0 ? static_cast<long>(st.st_nlink) - 1 : 0;
    if (waiting > 0 || copied) {
      for (const NetLink& link : all) {
        const std::string queued = AbsolutePath(c, OutboxFolder(link.address) + "/" + name);
        if (::unlink(queued.c_str()) == 0 && !copied && --waiting == 0) break;
      }
    }
    c.files.Remove(kept, true);
    if (copied) c.files.Remove(kept + kCopiedMark, true);
  }
}

}  // namespace

std::string OutboxFolder(const NetAddress& link) {
  return std::string(kNetFolder) + "/out/" + link.PathName();
}

std::string KeptFolder(const NetAddress& origin) {
  return std::string(kNetFolder) + "/keep/" + origin.PathName();
}

std::string Keep(Context& c, const NetAddress& origin, const std::string& name,
                 std::string_view bytes) {
  const std::string folder = KeptFolder(origin);
  MakeFolder(c, folder);
  const std::string path = folder + "/" + name;
  c.files.WriteAll(path + ".new", bytes);
  c.files.Rename(path + ".new", path);
  return path;
}

std::vector<std::pair<NetAddress, std::string>> QueueListing(
    Context& c, const std::vector<NetLink>& all, const std::vector<NetLink>& to,
    const std::string& kept, const NetAddress& origin, uint64_t sequence, bool delta,
    const char* kind) {
  std::vector<std::pair<NetAddress, std::string>> failures;
  for (const NetLink& link : to) {
    try {
      LinkInto(c, link.address, kept);
    } catch (const std::exception& e) {
      failures.emplace_back(link.address, e.what());
    }
  }
  // The new one is queued before the older ones go: a kill in between
  // leaves one more file to send, not one less.
  if (!delta) Supersede(c, all, origin, sequence, kind);
  SyncQueues(c);
  return failures;
}

void CatchUpNewLinks(Context& c, const NetConfig& cfg) {
  if (!cfg.is_hub()) return;
  const std::string served_name = std::string(kNetFolder) + "/links.served";
  std::string links_text;
  for (const NetLink& link : cfg.links) links_text += link.address.Text() + "\n";
  if (!c.files.Exists(served_name)) {
    MakeFolder(c, kNetFolder);
    c.files.WriteAll(served_name, links_text);
    return;
  }
  const std::string served_text = c.files.ReadAll(served_name);
  if (served_text == links_text) return;  // every import of a hub comes here
  std::set<std::string> served;
  for (size_t at = 0; at < served_text.size();) {
    size_t end = served_text.find('\n', at);
    if (end == std::string::npos) end = served_text.size();
    served.insert(served_text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<NetLink> joined;
  for (const NetLink& link : cfg.links)
    if (!served.count(link.address.Text())) joined.push_back(link);
  const std::string keep = std::string(kNetFolder) + "/keep";
  if (!joined.empty()) {
    for (const std::string& origin_name : ListFolder(c, keep)) {
      const auto origin = ParsePathName(origin_name);
      if (!origin || *origin == cfg.address) continue;  // its own: the export's full listing
      const std::string prefix = "qpn-" + origin->PathName() + "-";
      for (const std::string& name : ListFolder(c, KeptFolder(*origin))) {
        if (!SequenceOf(name, prefix)) continue;
        for (const NetLink& link : joined) {
          if (link.address == *origin) continue;
          try {
            LinkInto(c, link.address, KeptFolder(*origin) + "/" + name);
          } catch (const std::exception& e) {
            Log(c, "could not queue what the hub keeps of " + origin->Text() + " for " +
                       link.address.Text() + ": " + e.what());
          }
        }
      }
    }
    SyncQueues(c);
    for (const NetLink& link : joined)
      Log(c, "new link " + link.address.Text() + ": queued what the hub keeps of every board");
  }
  c.files.WriteAll(served_name, links_text);
}

}  // namespace qpnet
