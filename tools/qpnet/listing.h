// The listing file (.qpl): one board's listed members, a snapshot, signed
// by the board. Little-endian binary, version 1:
//
//   "QPNL"  u16 version
//   u16 zone, net, node, point            origin address
//   u8 length + bytes                      origin board name (1-40)
//   u8 length + bytes                      network name (1-40)
//   u64 sequence, i64 created (Unix time)
//   32 bytes                               questionnaire digest
//   u16 question_count, u8 max_answers, u8 max_preferences, u8 profile_lines
//   u32 member count (0-32767), then per member:
//     8 bytes member id
//     u8 length + bytes                    name (1-30)
//     u32 last-on day (days since 1970-01-01)
//     question_count x max_answers bytes   answers
//     question_count x max_preferences     preferences
//     u8 line count (0-profile_lines), per line u8 length + bytes (0-80)
//   64 bytes                               Ed25519 signature of all the above
//
// A delta (.qpd) is the same with "QPND" in place of "QPNL" and, before the
// member count, u64 base (the sequence it builds on), u32 removed count and
// 8 bytes a removed member id; its members are those added or changed since
// the base. A receiver holding the base applies it; one that does not
// keeps what it has until the next full listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/net/address.h"

inline constexpr uint16_t kListingVersion = 1;
inline constexpr size_t kSignatureLength = 64;
// A listing of 32767 members with 20 full profile lines each and a
// questionnaire of 200 questions stays below this.
inline constexpr size_t kMaxListingBytes = 128u << 20;
inline constexpr int kMaxListingMembers = 32767;
inline constexpr int kMaxProfileLines = 20;

struct ListingMember {
  std::string member_id;  // 8 bytes
  std::string name;
  uint32_t last_on_day = 0;
  std::string answers, preferences;
  std::vector<std::string> profile;
};

struct Listing {
  uint16_t version = kListingVersion;
  NetAddress origin;
  std::string origin_name, network;
  uint64_t sequence = 0;
  int64_t created = 0;
  std::string digest;  // 32 bytes
  int question_count = 0, max_answers = 0, max_preferences = 0, profile_lines = 0;
  std::vector<ListingMember> members;  // a delta: added or changed only
  bool delta = false;
  uint64_t base = 0;                 // a delta: the sequence it builds on
  std::vector<std::string> removed;  // a delta: member ids, 8 bytes each
};

// Everything but the signature.
std::string EncodeListingBody(const Listing& l);

// Reads a whole file. Every field is checked for size and content; nothing
// here checks the signature (see VerifyListing). nullopt and the reason in
// *why when the file is refused.
std::optional<Listing> DecodeListing(std::string_view file, std::string* why);

// Answers bytes: space or A-Z. Preferences: the same, and the first byte
// of a slot may carry the MUST MATCH bit.
bool ValidAnswers(std::string_view answers);
bool ValidPreferences(std::string_view preferences, int width);

// The key list (.qpl as well, "QPNK"): the network's boards as its
// coordinator signs them. Little-endian:
//
//   "QPNK"  u16 version 1
//   u16 zone, net, node, point            the coordinator
//   u8 length + bytes                      network name
//   u64 sequence, i64 created
//   u32 count (0-32767), then per board:
//     u16 zone, net, node, point, u8 length + bytes name (1-40), 32 bytes key
//   64 bytes                               Ed25519 signature by the coordinator
struct KeyListEntry {
  NetAddress address;
  std::string name;
  std::string public_key;  // 32 raw bytes
};
struct KeyList {
  NetAddress coordinator;
  std::string network;
  uint64_t sequence = 0;
  int64_t created = 0;
  std::vector<KeyListEntry> boards;
};
std::string EncodeKeyListBody(const KeyList& k);
std::optional<KeyList> DecodeKeyList(std::string_view file, std::string* why);
inline bool IsKeyList(std::string_view file) { return file.substr(0, 4) == "QPNK"; }
