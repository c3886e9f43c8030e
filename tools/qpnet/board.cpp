/*
 * Sets up a board on the network, reads its configuration back, and provides the lock, the log and
 * the status report. Init writes the key pair, the public line, the configuration and the folders;
 * ReadNetConfig refuses to go on until the configuration exists. Log and Status are tied together
 * by the log file: Status finds refused files by searching the logged text.
 */
#include "tools/qpnet/board.h"

#include <ctime>
#include <stdexcept>

#include "tools/qpnet/crypto.h"
#include "tools/qpnet/folders.h"
#include "tools/qpnet/held.h"

namespace qpnet {
namespace {

// Gives local time, so the same moment reads differently under another time zone. The text is 19
// characters long and fits the buffer.
std::string TimeStamp(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  struct tm tm;
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m-%d-%Y %H:%M:%S", &tm);
  return buf;
}

// Strips the line end that Init writes after the key, and any trailing spaces, before the hex is
// decoded. Leading blanks stay.
std::string Trimmed(std::string t) {
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
  return t;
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

// The open file is kept in file_ so that it outlives the constructor.
BoardLock::BoardLock(Context& c) {
  file_ = c.files.Open("qpnet.lck", platform::OpenMode::kReadWrite);
  file_->Lock();
}

// The log line is written before the optional report is called. Status looks for ": refused: " in
// these lines, so a change to that wording must be made in both places.
void Log(Context& c, const std::string& text) {
  c.files.AppendText(kNetLogName, TimeStamp(c.now()) + "  " + text + "\n");
  if (c.report) c.report(text);
}

// Can be run again to change the configuration: the public line and the configuration are
// rewritten, while an existing secret key and list of known boards are kept.
std::string Init(Context& c, const NetConfig& config) {
  StartCrypto();
  std::string public_key;
  if (c.files.Exists(kNetSecretKeyName)) {
    // The board keeps its key: the other boards know it by it.
    const auto secret = FromHex(Trimmed(c.files.ReadAll(kNetSecretKeyName)));
    if (!secret || secret->size() != 64)
      throw std::runtime_error(std::string(kNetSecretKeyName) + " is damaged");
    // The secret key's 64 bytes end with the 32 of the public key, so the public line can be
    // rebuilt from this one file.
    public_key = secret->substr(32);
  } else {
    const KeyPair k = MakeKeyPair();
    auto f = c.files.Open(kNetSecretKeyName, platform::OpenMode::kCreatePrivate);
    f->WriteAt(0, HexText(k.secret_key) + "\n");
    // The secret key is synced before the public line is written, so that no public key is given
    // out whose secret half is not yet on disk.
    f->Sync();
    public_key = k.public_key;
  }
  const std::string line =
      config.address.Text() + " " + HexText(public_key) + " " + config.name + "\n";
  c.files.WriteAll(kNetPublicKeyName, line);
  c.files.WriteAll(kNetConfigName, FormatNetConfig(config));
  MakeFolder(c, kNetFolder);
  // binkd will not start while a node's obox is missing.
  for (const NetLink& link : config.links) MakeFolder(c, OutboxFolder(link.address));
  // Created just once, because the sysop adds the other boards' lines to it by hand.
  if (!c.files.Exists(kNetKeysName)) {
    c.files.WriteAll(kNetKeysName,
                     "# The other boards of the network: address, public key, name.\n"
                     "# Add the line each sysop sends you (his qpnet.pub).\n");
  }
  return line;
}

// Kind "list", sequence 12 and a delta give "list-", the origin's path name, then "-12.qpd"; a
// full listing ends in ".qpl".
std::string ListingFileName(const NetAddress& origin, uint64_t sequence, bool delta,
                            const char* kind) {
  return std::string(kind) + "-" + origin.PathName() + "-" + std::to_string(sequence) +
         (delta ? ".qpd" : ".qpl");
}

std::string Counted(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Status(Context& c) {
  const NetConfig cfg = ReadNetConfig(c);
  std::string out = "Network " + cfg.network + ": this board is " + cfg.address.Text() + " " +
                    cfg.name + (cfg.is_hub() ? " (hub)" : "") + "\n";
  for (const NetLink& l : cfg.links)
    out += "  link " + l.address.Text() + ", outbox " + AbsolutePath(c, OutboxFolder(l.address)) +
           "\n";
  const auto keys = KnownBoards(c.files);
  out += "Known boards: " + std::to_string(keys.size()) + "\n";
  for (const BoardKey& k : keys) {
    std::string why;
    const auto store = LoadStore(c.files, k.address, &why);
    // Counted before the store is looked at, because deltas can be held back for a board that has
    // no listing yet.
    const size_t held = HeldDeltas(c, k.address).size();
    const std::string held_text =
        held ? ", " + Counted(static_cast<long>(held), "delta", "deltas") + " held back" : "";
    if (!store) {
      out += "  " + k.address.Text() + ": no listing yet" + held_text + "\n";
      continue;
    }
    const StoreHeader& h = store->header;
    out += "  " + k.address.Text() + " " + h.name + ": listing " + std::to_string(h.sequence) +
           " of " + TimeStamp(h.created) + ", came " + TimeStamp(h.received) + ", " +
           Counted(h.members, "member", "members") + held_text + "\n";
  }
  // What was refused: the last such lines of the log.
  std::vector<std::string> refused;
  if (c.files.Exists(kNetLogName)) {
    const std::string log = c.files.ReadAll(kNetLogName);
    size_t at = 0;
    while (at < log.size()) {
      size_t end = log.find('\n', at);
      // A last line without a newline is still read; at then passes the end of the log and the
      // loop stops.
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
    // The heading counts all refused lines, but the last ten are shown: with 13, from is 3 and
    // entries 3 to 12 are printed.
    const size_t from = refused.size() > 10 ? refused.size() - 10 : 0;
    for (size_t i = from; i < refused.size(); ++i) out += "  " + refused[i] + "\n";
  }
  return out;
}

}  // namespace qpnet
