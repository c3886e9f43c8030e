/*
 * Stores early deltas as files whose names carry all that is known about them, so no index has to
 * be kept in step. Hold adds one, HeldDeltas reads the folder back in order, and DropHeld removes
 * one once the importer is done with it. Callers need the board lock, because Hold clears away
 * half-written files and would otherwise delete another run's.
 */
#include "tools/qpnet/held.h"

#include <algorithm>
#include <charconv>

#include "tools/qpnet/folders.h"

namespace qpnet {
namespace {

std::string HeldFolder(const NetAddress& origin) {
  return std::string(kNetFolder) + "/held/" + origin.PathName();
}

// The whole text must be digits that fit 64 bits; "12x" and an empty text fail.
bool Number(std::string_view digits, uint64_t* n) {
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), *n);
  return !digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

std::optional<HeldDelta> Parse(const std::string& folder, std::string_view name) {
  HeldDelta h;
  h.path = folder + "/" + std::string(name);
  const size_t at = name.find('@');
  if (at != std::string_view::npos) {
    h.from = ParsePathName(name.substr(at + 1));
    if (!h.from) return std::nullopt;
    name = name.substr(0, at);
  }
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || name.size() < 4 || name.substr(name.size() - 4) != ".qpd")
    return std::nullopt;
  if (!Number(name.substr(0, dash), &h.base) ||
      !Number(name.substr(dash + 1, name.size() - 4 - dash - 1), &h.sequence))
    return std::nullopt;
  return h;
}

}  // namespace

std::vector<HeldDelta> HeldDeltas(Context& c, const NetAddress& origin) {
  std::vector<HeldDelta> held;
  const std::string folder = HeldFolder(origin);
  for (const std::string& name : ListFolder(c, folder))
    if (const auto h = Parse(folder, name)) held.push_back(*h);
  std::sort(held.begin(), held.end(), [](const HeldDelta& a, const HeldDelta& b) {
    return a.base != b.base ? a.base < b.base : a.sequence < b.sequence;
  });
  return held;
}

std::string Hold(Context& c, const NetAddress& origin, uint64_t base, uint64_t sequence,
                 const std::optional<NetAddress>& from, std::string_view file) {
  const std::string folder = HeldFolder(origin);
  uint64_t bytes = file.size();
  size_t count = 0;
  for (const std::string& name : ListFolder(c, folder)) {
    const auto h = Parse(folder, name);
    if (!h) {  // a write cut short
      c.files.Remove(folder + "/" + name, true);
      continue;
    }
    // The sequence alone decides, so a copy from a second link is not stored again.
    if (h->sequence == sequence) return "";
    ++count;
    bytes += c.files.Open(h->path, platform::OpenMode::kRead)->Size();
  }
  // count leaves out the new delta while bytes includes it: with 63 waiting, a 64th still fits.
  if (count >= kMaxHeldDeltas || bytes > kMaxHeldBytes)
    return Counted(static_cast<long>(count), "delta", "deltas") + " of " + origin.Text() +
           " wait for their base already";
  MakeFolder(c, folder);
  const std::string path = folder + "/" + std::to_string(base) + "-" + std::to_string(sequence) +
                           ".qpd" + (from ? "@" + from->PathName() : std::string());
  {
    auto f = c.files.Open(path + ".new", platform::OpenMode::kCreate);
    f->WriteAt(0, file);
    f->Sync();
  }
  // Only a fully synced file gets the final name, so a name that parses stands for a complete
  // delta.
  c.files.Rename(path + ".new", path);
  SyncFolder(c, folder);
  return "";
}

void DropHeld(Context& c, const HeldDelta& held) { c.files.Remove(held.path, true); }

}  // namespace qpnet
