/*
 * Finds and opens the stored listings of other boards, and reads the lists of board keys.
 * LoadStore follows the pointer file to a generation folder; LoadGeneration checks the header
 * against the origin asked for and the record files against the header's counts. The RemoteStore
 * that results decodes single records out of the bytes it holds. Sizes are compared once, on
 * loading, so the record methods do not check their index: it must be below size().
 */
#include "shared/net/store.h"

#include <algorithm>
#include <charconv>

#include "shared/net/net_config.h"

namespace {

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  // Line breaks go too, because CurrentGeneration trims a whole file and not one line.
  while (!t.empty() &&
         (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
    t.remove_suffix(1);
  return t;
}

template <typename T>
bool Number(std::string_view text, T& out) {
  // Overflow, leading blanks and trailing characters all fail, and an unsigned T also refuses a
  // minus sign.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

// Writes the twelve keys Parse knows. A field added here needs a branch there, and the count at
// its end changed. The digest goes out as hex because its raw bytes could contain a line break.
std::string StoreHeader::Format() const {
  return "origin " + origin.Text() + "\nname " + name + "\nnetwork " + network + "\nsequence " +
         std::to_string(sequence) + "\ncreated " + std::to_string(created) + "\nreceived " +
         std::to_string(received) + "\ndigest " + HexText(digest) + "\nquestions " +
         std::to_string(question_count) + "\nanswers " + std::to_string(max_answers) +
         "\npreferences " + std::to_string(max_preferences) + "\nprofile_lines " +
         std::to_string(profile_lines) + "\nmembers " + std::to_string(members) + "\n";
}

std::optional<StoreHeader> StoreHeader::Parse(std::string_view text) {
  StoreHeader h;
  int seen = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The line is not trimmed before this search, so an empty name, written as "name " with
    // nothing behind the space, still counts as seen.
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, space), value = Trim(line.substr(space + 1));
    bool ok = true;
    if (key == "origin") {
      const auto a = ParseAddress(value);
      ok = a.has_value();
      if (a) h.origin = *a;
    } else if (key == "name") {
      h.name = value;
    } else if (key == "network") {
      h.network = value;
    } else if (key == "sequence") {
      ok = Number(value, h.sequence);
    } else if (key == "created") {
      ok = Number(value, h.created);
    } else if (key == "received") {
      ok = Number(value, h.received);
    } else if (key == "digest") {
      const auto d = FromHex(value);
      ok = d && d->size() == static_cast<size_t>(kDigestLength);
      if (ok) h.digest = *d;
    } else if (key == "questions") {
      ok = Number(value, h.question_count);
    } else if (key == "answers") {
      ok = Number(value, h.max_answers);
    } else if (key == "preferences") {
      ok = Number(value, h.max_preferences);
    } else if (key == "profile_lines") {
      ok = Number(value, h.profile_lines);
    } else if (key == "members") {
      ok = Number(value, h.members);
    } else {
      // An unknown key is passed over without being counted, so extra lines do no harm and cannot
      // stand in for a known one.
      continue;
    }
    if (!ok) return std::nullopt;
    ++seen;
  }
  // Format writes twelve known lines; with fewer accepted, something is missing.
  if (seen < 12) return std::nullopt;
  return h;
}

std::string MemberExtra::Encode() const {
  std::string b = member_id;
  // Cuts or pads the id to 8 bytes, so that with the 4 of the day the record is always
  // kMemberExtraLength long.
  b.resize(8, '\0');
  // Low byte first: day 19700 is 0x4CF4 and is written as F4 4C 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((last_on_day >> (8 * i)) & 0xFF));
  return b;
}

MemberExtra MemberExtra::Decode(std::string_view bytes) {
  MemberExtra m;
  // A short record gives the default: an id of eight zero bytes and day 0.
  if (bytes.size() < static_cast<size_t>(kMemberExtraLength)) return m;
  m.member_id = std::string(bytes.substr(0, 8));
  for (int i = 0; i < 4; ++i)
    m.last_on_day |= uint32_t{static_cast<unsigned char>(bytes[8 + i])} << (8 * i);
  return m;
}

std::string StoreFolder(const NetAddress& origin) {
  return std::string("qpnet/") + origin.PathName();
}

std::string GenerationFolder(const NetAddress& origin, uint64_t sequence) {
  // A g and a decimal number is the one form CurrentGeneration accepts from the pointer file.
  return StoreFolder(origin) + "/g" + std::to_string(sequence);
}

std::optional<std::string> CurrentGeneration(platform::Files& files, const NetAddress& origin) {
  const std::string pointer = StoreFolder(origin) + "/" + kStorePointerName;
  // No pointer file means no store. A DoorError from reading it is not caught here but in
  // LoadStore.
  if (!files.Exists(pointer)) return std::nullopt;
  const std::string name(Trim(files.ReadAll(pointer)));
  // Only a generation name of this folder: the pointer never leads elsewhere.
  if (name.size() < 2 || name[0] != 'g' ||
      name.find_first_not_of("0123456789", 1) != std::string::npos)
    return std::nullopt;
  return StoreFolder(origin) + "/" + name;
}

namespace {

// Opens one generation and accepts it only as a whole. A failed check and a thrown DoorError both
// end as nullopt with the reason in why, so LoadStore can decide whether to try again.
std::optional<RemoteStore> LoadGeneration(platform::Files& files, const NetAddress& origin,
                                          const std::optional<std::string>& folder,
                                          std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<RemoteStore> {
    if (why) *why = origin.Text() + ": " + reason;
    return std::nullopt;
  };
  try {
    if (!folder) return fail("no store");
    RemoteStore s;
    s.folder = *folder;
    const auto header = StoreHeader::Parse(files.ReadAll(*folder + "/" + kStoreHeaderName));
    if (!header || !(header->origin == origin))
      return fail(std::string(kStoreHeaderName) + " unreadable");
    s.header = *header;
    const StoreHeader& h = s.header;
    // Must come before the sizes are worked out: a negative count cast to size_t would become a
    // huge number.
    if (h.question_count < 0 || h.max_answers < 0 || h.max_preferences < 0 || h.members < 0 ||
        h.members > 32767)
      return fail(std::string(kStoreHeaderName) + " out of range");
    s.answer_length =
        static_cast<int>(AnswerLayout{h.question_count, h.max_answers, h.max_preferences}.Length());
    // The view points into bytes owned by the object just put in held. When held grows it moves
    // only the pointers, so the earlier views stay good.
    auto whole = [&](const char* name) {
      s.held.push_back(files.MapReadOnly(*folder + "/" + name));
      return s.held.back()->bytes();
    };
    s.user_bytes = whole(kUsersFileName);
    s.answers = whole(kAnswersFileName);
    s.extra_bytes = whole(kStoreMembersName);
    s.profiles = whole(kProfileFileName);
    // These three files must hold exactly one record per member: for 3 members the extra file is 3
    // * 12 = 36 bytes. The profiles are not measured here.
    const size_t n = static_cast<size_t>(h.members);
    if (s.user_bytes.size() != n * kUserRecordLength ||
        s.answers.size() != n * static_cast<size_t>(s.answer_length) ||
        s.extra_bytes.size() != n * kMemberExtraLength)
      return fail("files do not fit " + std::string(kStoreHeaderName));
    return s;
  } catch (const platform::DoorError& e) {
    return fail(e.what());
  }
}

}  // namespace

std::optional<RemoteStore> LoadStore(platform::Files& files, const NetAddress& origin,
                                     std::string* why, const std::optional<std::string>& current) {
  // qpnet import removes the generation it replaces: a reader that read
  // the pointer just before the switch finds its files gone, and reads the
  // new one the pointer names now.
  std::optional<std::string> folder = current;
  try {
    if (!folder) folder = CurrentGeneration(files, origin);
  } catch (const platform::DoorError& e) {
    if (why) *why = origin.Text() + ": " + e.what();
    return std::nullopt;
  }
  // Four loads at most. A failed load is repeated only when the pointer has moved meanwhile: if g5
  // fails and the pointer now names g6, g6 is tried. An unchanged pointer means that the failure
  // is not due to a switch, and it is returned.
  for (int attempt = 0;; ++attempt) {
    auto store = LoadGeneration(files, origin, folder, why);
    if (store || attempt == 3) return store;
    std::optional<std::string> now;
    try {
      now = CurrentGeneration(files, origin);
    } catch (const platform::DoorError&) {
      // store is empty here, and why keeps the reason of the failed load, not that of the pointer.
      return store;
    }
    if (now == folder) return store;
    folder = now;
  }
}

UserRecord RemoteStore::User(size_t i) const {
  return UserRecord::Decode(user_bytes.substr(i * kUserRecordLength, kUserRecordLength));
}

int RemoteStore::user_status(size_t i) const {
  // The status is the two bytes right behind the name, low byte first, read in place to save
  // decoding the whole record. The cast to int16_t restores the sign: FF FF gives -1.
  const size_t at = i * kUserRecordLength + kUserNameLength;
  return static_cast<int16_t>(static_cast<unsigned char>(user_bytes[at]) |
                              static_cast<unsigned char>(user_bytes[at + 1]) << 8);
}

MemberExtra RemoteStore::Extra(size_t i) const {
  return MemberExtra::Decode(extra_bytes.substr(i * kMemberExtraLength, kMemberExtraLength));
}

std::vector<BoardKey> ParseKeys(std::string_view text) {
  std::vector<BoardKey> keys;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) continue;
    const auto a = ParseAddress(line.substr(0, space));
    std::string_view rest = Trim(line.substr(space));
    // Only the first word after the address is the key, so a comment may follow it. A line that
    // does not parse is skipped and the rest still count.
    const auto key = FromHex(rest.substr(0, rest.find_first_of(" \t")));
    if (!a || !key || key->size() != static_cast<size_t>(kPublicKeyLength)) continue;
    keys.push_back({*a, *key});
  }
  return keys;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string t;
  // Unsigned, so that the shift gives an index of 0-15 for bytes from 128 up as well.
  for (unsigned char b : bytes) {
    t.push_back(kDigits[b >> 4]);
    t.push_back(kDigits[b & 15]);
  }
  return t;
}

// Takes digits of either case; "7f" becomes 7 * 16 + 15 = 127. Empty text gives an empty string
// and not nullopt, so callers that need a fixed length check it themselves.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::vector<BoardKey> KnownBoards(platform::Files& files) {
  std::vector<BoardKey> keys;
  for (const char* name : {kNetKeysName, kNetKeyListName}) {
    if (!files.Exists(name)) continue;
    for (const BoardKey& k : ParseKeys(files.ReadAll(name))) {
      // The first key found for an address stays. The order of the two names above therefore
      // decides which file wins, and a second line for the same address within one file is dropped
      // too.
      if (std::none_of(keys.begin(), keys.end(),
                       [&](const BoardKey& e) { return e.address == k.address; }))
        keys.push_back(k);
    }
  }
  return keys;
}
