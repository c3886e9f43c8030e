#include "tools/qpnet/listing.h"

#include "shared/net/net_config.h"
#include "shared/records.h"

namespace {

// Lowest byte first: 300 in 2 bytes becomes 0x2C 0x01. Bits above the given width are dropped, so
// values must fit.
void Put(std::string& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One length byte limits the text to 255 bytes; a longer one would get a wrong length and break
// the reading of all that follows.
void PutText(std::string& b, std::string_view t) {
  Put(b, t.size(), 1);
  b += t;
}

// Used only between Reader and DecodeListing, which turns it into an ordinary refusal.
struct Truncated {};

// Walks forward over bytes it does not own; the views it returns stay valid only as long as the
// caller's buffer.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : b_(bytes) {}
  uint64_t Get(int bytes) {
    Need(bytes);
    uint64_t v = 0;
    // The unsigned cast prevents a byte of 0x80 or more from being sign-extended over the higher
    // bits.
    for (int i = 0; i < bytes; ++i)
      v |= uint64_t{static_cast<unsigned char>(b_[at_ + i])} << (8 * i);
    at_ += bytes;
    return v;
  }
  std::string_view Bytes(size_t n) {
    Need(n);
    const std::string_view v = b_.substr(at_, n);
    at_ += n;
    return v;
  }
  std::string_view Text() { return Bytes(Get(1)); }
  size_t left() const { return b_.size() - at_; }

 private:
  void Need(size_t n) const {
    // at_ never passes the end, so this difference cannot wrap, whereas at_ + n could for a huge
    // n.
    if (b_.size() - at_ < n) throw Truncated{};
  }
  std::string_view b_;
  size_t at_ = 0;
};

bool Letter(unsigned char c) { return c == ' ' || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool ValidAnswers(std::string_view answers) {
  for (unsigned char c : answers) {
    if (!Letter(c)) return false;
  }
  return true;
}

bool ValidPreferences(std::string_view preferences, int width) {
  for (size_t i = 0; i < preferences.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(preferences[i]);
    // With width 5 the bytes at 0, 5, 10 and so on begin a slot and may carry the flag; it is
    // subtracted before the letter test. Elsewhere a flagged byte is refused. The width test comes
    // first to avoid a modulo by zero.
    if (width > 0 && i % static_cast<size_t>(width) == 0 && c >= kMustMatchBit) c -= kMustMatchBit;
    if (!Letter(c)) return false;
  }
  return true;
}

std::string EncodeListingBody(const Listing& l) {
  std::string b = l.delta ? "QPND" : "QPNL";
  Put(b, l.version, 2);
  Put(b, l.origin.zone, 2), Put(b, l.origin.net, 2), Put(b, l.origin.node, 2),
      Put(b, l.origin.point, 2);
  PutText(b, l.origin_name);
  PutText(b, l.network);
  Put(b, l.sequence, 8);
  Put(b, static_cast<uint64_t>(l.created), 8);
  b += l.digest;
  Put(b, l.question_count, 2), Put(b, l.max_answers, 1), Put(b, l.max_preferences, 1),
      Put(b, l.profile_lines, 1);
  if (l.delta) {
    Put(b, l.base, 8);
    Put(b, l.removed.size(), 4);
    for (const std::string& id : l.removed) b += id;
  }
  Put(b, l.members.size(), 4);
  for (const ListingMember& m : l.members) {
    b += m.member_id;
    PutText(b, m.name);
    Put(b, m.last_on_day, 4);
    b += m.answers;
    b += m.preferences;
    Put(b, m.profile.size(), 1);
    for (const std::string& line : m.profile) PutText(b, line);
  }
  return b;
}

std::optional<Listing> DecodeListing(std::string_view file, std::string* why) {
  auto refuse = [&](std::string reason) -> std::optional<Listing> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (file.size() > kMaxListingBytes)
    return refuse("oversized: " + std::to_string(file.size()) + " bytes, more than " +
                  std::to_string(kMaxListingBytes));
  if (file.size() < 4 || (file.substr(0, 4) != "QPNL" && file.substr(0, 4) != "QPND"))
    return refuse("not a Qupido listing");
  if (file.size() < kSignatureLength)
    return refuse("truncated: " + std::to_string(file.size()) + " bytes");
  Reader r(file.substr(0, file.size() - kSignatureLength));
  Listing l;
  try {
    l.delta = r.Bytes(4) == "QPND";
    l.version = static_cast<uint16_t>(r.Get(2));
    if (l.version != kListingVersion)
      return refuse("listing version " + std::to_string(l.version) + " is not known here");
    l.origin.zone = static_cast<int>(r.Get(2)), l.origin.net = static_cast<int>(r.Get(2));
    l.origin.node = static_cast<int>(r.Get(2)), l.origin.point = static_cast<int>(r.Get(2));
    if (!ParseAddress(l.origin.Text())) return refuse("origin address out of range");
    l.origin_name = r.Text();
    if (!PrintableText(l.origin_name, kBoardNameLength)) return refuse("board name out of range");
    l.network = r.Text();
    if (!PrintableText(l.network, kBoardNameLength)) return refuse("network name out of range");
    l.sequence = r.Get(8);
    l.created = static_cast<int64_t>(r.Get(8));
    l.digest = r.Bytes(32);
    l.question_count = static_cast<int>(r.Get(2));
    l.max_answers = static_cast<int>(r.Get(1));
    l.max_preferences = static_cast<int>(r.Get(1));
    l.profile_lines = static_cast<int>(r.Get(1));
    if (l.max_answers < 1 || l.max_answers > 26 || l.max_preferences < 1 ||
        l.max_preferences > 26 || l.profile_lines > kMaxProfileLines)
      return refuse("questionnaire widths out of range");
    if (l.delta) {
      l.base = r.Get(8);
      if (l.base >= l.sequence) return refuse("delta base not before its sequence");
      const uint64_t removed = r.Get(4);
      if (removed > static_cast<uint64_t>(kMaxListingMembers) || removed * 8 > r.left())
        return refuse("removed count " + std::to_string(removed) + " out of range");
      for (uint64_t i = 0; i < removed; ++i) l.removed.emplace_back(r.Bytes(8));
    }
    const uint64_t count = r.Get(4);
    if (count > static_cast<uint64_t>(kMaxListingMembers))
      return refuse("member count " + std::to_string(count) + " out of range");
    const size_t answers = static_cast<size_t>(l.question_count) * l.max_answers;
    const size_t preferences = static_cast<size_t>(l.question_count) * l.max_preferences;
    // Each member takes at least this much: a count the file cannot hold is
    // refused before anything is reserved for it.
    if (count * (8 + 2 + 4 + answers + preferences + 1) > r.left())
      return refuse("truncated: fewer members than announced");
    l.members.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
      ListingMember m;
      const std::string where = "member " + std::to_string(i + 1) + ": ";
      m.member_id = r.Bytes(8);
      m.name = r.Text();
      if (!PrintableText(m.name, kUserNameLength) || m.name.front() == ' ' || m.name.back() == ' ')
        return refuse(where + "name out of range");
      m.last_on_day = static_cast<uint32_t>(r.Get(4));
      if (static_cast<int64_t>(m.last_on_day) > l.created / 86400 + 1)
        return refuse(where + "last-on day in the future");
      m.answers = r.Bytes(answers);
      if (!ValidAnswers(m.answers)) return refuse(where + "answers out of range");
      m.preferences = r.Bytes(preferences);
      if (!ValidPreferences(m.preferences, l.max_preferences))
        return refuse(where + "preferences out of range");
      const int lines = static_cast<int>(r.Get(1));
      if (lines > l.profile_lines)
        return refuse(where + "more profile lines than the listing allows");
      for (int k = 0; k < lines; ++k) {
        const std::string_view line = r.Text();
        if (line.size() > static_cast<size_t>(kProfileTextLength) ||
            (!line.empty() && !PrintableText(line, kProfileTextLength)))
          return refuse(where + "profile line out of range");
        m.profile.emplace_back(line);
      }
      l.members.push_back(std::move(m));
    }
  } catch (const Truncated&) {
    return refuse("truncated: the file ends inside the listing");
  }
  if (r.left() != 0)
    return refuse("oversized: " + std::to_string(r.left()) + " bytes after the last member");
  return l;
}

namespace {

void PutAddress(std::string& b, const NetAddress& a) {
  Put(b, a.zone, 2), Put(b, a.net, 2), Put(b, a.node, 2), Put(b, a.point, 2);
}

std::optional<NetAddress> GetAddress(Reader& r) {
  NetAddress a;
  a.zone = static_cast<int>(r.Get(2)), a.net = static_cast<int>(r.Get(2));
  a.node = static_cast<int>(r.Get(2)), a.point = static_cast<int>(r.Get(2));
  return ParseAddress(a.Text());
}

}  // namespace

std::string EncodeKeyListBody(const KeyList& k) {
  std::string b = "QPNK";
  Put(b, 1, 2);
  PutAddress(b, k.coordinator);
  PutText(b, k.network);
  Put(b, k.sequence, 8);
  Put(b, static_cast<uint64_t>(k.created), 8);
  Put(b, k.boards.size(), 4);
  for (const KeyListEntry& e : k.boards) {
    PutAddress(b, e.address);
    PutText(b, e.name);
    b += e.public_key;
  }
  return b;
}

std::optional<KeyList> DecodeKeyList(std::string_view file, std::string* why) {
  auto refuse = [&](std::string reason) -> std::optional<KeyList> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (!IsKeyList(file)) return refuse("not a Qupido key list");
  if (file.size() < 4 + kSignatureLength)
    return refuse("truncated: " + std::to_string(file.size()) + " bytes");
  Reader r(file.substr(0, file.size() - kSignatureLength));
  KeyList k;
  try {
    r.Bytes(4);
    const auto version = r.Get(2);
    if (version != 1)
      return refuse("key list version " + std::to_string(version) + " is not known here");
    const auto coordinator = GetAddress(r);
    if (!coordinator) return refuse("coordinator address out of range");
    k.coordinator = *coordinator;
    k.network = r.Text();
    if (!PrintableText(k.network, kBoardNameLength)) return refuse("network name out of range");
    k.sequence = r.Get(8);
    k.created = static_cast<int64_t>(r.Get(8));
    const uint64_t count = r.Get(4);
    if (count > static_cast<uint64_t>(kMaxListingMembers) || count * (8 + 2 + 32) > r.left())
      return refuse("board count " + std::to_string(count) + " out of range");
    for (uint64_t i = 0; i < count; ++i) {
      KeyListEntry e;
      const auto a = GetAddress(r);
      if (!a) return refuse("board " + std::to_string(i + 1) + ": address out of range");
      e.address = *a;
      e.name = r.Text();
      if (!PrintableText(e.name, kBoardNameLength))
        return refuse("board " + std::to_string(i + 1) + ": name out of range");
      e.public_key = r.Bytes(32);
      k.boards.push_back(std::move(e));
    }
  } catch (const Truncated&) {
    return refuse("truncated: the file ends inside the key list");
  }
  if (r.left() != 0)
    return refuse("oversized: " + std::to_string(r.left()) + " bytes after the last board");
  return k;
}
