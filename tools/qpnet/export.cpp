/*
 * Builds, signs and queues what this board itself sends out: its member listing, whole or as a
 * delta, and, on the coordinator, the key list. Export joins the user, listed, answer and profile
 * files into a Listing, gives it a higher sequence and then chooses between delta and full. Both
 * commands work under the board lock, sign the encoded body, store it through Keep, record the
 * sequence and hand the kept path to QueueListing. State files under qpnet/ carry the sequence,
 * the last exported members, the time of the last full listing and the links served from one run
 * to the next.
 */
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>

#include "shared/config.h"
#include "shared/net/listed.h"
#include "shared/profile_file.h"
#include "shared/questionnaire.h"
#include "shared/records.h"
#include "tools/qpnet/board.h"
#include "tools/qpnet/crypto.h"
#include "tools/qpnet/folders.h"

namespace qpnet {
namespace {

// The end of an export or a publication: the line for the log, or, when a
// link could not take the file, the error naming each such link and why.
void LogQueued(Context& c, const char* command, const std::string& what,
               const std::vector<std::pair<NetAddress, std::string>>& failed, size_t links) {
  // One failed link turns the whole result into an exception, although the other links have their
  // copy by then. Reasons are joined with "; ", as in "21.1.100: reason; 21.1.101: reason".
  if (!failed.empty()) {
    std::string why;
    for (const auto& [link, reason] : failed)
      why += (why.empty() ? "" : "; ") + link.Text() + ": " + reason;
    throw std::runtime_error(std::string(command) + ": " + what + " could not be queued for " +
                             why);
  }
  Log(c, std::string(command) + ": " + what + " queued for " +
             Counted(static_cast<long>(links), "link", "links"));
}

// The last sequence used, alone on a line; Export writes it before it queues anything.
constexpr const char* kSequenceName = "qpnet/export.seq";
// The members as of the last export (a listing body, unsigned): what the
// next delta is made against.
constexpr const char* kExportedName = "qpnet/exported.qpl";
// "<sequence> <Unix time>" of the last full listing.
constexpr const char* kLastFullName = "qpnet/full.seq";
// The links every listing so far went to, one address a line: a link not
// among them gets a full listing.
constexpr const char* kLinksSeenName = "qpnet/links.seen";

// Leaves out member_id, since the caller has matched on it already. A field missing from this
// comparison would change without any delta carrying it.
bool SameMember(const ListingMember& a, const ListingMember& b) {
  return a.name == b.name && a.last_on_day == b.last_on_day && a.answers == b.answers &&
         a.preferences == b.preferences && a.profile == b.profile;
}

// The listing as a delta against the members of `before`, when that is a
// listing of the same questionnaire.
std::optional<Listing> DeltaAgainst(const Listing& now, const Listing& before) {
  // The sequence must rise as well, because the old one becomes the delta's base and an importer
  // refuses a sequence that is not above what it has.
  if (before.digest != now.digest || before.question_count != now.question_count ||
      before.max_answers != now.max_answers || before.max_preferences != now.max_preferences ||
      before.profile_lines != now.profile_lines || before.sequence >= now.sequence)
    return std::nullopt;
  Listing d = now;
  d.delta = true;
  d.base = before.sequence;
  d.members.clear();
  std::map<std::string, const ListingMember*> old;
  // The map holds pointers into before.members, so `before` has to stay alive and unchanged until
  // the removed ids are collected.
  for (const ListingMember& m : before.members) old[m.member_id] = &m;
  for (const ListingMember& m : now.members) {
    const auto o = old.find(m.member_id);
    if (o == old.end() || !SameMember(*o->second, m)) d.members.push_back(m);
    // Each member still present is struck off, so what remains in the map at the end is exactly
    // the set of members who left. Before {A, B, C} and now {A, changed B, D} gives members B and
    // D, removed C.
    if (o != old.end()) old.erase(o);
  }
  for (const auto& [id, m] : old) d.removed.push_back(id);
  return d;
}

std::string Trimmed(std::string t) {
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
  return t;
}

// Record r of a file of fixed-length records, counted from 0. It is empty when the file ends
// before the record does, so a file shorter than the user file needs no check of its own. The view
// points into `file`, which must outlive it.
std::string_view Record(const std::string& file, size_t r, size_t length) {
  if ((r + 1) * length > file.size()) return {};
  return std::string_view(file).substr(r * length, length);
}

// The member's profile: the run from profile_start, "B" then "L" records.
std::vector<std::string> ProfileLines(const std::string& profiles, int start, int limit) {
  std::vector<std::string> lines;
  ProfileBytes file(profiles);
  for (std::string text : ReadProfileRun(file, start, limit)) {
    // A line of spaces only becomes empty here, as npos + 1 is 0. Empty lines inside the text
    // stay, and those at the end are dropped after the loop.
    text.erase(text.find_last_not_of(' ') + 1);
    // Only what a listing may carry; a damaged byte is left out, not sent.
    std::erase_if(text, [](char ch) {
      // Where char is signed, bytes from 128 up are negative and would pass for control characters
      // without this cast.
      const unsigned char u = static_cast<unsigned char>(ch);
      return u < 32 || u == 127 || u == 255;
    });
    lines.push_back(text);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// An empty text counts as blank too.
bool Blank(std::string_view t) { return t.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

ExportResult Export(Context& c) {
  StartCrypto();
  const NetConfig cfg = ReadNetConfig(c);
  // Held until the function returns, and taken before the first change to the kept files and
  // outboxes, which CatchUpNewLinks may already make.
  const BoardLock lock(c);
  CatchUpNewLinks(c, cfg);
  const Configuration config = ParseConfiguration(c.files.ReadAll(kConfigFileName));
  const auto secret = FromHex(Trimmed(c.files.ReadAll(kNetSecretKeyName)));
  if (!secret || secret->size() != 64)
    throw std::runtime_error(std::string(kNetSecretKeyName) + " is damaged");

  Listing l;
  l.origin = cfg.address;
  l.origin_name = cfg.name;
  l.network = cfg.network;
  l.created = c.now();
  l.question_count = config.question_count;
  l.max_answers = config.max_answers;
  l.max_preferences = config.max_preferences;
  l.profile_lines = std::clamp(config.profile_lines, 0, kMaxProfileLines);
  l.digest = QuestionnaireDigest(c.files.ReadAll(kQuestionnaireFileName), config.question_count,
                                 config.max_answers, config.max_preferences);

  const std::string users = c.files.ReadAll(kUsersFileName);
  const std::string answers = c.files.ReadAll(kAnswersFileName);
  const std::string listed =
      c.files.Exists(kListedFileName) ? c.files.ReadAll(kListedFileName) : "";
  const std::string profiles = config.profile_lines > 0 && c.files.Exists(kProfileFileName)
                                   ? c.files.ReadAll(kProfileFileName)
                                   : "";
  const size_t answer_length = static_cast<size_t>(
      AnswerLayout{config.question_count, config.max_answers, config.max_preferences}.Length());
  // An answer record holds the answers first and the preferences after them; this is where the two
  // parts meet.
  const size_t answers_part = static_cast<size_t>(config.question_count) * config.max_answers;
  // Whole days since the Unix epoch, the unit of last_on_day.
  const int64_t today = l.created / 86400;

  // The same index r picks a member's record in the user, listed and answer files; the profile
  // file is reached through profile_start instead. An incomplete record at the end of the user
  // file is not counted.
  for (size_t r = 0;
       r < users.size() / kUserRecordLength && r < static_cast<size_t>(kMaxListingMembers); ++r) {
    const UserRecord u = UserRecord::Decode(Record(users, r, kUserRecordLength));
    if (u.IsEmpty()) break;  // the end of the used part, as every scan of the book
    if (u.IsDeleted()) continue;
    if ((u.user_status & kAllowedToEnter) == 0 || (u.user_status & kQuestionnaireActive) == 0)
      continue;
    const ListedRecord opt = ListedRecord::Decode(Record(listed, r, kListedRecordLength));
    if (!opt.ListsMember(u.user_name)) continue;
    const std::string_view record = Record(answers, r, answer_length);
    if (record.empty() || Blank(record.substr(0, answers_part))) continue;
    ListingMember m;
    m.member_id = opt.member_id;
    m.name = u.TrimmedName();
    if (!PrintableText(m.name, kUserNameLength)) continue;
    // The user record keeps a number of days, the listing an absolute day: on day 20000 a count of
    // 15 gives 19985. The importer turns it back into a count from its own day of receipt.
    m.last_on_day =
        static_cast<uint32_t>(std::max<int64_t>(0, today - (u.user_status & kDaysMask)));
    m.answers = record.substr(0, answers_part);
    m.preferences = record.substr(answers_part);
    // A member whose stored answers do not pass is left out alone, and the rest of the listing
    // still goes.
    if (!ValidAnswers(m.answers) || !ValidPreferences(m.preferences, config.max_preferences))
      continue;
    if (l.profile_lines > 0) m.profile = ProfileLines(profiles, u.profile_start, l.profile_lines);
    l.members.push_back(std::move(m));
  }

  // Later than any listing before, and later than the clock, so that a
  // board whose state file was lost still counts upwards.
  uint64_t last = 0;
  if (c.files.Exists(kSequenceName)) {
    const std::string t = Trimmed(c.files.ReadAll(kSequenceName));
    std::from_chars(t.data(), t.data() + t.size(), last);
  }
  // With 1700000100 used last and the clock at 1700000050 the next is 1700000101; with the state
  // file gone, last is 0 and the clock's 1700000050 is taken. An unreadable number also leaves
  // last at 0.
  l.sequence = std::max<uint64_t>(last + 1, static_cast<uint64_t>(std::max<int64_t>(l.created, 0)));

  // A full listing at the interval, to a new link, and whenever the last
  // one cannot be read; a delta otherwise.
  const std::string seen = c.files.Exists(kLinksSeenName) ? c.files.ReadAll(kLinksSeenName) : "";
  std::string links_text;
  bool new_link = false;
  for (const NetLink& link : cfg.links) {
    links_text += link.address.Text() + "\n";
    // The line breaks on both sides make this a match of whole lines, so that 21.1.10 is not found
    // inside 21.1.100 or 121.1.10.
    new_link =
        new_link || ("\n" + seen).find("\n" + link.address.Text() + "\n") == std::string::npos;
  }
  // Stays 0 when the file is absent or cannot be parsed, and 0 forces a full listing below.
  int64_t last_full = 0;
  if (c.files.Exists(kLastFullName)) {
    const std::string t = Trimmed(c.files.ReadAll(kLastFullName));
    const size_t space = t.find(' ');
    if (space != std::string::npos)
      std::from_chars(t.data() + space + 1, t.data() + t.size(), last_full);
  }
  std::optional<Listing> delta;
  // With full_every_days at 7, deltas go out while less than 604800 seconds have passed since the
  // last full listing; 0 turns deltas off.
  if (!new_link && cfg.full_every_days > 0 && last_full > 0 &&
      l.created - last_full < int64_t{cfg.full_every_days} * 86400 &&
      c.files.Exists(kExportedName)) {
    std::string b = c.files.ReadAll(kExportedName);
    b.append(kSignatureLength, '\0');  // kept unsigned; the reader wants the room
    // Either step may fail, on a damaged file or a changed questionnaire; delta then stays empty
    // and the full listing is sent.
    if (const auto before = DecodeListing(b, nullptr)) delta = DeltaAgainst(l, *before);
  }
  const Listing& sent = delta ? *delta : l;
  const std::string body = EncodeListingBody(sent);
  // The signature is the tail of the file, and the importer cuts off the last kSignatureLength
  // bytes to check the rest. Any change to the body has to come before this line.
  const std::string file = body + Sign(body, *secret);
  const std::string name = ListingFileName(cfg.address, l.sequence, sent.delta);
  const std::string kept = Keep(c, cfg.address, name, file);  // durable with the queues
  // Recorded before any link gets the file: a run stopped in between skips a number instead of
  // giving it to two different listings, the second of which importers would refuse as repeated.
  c.files.WriteAll(kSequenceName, std::to_string(l.sequence) + "\n");
  const auto failed =
      QueueListing(c, cfg.links, cfg.links, kept, cfg.address, l.sequence, sent.delta);
  // Even after a delta the whole membership is stored, under the new sequence, because the next
  // delta is worked out against it and names that sequence as its base.
  c.files.WriteAll(kExportedName, sent.delta ? EncodeListingBody(l) : body);
  // A delta leaves this time alone, so the interval runs from one full listing to the next.
  if (!sent.delta)
    c.files.WriteAll(kLastFullName,
                     std::to_string(l.sequence) + " " + std::to_string(l.created) + "\n");
  // Rewritten from the present configuration, so a link that was taken out and comes back later
  // counts as new.
  c.files.WriteAll(kLinksSeenName, links_text);
  const std::string what =
      (sent.delta
           ? "delta " + std::to_string(l.sequence) + " on " + std::to_string(sent.base) + ": " +
                 Counted(static_cast<long>(sent.members.size()), "member", "members") +
                 " added or changed, " +
                 Counted(static_cast<long>(sent.removed.size()), "removed", "removed") + ", "
           : "listing " + std::to_string(l.sequence) + " with ") +
      Counted(static_cast<long>(l.members.size()), "member", "members");
  // Comes after the state files are written, since it throws when a link failed.
  LogQueued(c, "export", what, failed, cfg.links.size());
  return {name, l.sequence, static_cast<int>(l.members.size())};
}

int PublishKeys(Context& c) {
  StartCrypto();
  const NetConfig cfg = ReadNetConfig(c);
  const BoardLock lock(c);
  const auto coordinator = cfg.Coordinator();
  if (!coordinator || !(*coordinator == cfg.address))
    throw std::runtime_error("this board is not the network's coordinator" +
                             (coordinator ? " (" + coordinator->Text() + " is)" : std::string()));
  const auto secret = FromHex(Trimmed(c.files.ReadAll(kNetSecretKeyName)));
  if (!secret || secret->size() != 64)
    throw std::runtime_error(std::string(kNetSecretKeyName) + " is damaged");
  KeyList k;
  k.coordinator = cfg.address;
  k.network = cfg.network;
  k.created = c.now();
  // libsodium's 64-byte Ed25519 secret key ends in the 32-byte public key, so no other file is
  // needed for it. This board goes in first, which makes the list valid even with no qpnet.keys.
  k.boards.push_back({cfg.address, cfg.name, secret->substr(32)});
  // qpnet.keys: "address key name"; a board without a name goes by its address.
  const std::string text = c.files.Exists(kNetKeysName) ? c.files.ReadAll(kNetKeysName) : "";
  for (const BoardKey& key : ParseKeys(text)) {
    // The first key for an address wins; later lines for it and any line for this board are passed
    // over.
    if (key.address == cfg.address ||
        std::any_of(k.boards.begin(), k.boards.end(),
                    [&](const KeyListEntry& e) { return e.address == key.address; }))
      continue;
    std::string name = key.address.Text();
    const std::string hex = HexText(key.public_key);
    // The parsed entry is used for address and key only, so the name is looked up in the raw text
    // as whatever follows the key on its line. On a last line without a line break, end is npos
    // and substr stops at the end of the text.
    const size_t at = text.find(hex);
    if (at != std::string::npos) {
      const size_t end = text.find('\n', at);
      std::string rest = Trimmed(text.substr(at + hex.size(), end - at - hex.size()));
      rest.erase(0, rest.find_first_not_of(" \t"));
      if (PrintableText(rest, kBoardNameLength)) name = rest;
    }
    k.boards.push_back({key.address, name, key.public_key});
  }
  constexpr const char* kKeysSequenceName = "qpnet/keys.seq";
  uint64_t last = 0;
  if (c.files.Exists(kKeysSequenceName)) {
    const std::string t = Trimmed(c.files.ReadAll(kKeysSequenceName));
    std::from_chars(t.data(), t.data() + t.size(), last);
  }
  // The same rule as for listings, but with a counter of its own, so the two kinds do not use up
  // each other's numbers.
  k.sequence = std::max<uint64_t>(last + 1, static_cast<uint64_t>(std::max<int64_t>(k.created, 0)));
  const std::string body = EncodeKeyListBody(k);
  const std::string kept =
      Keep(c, cfg.address, ListingFileName(cfg.address, k.sequence, false, "qpk"),
           body + Sign(body, *secret));
  c.files.WriteAll(kKeysSequenceName, std::to_string(k.sequence) + "\n");
  const auto failed =
      QueueListing(c, cfg.links, cfg.links, kept, cfg.address, k.sequence, false, "qpk");
  const std::string what = "key list " + std::to_string(k.sequence) + " of " +
                           Counted(static_cast<long>(k.boards.size()), "board", "boards");
  LogQueued(c, "publish", what, failed, cfg.links.size());
  return static_cast<int>(k.boards.size());
}

}  // namespace qpnet
