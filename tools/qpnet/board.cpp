/*
 * Sets up a board's place in the network, queues files for its links and reports how things stand.
 * Init writes the keys and the configuration, and ReadNetConfig refuses to go on until that
 * configuration exists. QueueForLink leaves a copy of a file for one link and lists it in the
 * outbound folder that binkd reads. Status draws on the configuration, the key list, the stores
 * and the log that Log appends to. Failures are thrown as std::runtime_error with text meant for
 * the sysop.
 */
#include "tools/qpnet/board.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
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
  // Net 5020, node 1042 gives "139c0412"; point 5 of that node gives "139c0412.pnt/00000005".
  std::snprintf(buf, sizeof buf, "%04x%04x", link.address.net, link.address.node);
  std::string base = link.outbound + "/" + buf;
  if (link.address.point) {
    std::snprintf(buf, sizeof buf, ".pnt/%08x", link.address.point);
    base += buf;
  }
  return base;
}

// write may take only part of the data, so the loop goes on with the rest: if 4 of 10 bytes go
// out, the next call offers 6. An interrupted call is repeated; a result of zero counts as
// failure, so the loop cannot spin.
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

// The log line is written before the optional report callback runs.
void Log(Context& c, const std::string& text) {
  c.files.AppendText(kNetLogName, TimeStamp(c.now()) + "  " + text + "\n");
  if (c.report) c.report(text);
}

// Can be run again: the configuration and public line are rewritten, while an existing secret key
// and key list are kept. Returns the public line, the same text that goes into the public key
// file.
std::string Init(Context& c, const NetConfig& config) {
  StartCrypto();
  std::string public_key;
  if (c.files.Exists(kNetSecretKeyName)) {
    // The board keeps its key: the other boards know it by it.
    const auto secret = FromHex(Trimmed(c.files.ReadAll(kNetSecretKeyName)));
    // The decoded secret key is 64 bytes and its last 32 are the public key, so the public line
    // can be rebuilt from this file alone.
    if (!secret || secret->size() != 64)
      throw std::runtime_error(std::string(kNetSecretKeyName) + " is damaged");
    public_key = secret->substr(32);
  } else {
    const KeyPair k = MakeKeyPair();
    auto f = c.files.Open(kNetSecretKeyName, platform::OpenMode::kCreatePrivate);
    f->WriteAt(0, HexText(k.secret_key) + "\n");
    // The secret key is synced before the public line is written from it.
    f->Sync();
    public_key = k.public_key;
  }
  const std::string line =
      config.address.Text() + " " + HexText(public_key) + " " + config.name + "\n";
  c.files.WriteAll(kNetPublicKeyName, line);
  c.files.WriteAll(kNetConfigName, FormatNetConfig(config));
  MakeFolder(c, kNetFolder);
  // Written only when missing, because the sysop adds the other boards' lines to it by hand.
  if (!c.files.Exists(kNetKeysName)) {
    c.files.WriteAll(kNetKeysName,
                     "# The other boards of the network: address, public key, name.\n"
                     "# Add the line each sysop sends you (his qpnet.pub).\n");
  }
  return line;
}

// Each link gets its own copy under out/, so one link's delivery does not depend on another's or
// on the source file staying in place.
void QueueForLink(Context& c, const NetLink& link, const std::string& source_path,
                  const std::string& name) {
  const std::string folder = std::string(kNetFolder) + "/out/" + link.address.PathName();
  MakeFolder(c, folder);
  const std::string copy = folder + "/" + name;
  {
    const std::string bytes = c.files.ReadAll(source_path);
    auto f = c.files.Open(copy + ".tmp", platform::OpenMode::kCreate);
    f->WriteAt(0, bytes);
    f->Sync();
  }
  // The copy takes its final name only once it is complete and synced, and only then is it listed
  // for binkd.
  c.files.Rename(copy + ".tmp", copy);

  const std::string base = OutboundBase(link);
  // OutboundBase puts a slash before the hex name, so there is always one to find. For a point
  // this also creates the .pnt folder.
  const size_t slash = base.rfind('/');
  std::error_code ec;
  std::filesystem::create_directories(base.substr(0, slash), ec);
  // binkd's busy flag: while it is there binkd is sending to this link, and
  // the .flo must not change under it.
  const std::string bsy = base + ".bsy";
  int waited = 0;
  int flag = -1;
  for (;;) {
    // O_EXCL makes testing for the flag and taking it one step, so two programs cannot both hold
    // it.
    flag = ::open(bsy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (flag >= 0) break;
    if (errno != EEXIST)
      throw std::runtime_error("cannot make " + bsy + ": " + std::strerror(errno));
    // With busy_wait_ms at 250 the flag is tried at 0, 100, 200 and 300 ms, then this gives up.
    // Zero means a single try.
    if (waited >= c.busy_wait_ms)
      throw std::runtime_error(bsy + " stays: binkd is busy with " + link.address.Text() +
                               "; try again later");
    ::poll(nullptr, 0, 100);
    waited += 100;
  }
  WriteWhole(flag, std::to_string(::getpid()) + "\n", bsy);
  ::close(flag);
  try {
    const std::string flo = base + ".flo";
    // O_APPEND keeps the entries already waiting for this link.
    const int fd = ::open(flo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + flo + ": " + std::strerror(errno));
    // The "^" tells the mailer to delete the file once it is sent, which is why the entry names
    // the link's copy and not the source.
    WriteWhole(fd, "^" + AbsolutePath(c, copy) + "\n", flo);
    ::fsync(fd);
    ::close(fd);
  } catch (...) {
    ::unlink(bsy.c_str());
    // The flag is removed before the error goes on; left behind, it would hold up later sends to
    // this link.
    throw;
  }
  ::unlink(bsy.c_str());
}

std::string Status(Context& c) {
  const NetConfig cfg = ReadNetConfig(c);
  std::string out = "Network " + cfg.network + ": this board is " + cfg.address.Text() + " " +
                    cfg.name + (cfg.is_hub() ? " (hub)" : "") + "\n";
  for (const NetLink& l : cfg.links)
    out += "  link " + l.address.Text() + ", outbound " + l.outbound + "\n";
  // A missing key list counts as no known boards.
  const auto keys = c.files.Exists(kNetKeysName) ? ParseKeys(c.files.ReadAll(kNetKeysName))
                                                 : std::vector<BoardKey>{};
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
      // A last line without a newline is still read, up to the end of the log.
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
    // Only the last ten are shown, though the count covers all: with 13 refusals the list starts
    // at index 3.
    const size_t from = refused.size() > 10 ? refused.size() - 10 : 0;
    for (size_t i = from; i < refused.size(); ++i) out += "  " + refused[i] + "\n";
  }
  return out;
}

}  // namespace qpnet
