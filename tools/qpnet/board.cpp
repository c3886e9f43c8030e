#include "tools/qpnet/board.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "tools/qpnet/crypto.h"
#include "tools/qpnet/folders.h"

namespace qpnet {
namespace {

std::string TimeStamp(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  struct tm tm;
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m-%d-%Y %H:%M:%S", &tm);
  return buf;
}

std::string Trimmed(std::string t) {
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
  return t;
}

// BSO names: the link's net and node in hex, 8.3; a point gets a folder.
std::string OutboundBase(const NetLink& link) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04x%04x", link.address.net, link.address.node);
  std::string base = link.outbound + "/" + buf;
  if (link.address.point) {
    std::snprintf(buf, sizeof buf, ".pnt/%08x", link.address.point);
    base += buf;
  }
  return base;
}

void WriteWhole(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    data.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

NetConfig ReadNetConfig(Context& c) {
  if (!c.files.Exists(kNetConfigName))
    throw std::runtime_error(std::string("no ") + kNetConfigName + " here: run qpnet init first");
  std::string why;
  const auto cfg = ParseNetConfig(c.files.ReadAll(kNetConfigName), &why);
  if (!cfg) throw std::runtime_error(why);
  return *cfg;
}

void Log(Context& c, const std::string& text) {
  c.files.AppendText(kNetLogName, TimeStamp(c.now()) + "  " + text + "\n");
  if (c.report) c.report(text);
}

std::string Init(Context& c, const NetConfig& config) {
  StartCrypto();
  std::string public_key;
  if (c.files.Exists(kNetSecretKeyName)) {
    // The board keeps its key: the other boards know it by it.
    const auto secret = FromHex(Trimmed(c.files.ReadAll(kNetSecretKeyName)));
    if (!secret || secret->size() != 64)
      throw std::runtime_error(std::string(kNetSecretKeyName) + " is damaged");
    public_key = secret->substr(32);
  } else {
    const KeyPair k = MakeKeyPair();
    auto f = c.files.Open(kNetSecretKeyName, platform::OpenMode::kCreatePrivate);
    f->WriteAt(0, HexText(k.secret_key) + "\n");
    f->Sync();
    public_key = k.public_key;
  }
  const std::string line =
      config.address.Text() + " " + HexText(public_key) + " " + config.name + "\n";
  c.files.WriteAll(kNetPublicKeyName, line);
  c.files.WriteAll(kNetConfigName, FormatNetConfig(config));
  MakeFolder(c, kNetFolder);
  if (!c.files.Exists(kNetKeysName)) {
    c.files.WriteAll(kNetKeysName,
                     "# The other boards of the network: address, public key, name.\n"
                     "# Add the line each sysop sends you (his qpnet.pub).\n");
  }
  return line;
}

std::string ListingFileName(const NetAddress& origin, uint64_t sequence, bool delta,
                            const char* kind) {
  return std::string(kind) + "-" + origin.PathName() + "-" + std::to_string(sequence) +
         (delta ? ".qpd" : ".qpl");
}

std::string KeptFolder(const NetAddress& origin) {
  return std::string(kNetFolder) + "/keep/" + origin.PathName();
}

std::string Counted(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

// The sequence of a queued copy of origin's listings, from its .flo line;
// nullopt for every other line (binkd's own, other programs' files).
std::string_view Bare(std::string_view line) {
  if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '~')) line.remove_prefix(1);
  return line;
}

struct QueuedFile {
  uint64_t sequence;
  std::string path;
};
std::optional<QueuedFile> Queued(std::string_view line, const std::string& prefix) {
  line = Bare(line);
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string path(line);
  line.remove_prefix(prefix.size());
  if (line.size() < 5 ||
      (line.substr(line.size() - 4) != ".qpl" && line.substr(line.size() - 4) != ".qpd"))
    return std::nullopt;
  line.remove_suffix(4);
  uint64_t n = 0;
  const auto r = std::from_chars(line.data(), line.data() + line.size(), n);
  if (r.ec != std::errc() || r.ptr != line.data() + line.size()) return std::nullopt;
  return QueuedFile{n, path};
}

// Holds binkd's busy flag of one link: while it is there binkd is not
// sending to that link, and its .flo may change.
class BusyFlag {
 public:
  BusyFlag(Context& c, const NetLink& link, const std::string& base) : path_(base + ".bsy") {
    int waited = 0;
    for (;;) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd_ >= 0) break;
      if (errno != EEXIST)
        throw std::runtime_error("cannot make " + path_ + ": " + std::strerror(errno));
      if (waited >= c.busy_wait_ms)
        throw std::runtime_error(path_ + " stays: binkd is busy with " + link.address.Text() +
                                 "; try again later");
      ::poll(nullptr, 0, 100);
      waited += 100;
    }
    WriteWhole(fd_, std::to_string(::getpid()) + "\n", path_);
    ::close(fd_);
  }
  ~BusyFlag() { ::unlink(path_.c_str()); }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  std::string path_;
  int fd_ = -1;
};

std::string ReadPath(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// One link's .flo: the older queued listings of origin leave it (and their
// copies the disk); `add`, when given, is attached. Written beside and
// renamed, under binkd's busy flag.
void RewriteFlo(Context& c, const NetLink& link, const NetAddress& origin, uint64_t sequence,
                bool delta, const char* kind, const std::string& add) {
  if (delta && add.empty()) return;  // a delta takes the place of nothing
  const std::string base = OutboundBase(link);
  std::error_code ec;
  std::filesystem::create_directories(base.substr(0, base.rfind('/')), ec);
  BusyFlag busy(c, link, base);
  const std::string flo = base + ".flo";
  auto append = [&] {
    const int fd = ::open(flo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + flo + ": " + std::strerror(errno));
    try {
      WriteWhole(fd, "^" + add + "\n", flo);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
  };
  if (delta) return append();  // the queue is not read
  const std::string before = ReadPath(flo);
  const std::string prefix =
      AbsolutePath(c, std::string(kNetFolder) + "/out/" + link.address.PathName() + "/" + kind +
                          "-" + origin.PathName() + "-");
  std::string after;
  bool changed = false, present = false;
  size_t at = 0;
  while (at < before.size()) {
    size_t end = before.find('\n', at);
    if (end == std::string::npos) end = before.size();
    const std::string_view line = std::string_view(before).substr(at, end - at);
    at = end + 1;
    const auto queued = Queued(line, prefix);
    if (queued && !delta && queued->sequence < sequence) {
      ::unlink(queued->path.c_str());
      changed = true;
      continue;
    }
    if (!add.empty() && Bare(line) == add) {  // queued again: once is enough
      present = true;
      continue;
    }
    after.append(line);
    after.push_back('\n');
  }
  if (!changed) {
    // Nothing superseded (the link fetched the older ones): appended.
    if (!add.empty() && !present) append();
    return;
  }
  if (!add.empty()) after += "^" + add + "\n";
  const std::string temp = base + ".qpn";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + temp + ": " + std::strerror(errno));
  try {
    WriteWhole(fd, after, temp);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(temp.c_str(), flo.c_str()) != 0)
    throw std::runtime_error("cannot rename " + temp + ": " + std::strerror(errno));
}

// One sync for each file system the queues are on (normally one): the
// copies, their folders and every .flo made durable together, instead of a
// sync a link.
void SyncFileSystems(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<dev_t> done;
  for (const std::string& p : paths) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) continue;
    if (std::find(done.begin(), done.end(), st.st_dev) != done.end()) continue;
    done.push_back(st.st_dev);
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    ::syncfs(fd);
    ::close(fd);
  }
}

}  // namespace

std::vector<std::pair<NetAddress, std::string>> QueueListing(
    Context& c, const std::vector<NetLink>& all, const std::vector<NetLink>& to,
    const std::string& path, const NetAddress& origin, uint64_t sequence, bool delta,
    const char* kind) {
  const std::string name = ListingFileName(origin, sequence, delta, kind);
  std::vector<std::string> touched{AbsolutePath(c, kNetFolder)};
  std::vector<std::pair<NetAddress, std::string>> failures;
  for (const NetLink& link : all) {
    const bool wanted = std::any_of(to.begin(), to.end(),
                                    [&](const NetLink& l) { return l.address == link.address; });
    std::string copy;
    try {
      if (wanted) {
        const std::string folder = std::string(kNetFolder) + "/out/" + link.address.PathName();
        MakeFolder(c, folder);
        copy = folder + "/" + name;
        // A second name for the same bytes (one left by an earlier run goes
        // first); a copy where the file system has no hard links.
        if (!c.files.Link(path, copy)) {
          c.files.Remove(copy, true);
          if (!c.files.Link(path, copy)) c.files.WriteAll(copy, c.files.ReadAll(path));
        }
        copy = AbsolutePath(c, copy);
      }
      RewriteFlo(c, link, origin, sequence, delta, kind, copy);
      touched.push_back(link.outbound);
    } catch (const std::exception& e) {
      if (!copy.empty()) ::unlink(copy.c_str());
      failures.emplace_back(link.address, e.what());
    }
  }
  SyncFileSystems(touched);
  return failures;
}

namespace {

// "21.1.101" (and "21.1.101.5") back to its address.
std::optional<NetAddress> FromPathName(const std::string& name) {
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

}  // namespace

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
  const std::string served = "\n" + c.files.ReadAll(served_name);
  std::vector<NetLink> joined;
  for (const NetLink& link : cfg.links)
    if (served.find("\n" + link.address.Text() + "\n") == std::string::npos) joined.push_back(link);
  if (joined.empty()) {
    if (served.size() != links_text.size() + 1) c.files.WriteAll(served_name, links_text);
    return;
  }
  const std::string keep = std::string(kNetFolder) + "/keep";
  for (const std::string& origin_name : ListFolder(c, keep)) {
    const auto origin = FromPathName(origin_name);
    if (!origin) continue;
    struct Kept {
      uint64_t sequence;
      bool delta;
      std::string path;
    };
    std::vector<Kept> files;
    const std::string prefix = "qpn-" + origin->PathName() + "-";
    for (const std::string& name : ListFolder(c, KeptFolder(*origin))) {
      const auto q = Queued(name, prefix);
      if (q) files.push_back({q->sequence, name.back() == 'd', KeptFolder(*origin) + "/" + name});
    }
    std::sort(files.begin(), files.end(),
              [](const Kept& a, const Kept& b) { return a.sequence < b.sequence; });
    for (const NetLink& link : joined) {
      if (link.address == *origin) continue;
      for (const Kept& k : files) {
        for (const auto& [address, why] :
             QueueListing(c, {link}, {link}, k.path, *origin, k.sequence, k.delta))
          Log(c, "could not queue what the hub keeps of " + origin->Text() + " for " +
                     address.Text() + ": " + why);
      }
    }
  }
  for (const NetLink& link : joined)
    Log(c, "new link " + link.address.Text() + ": queued what the hub keeps of every board");
  c.files.WriteAll(served_name, links_text);
}

std::string Status(Context& c) {
  const NetConfig cfg = ReadNetConfig(c);
  std::string out = "Network " + cfg.network + ": this board is " + cfg.address.Text() + " " +
                    cfg.name + (cfg.is_hub() ? " (hub)" : "") + "\n";
  for (const NetLink& l : cfg.links)
    out += "  link " + l.address.Text() + ", outbound " + l.outbound + "\n";
  const auto keys = KnownBoards(c.files);
  out += "Known boards: " + std::to_string(keys.size()) + "\n";
  for (const BoardKey& k : keys) {
    std::string why;
    const auto store = LoadStore(c.files, k.address, &why);
    if (!store) {
      out += "  " + k.address.Text() + ": no listing yet\n";
      continue;
    }
    const StoreHeader& h = store->header;
    out += "  " + k.address.Text() + " " + h.name + ": listing " + std::to_string(h.sequence) +
           " of " + TimeStamp(h.created) + ", came " + TimeStamp(h.received) + ", " +
           std::to_string(h.members) + (h.members == 1 ? " member\n" : " members\n");
  }
  // What was refused: the last such lines of the log.
  std::vector<std::string> refused;
  if (c.files.Exists(kNetLogName)) {
    const std::string log = c.files.ReadAll(kNetLogName);
    size_t at = 0;
    while (at < log.size()) {
      size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      if (line.find(": refused: ") != std::string::npos) refused.push_back(line);
      at = end + 1;
    }
  }
  if (refused.empty()) {
    out += "Nothing refused.\n";
  } else {
    out += "Refused: " + std::to_string(refused.size()) +
           (refused.size() == 1 ? " file" : " files") + " (the latest last):\n";
    const size_t from = refused.size() > 10 ? refused.size() - 10 : 0;
    for (size_t i = from; i < refused.size(); ++i) out += "  " + refused[i] + "\n";
  }
  return out;
}

}  // namespace qpnet
