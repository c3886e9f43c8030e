// The remote stores: one per origin board, holding the members of that
// board's last accepted listing in the date book's own record layouts
// (qpusers.qp, qpanswer.qp, qpprof.qp) plus qpmember.qp (member id and
// last-on day per users record) and store.hdr (where the listing came
// from). qpnet import writes each listing into a generation folder of its
// own and then switches the one-line pointer file "current" by a rename,
// so a reader finds the old store or the new one, never a mix:
//
//   qpnet/21.1.101/current        "g1700000042"
//   qpnet/21.1.101/g1700000042/   store.hdr qpusers.qp qpanswer.qp ...
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "shared/net/address.h"
#include "shared/records.h"

inline constexpr const char* kStorePointerName = "current";
inline constexpr const char* kStoreHeaderName = "store.hdr";
inline constexpr const char* kStoreMembersName = "qpmember.qp";
inline constexpr int kMemberExtraLength = 12;
inline constexpr int kDigestLength = 32;
inline constexpr int kPublicKeyLength = 32;

struct StoreHeader {
  NetAddress origin;
  std::string name;  // the origin board's name
  std::string network;
  uint64_t sequence = 0;
  int64_t created = 0;   // Unix time the origin made the listing
  int64_t received = 0;  // Unix time this board accepted it
  std::string digest;    // questionnaire digest, raw bytes
  int question_count = 0, max_answers = 0, max_preferences = 0, profile_lines = 0;
  int members = 0;

  std::string Format() const;
  static std::optional<StoreHeader> Parse(std::string_view text);
};

// qpmember.qp record r: the member of users record r.
struct MemberExtra {
  std::string member_id = std::string(8, '\0');
  uint32_t last_on_day = 0;  // days since 1970-01-01

  std::string Encode() const;
  static MemberExtra Decode(std::string_view bytes);
};

// "qpnet/21.1.101"
std::string StoreFolder(const NetAddress& origin);
// "qpnet/21.1.101/g<sequence>"
std::string GenerationFolder(const NetAddress& origin, uint64_t sequence);
// The generation folder "current" names, or nullopt when there is no store.
std::optional<std::string> CurrentGeneration(platform::Files& files, const NetAddress& origin);

struct RemoteStore {
  StoreHeader header;
  std::string folder;  // the generation folder read
  // The whole files, held read-only (mapped where possible); records are
  // decoded when asked for, since a match run needs little more than the
  // answers of most members. The views stay valid while the store (or a
  // copy of it) lives, even after qpnet import has replaced it.
  std::string_view user_bytes;
  std::string_view answers;
  int answer_length = 0;
  std::string_view extra_bytes;
  std::string_view profiles;
  std::vector<std::shared_ptr<const platform::ReadOnlyBytes>> held;

  size_t size() const { return user_bytes.size() / kUserRecordLength; }
  UserRecord User(size_t i) const;  // from 0
  int user_status(size_t i) const;
  MemberExtra Extra(size_t i) const;
};

// Reads the store of one origin; nullopt (and the reason) when there is
// none or its files do not fit its header. current: the generation the
// caller has just read from the pointer (CurrentGeneration), so that it is
// not read again; read here when not given.
std::optional<RemoteStore> LoadStore(platform::Files& files, const NetAddress& origin,
                                     std::string* why,
                                     const std::optional<std::string>& current = std::nullopt);

// qpnet.keys: "21:1/101 <64 hex digits> [comment]" a line; # starts a comment.
struct BoardKey {
  NetAddress address;
  std::string public_key;  // 32 raw bytes
};
std::vector<BoardKey> ParseKeys(std::string_view text);

// The coordinator's key list as qpnet import last accepted it, in the
// layout of qpnet.keys (its signature was checked then).
inline constexpr const char* kNetKeyListName = "qpnet/keys.list";

// Every board this one knows: those of qpnet.keys, then those of the
// coordinator's key list that qpnet.keys does not name. Missing files
// name none.
std::vector<BoardKey> KnownBoards(platform::Files& files);

std::string HexText(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view hex);
