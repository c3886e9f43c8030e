#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <stdexcept>

#include "shared/config.h"
#include "shared/profile_file.h"
#include "shared/questionnaire.h"
#include "shared/records.h"
#include "tools/qpnet/board.h"
#include "tools/qpnet/crypto.h"
#include "tools/qpnet/folders.h"
#include "tools/qpnet/held.h"

namespace qpnet {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Empty content skips the write but still syncs the created file, as for a listing where no member
// has a profile.
void WriteSynced(Context& c, const std::string& path, std::string_view bytes) {
  auto f = c.files.Open(path, platform::OpenMode::kCreate);
  if (!bytes.empty()) f->WriteAt(0, bytes);
  f->Sync();
}

// The listing's members in the date book's own layouts, written into a
// fresh generation folder; nothing the door reads points at it yet.
void WriteGeneration(Context& c, const Listing& l, const std::string& folder, int64_t received) {
  if (!ListFolder(c, folder).empty()) RemoveFolder(c, folder);  // left by an import cut short
  MakeFolder(c, folder);
  std::string users, answers, profiles, extras;
  const int64_t today = received / 86400;
  // Profile records are numbered from 1 here. If the first member has 3 lines and the second 2,
  // they start at 1 and 4, and the next free number is 6.
  int profile_record = 1;
  for (const ListingMember& m : l.members) {
    // Turns the absolute day back into days ago as of today: last on day 7, received on day 12,
    // gives 5. The clamp keeps the count inside the kDaysMask bits, so it cannot spill into the
    // status flags it is combined with.
    const int days = static_cast<int>(std::clamp<int64_t>(today - m.last_on_day, 0, kDaysMask));
    UserRecord u = UserRecord::Make(m.name, kAllowedToEnter | kQuestionnaireActive | days);
    if (!m.profile.empty()) {
      // Fits in 16 bits because Import refuses a listing with more than 32767 profile lines in
      // total.
      u.profile_start = static_cast<int16_t>(profile_record);
      for (const ProfileRecord& p : ProfileRun(m.profile)) profiles += p.Encode();
      profile_record += static_cast<int>(m.profile.size());
    }
    users += u.Encode();
    answers += m.answers;
    answers += m.preferences;
    // Keeps the exact day and the member id, neither of which is passed to the user record in
    // full.
    extras += MemberExtra{m.member_id, m.last_on_day}.Encode();
  }
  StoreHeader h;
  h.origin = l.origin;
  h.name = l.origin_name;
  h.network = l.network;
  h.sequence = l.sequence;
  h.created = l.created;
  h.received = received;
  h.digest = l.digest;
  h.question_count = l.question_count;
  h.max_answers = l.max_answers;
  h.max_preferences = l.max_preferences;
  h.profile_lines = l.profile_lines;
  h.members = static_cast<int>(l.members.size());
  // Users, answers and extras were appended in one loop, so record r in each is the same member;
  // that order must stay common to all three.
  WriteSynced(c, folder + "/" + kUsersFileName, users);
  WriteSynced(c, folder + "/" + kAnswersFileName, answers);
  WriteSynced(c, folder + "/" + kProfileFileName, profiles);
  WriteSynced(c, folder + "/" + kStoreMembersName, extras);
  WriteSynced(c, folder + "/" + kStoreHeaderName, h.Format());
  // The folder's entries must be on disk before SwitchTo makes the pointer name it.
  SyncFolder(c, folder);
}

// The one step that replaces the store: the pointer is renamed into place.
void SwitchTo(Context& c, const NetAddress& origin, uint64_t sequence) {
  const std::string store = StoreFolder(origin);
  const std::string pointer = store + "/" + kStorePointerName;
  // The pointer's text is the generation name, such as g501 for sequence 501. It is synced under a
  // temporary name first, so that the rename never exposes a half-written pointer.
  WriteSynced(c, pointer + ".new", "g" + std::to_string(sequence) + "\n");
  c.files.Rename(pointer + ".new", pointer);
  SyncFolder(c, store);
}

// Every generation but the one the pointer names goes: those an import
// cut short left, and the one just replaced. A door that was reading that
// one has it in memory, or finds the new pointer and reads again.
void DropOtherGenerations(Context& c, const NetAddress& origin, uint64_t keep) {
  const std::string store = StoreFolder(origin);
  for (const std::string& name : ListFolder(c, store)) {
    if (name == std::string(kStorePointerName) + ".new") c.files.Remove(store + "/" + name, true);
    if (name.size() < 2 || name[0] != 'g') continue;
    if (keep && name == "g" + std::to_string(keep)) continue;
    RemoveFolder(c, store + "/" + name);
  }
}

// The members of a store as a listing carries them.
std::vector<ListingMember> StoreMembers(const RemoteStore& s) {
  std::vector<ListingMember> members;
  ProfileBytes profiles(s.profiles);
  const size_t answers = static_cast<size_t>(s.header.question_count) * s.header.max_answers;
  for (size_t i = 0; i < s.size(); ++i) {
    const UserRecord u = s.User(i);
    const MemberExtra x = s.Extra(i);
    ListingMember m;
    m.member_id = x.member_id;
    m.name = u.TrimmedName();
    m.last_on_day = x.last_on_day;
    const std::string_view record = std::string_view(s.answers).substr(
        i * static_cast<size_t>(s.answer_length), static_cast<size_t>(s.answer_length));
    m.answers = record.substr(0, answers);
    m.preferences = record.substr(answers);
    if (u.profile_start > 0) {
      for (std::string line : ReadProfileRun(profiles, u.profile_start, s.header.profile_lines)) {
        line.erase(line.find_last_not_of(' ') + 1);
        m.profile.push_back(line);
      }
      while (!m.profile.empty() && m.profile.back().empty()) m.profile.pop_back();
    }
    members.push_back(std::move(m));
  }
  return members;
}

// The store's members with the delta applied: the removed leave, a changed
// member keeps his place, an added one comes last. The rest of the listing
// is the delta's own (sequence, time, names).
Listing Applied(const RemoteStore& store, const Listing& delta) {
  Listing l = delta;
  l.delta = false;
  l.base = 0;
  l.removed.clear();
  l.members = StoreMembers(store);
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < l.members.size(); ++i) at[l.members[i].member_id] = i;
  for (const ListingMember& m : delta.members) {
    const auto found = at.find(m.member_id);
    if (found != at.end()) {
      l.members[found->second] = m;
    } else {
      at[m.member_id] = l.members.size();
      l.members.push_back(m);
    }
  }
  std::set<std::string> removed(delta.removed.begin(), delta.removed.end());
  std::erase_if(l.members, [&](const ListingMember& m) { return removed.count(m.member_id) > 0; });
  return l;
}

long TotalProfileLines(const Listing& l) {
  long n = 0;
  for (const ListingMember& m : l.members) n += static_cast<long>(m.profile.size());
  return n;
}

// The coordinator's signed key list: checked by the coordinator's own key
// in qpnet.keys, then it replaces the one before in one step; a hub passes
// it on as it passes listings.
bool ImportKeyList(Context& c, const NetConfig& cfg, const std::string& file,
                   const std::optional<NetAddress>& from, const std::string& shown) {
  auto refuse = [&](const std::string& reason) {
    Log(c, "import " + shown + ": refused: " + reason);
    return false;
  };
  std::string why;
  const auto list = DecodeKeyList(file, &why);
  if (!list) return refuse(why);
  const std::string what = "key list " + std::to_string(list->sequence);
  const auto coordinator = cfg.Coordinator();
  if (!coordinator || !(list->coordinator == *coordinator))
    return refuse(what + " of " + list->coordinator.Text() + ": not this network's coordinator" +
                  (coordinator ? " (" + coordinator->Text() + ")" : std::string()));
  if (list->coordinator == cfg.address) return refuse(what + " is this board's own");
  // Only a key the sysop keeps by hand vouches for the list.
  const auto keys = c.files.Exists(kNetKeysName) ? ParseKeys(c.files.ReadAll(kNetKeysName))
                                                 : std::vector<BoardKey>{};
  const auto key = std::find_if(keys.begin(), keys.end(),
                                [&](const BoardKey& k) { return k.address == list->coordinator; });
  if (key == keys.end())
    return refuse(what + ": the coordinator " + list->coordinator.Text() + " is not in " +
                  kNetKeysName);
  const std::string_view body = std::string_view(file).substr(0, file.size() - kSignatureLength);
  if (!Verify(body, std::string_view(file).substr(file.size() - kSignatureLength), key->public_key))
    return refuse("bad signature: not signed by the key of " + list->coordinator.Text());
  if (list->network != cfg.network)
    return refuse(what + " is of another network (" + list->network + ")");
  uint64_t previous = 0;
  if (c.files.Exists(kNetKeyListName)) {
    const std::string text = c.files.ReadAll(kNetKeyListName);
    const std::string mark = "# key list ";
    if (text.rfind(mark, 0) == 0)
      std::from_chars(text.data() + mark.size(), text.data() + text.size(), previous);
  }
  if (list->sequence <= previous)
    return refuse(what + " is not newer than " + std::to_string(previous) + " (older or repeated)");
  std::string text = "# key list " + std::to_string(list->sequence) + " of " +
                     list->coordinator.Text() + "; qpnet import writes it\n";
  for (const KeyListEntry& e : list->boards)
    text += e.address.Text() + " " + HexText(e.public_key) + " " + e.name + "\n";
  MakeFolder(c, kNetFolder);
  WriteSynced(c, std::string(kNetKeyListName) + ".new", text);
  c.files.Rename(std::string(kNetKeyListName) + ".new", kNetKeyListName);
  SyncFolder(c, kNetFolder);
  Log(c, "import " + shown + ": accepted " + what + " of " + list->coordinator.Text() + ", " +
             Counted(static_cast<long>(list->boards.size()), "board", "boards"));
  if (cfg.is_hub()) {
    std::vector<NetLink> to;
    for (const NetLink& link : cfg.links)
      if (!(link.address == list->coordinator) && !(from && link.address == *from))
        to.push_back(link);
    try {
      const std::string kept =
          Keep(c, list->coordinator,
               ListingFileName(list->coordinator, list->sequence, false, "qpk"), file);
      for (const auto& [address, reason] :
           QueueListing(c, cfg.links, to, kept, list->coordinator, list->sequence, false, "qpk"))
        Log(c, "import " + shown + ": could not pass it on to " + address.Text() + ": " + reason);
    } catch (const std::exception& e) {
      Log(c, "import " + shown + ": could not pass it on: " + e.what());
    }
  }
  return true;
}

// The sequence of origin's store: the generation the pointer names is the
// sequence last accepted, even when the store behind it was damaged since.
uint64_t CurrentSequence(Context& c, const NetAddress& origin) {
  uint64_t sequence = 0;
  if (const auto folder = CurrentGeneration(c.files, origin)) {
    const std::string digits = folder->substr(folder->rfind("/g") + 2);
    std::from_chars(digits.data(), digits.data() + digits.size(), sequence);
  }
  return sequence;
}

// One listing, key list or delta, read already; *signed_by is set to the
// origin of a listing or delta once its signature is checked.
Imported ImportFile(Context& c, const NetConfig& cfg, const std::string& file,
                    const std::string& shown, const std::optional<NetAddress>& from,
                    std::optional<NetAddress>* signed_by) {
  auto refuse = [&](const std::string& reason) {
    Log(c, "import " + shown + ": refused: " + reason);
    return Imported::kRefused;
  };
  if (IsKeyList(file))
    return ImportKeyList(c, cfg, file, from, shown) ? Imported::kAccepted : Imported::kRefused;
  std::string why;
  const auto listing = DecodeListing(file, &why);
  if (!listing) return refuse(why);
  const Listing& l = *listing;
  const std::string origin = l.origin.Text();
  if (l.origin == cfg.address)
    return refuse("listing " + std::to_string(l.sequence) + " is this board's own");

  const auto keys = KnownBoards(c.files);
  const auto key = std::find_if(keys.begin(), keys.end(),
                                [&](const BoardKey& k) { return k.address == l.origin; });
  if (key == keys.end())
    return refuse("unknown origin " + origin + " (not in " + kNetKeysName +
                  " nor the coordinator's key list)");
  const std::string_view body = std::string_view(file).substr(0, file.size() - kSignatureLength);
  if (!Verify(body, std::string_view(file).substr(file.size() - kSignatureLength), key->public_key))
    return refuse("bad signature: not signed by the key of " + origin);
  if (signed_by) *signed_by = l.origin;
  if (l.network != cfg.network)
    return refuse("listing of " + origin + " is of another network (" + l.network + ")");

  const Configuration config = ParseConfiguration(c.files.ReadAll(kConfigFileName));
  const std::string digest =
      QuestionnaireDigest(c.files.ReadAll(kQuestionnaireFileName), config.question_count,
                          config.max_answers, config.max_preferences);
  if (l.digest != digest || l.question_count != config.question_count ||
      l.max_answers != config.max_answers || l.max_preferences != config.max_preferences)
    return refuse("listing of " + origin + " is of another questionnaire");

  const uint64_t previous = CurrentSequence(c, l.origin);
  const std::string what = (l.delta ? "delta " : "listing ") + std::to_string(l.sequence);
  if (l.sequence <= previous)
    return refuse(what + " of " + origin + " is not newer than " + std::to_string(previous) +
                  " (older or repeated)");

  // A delta applies to the store it builds on, and to no other.
  Listing merged;
  if (l.delta) {
    const std::string has = previous ? std::to_string(previous) : std::string("none");
    // Its base is older than the store: it can never apply.
    if (l.base < previous)
      return refuse(what + " of " + origin + " builds on " + std::to_string(l.base) +
                    ", which this board does not have (it has " + has +
                    "); kept what it has until the next full listing");
    // Its base may still come: binkd sends a queue in an order of its own.
    if (l.base > previous) {
      const std::string why_not = Hold(c, l.origin, l.base, l.sequence, from, file);
      if (!why_not.empty())
        return refuse(what + " of " + origin + " builds on " + std::to_string(l.base) +
                      ", which this board does not have (it has " + has + "), and " + why_not +
                      "; kept what it has until the next full listing");
      Log(c, "import " + shown + ": held back: " + what + " of " + origin + " builds on " +
                 std::to_string(l.base) + ", which this board does not have yet (it has " + has +
                 "); applied once that comes");
      return Imported::kHeld;
    }
    std::string why_not;
    const auto store = LoadStore(c.files, l.origin, &why_not);
    if (!store) return refuse(what + " of " + origin + ": its base cannot be read: " + why_not);
    const StoreHeader& h = store->header;
    if (h.sequence != l.base || h.digest != l.digest || h.question_count != l.question_count ||
        h.max_answers != l.max_answers || h.max_preferences != l.max_preferences ||
        h.profile_lines != l.profile_lines)
      return refuse(what + " of " + origin + ": the store it would build on is not its base");
    merged = Applied(*store, l);
    if (merged.members.size() > static_cast<size_t>(kMaxListingMembers))
      return refuse(what + " of " + origin + ": more than " + std::to_string(kMaxListingMembers) +
                    " members with it");
  }
  const Listing& whole = l.delta ? merged : l;
  if (TotalProfileLines(whole) > 32767)
    return refuse("listing of " + origin + ": profile lines out of range");

  const int64_t received = c.now();
  MakeFolder(c, StoreFolder(l.origin));
  DropOtherGenerations(c, l.origin, previous);
  WriteGeneration(c, whole, GenerationFolder(l.origin, l.sequence), received);
  SwitchTo(c, l.origin, l.sequence);
  DropOtherGenerations(c, l.origin, l.sequence);
  Log(c, "import " + shown + ": accepted " + what + " of " + origin + " " + l.origin_name + ", " +
             (l.delta ? Counted(static_cast<long>(l.members.size()), "member", "members") +
                            " added or changed, " +
                            Counted(static_cast<long>(l.removed.size()), "removed", "removed") +
                            ", now "
                      : std::string()) +
             Counted(static_cast<long>(whole.members.size()), "member", "members"));
  // A hub passes a listing on once: only an accepted one is new, and every
  // copy after it is refused above as repeated. It travels under a name of
  // its own (origin and sequence), whatever name it arrived with.
  if (cfg.is_hub()) {
    std::vector<NetLink> to;
    for (const NetLink& link : cfg.links)
      if (!(link.address == l.origin) && !(from && link.address == *from)) to.push_back(link);
    const std::string name = ListingFileName(l.origin, l.sequence, l.delta);
    try {
      const std::string kept = Keep(c, l.origin, name, file);
      const auto failed = QueueListing(c, cfg.links, to, kept, l.origin, l.sequence, l.delta);
      // One line for all the links: the log grows with the listings, not
      // with listings times links.
      std::string passed;
      int count = 0;
      for (const NetLink& link : to) {
        const auto f = std::find_if(failed.begin(), failed.end(),
                                    [&](const auto& p) { return p.first == link.address; });
        if (f == failed.end()) {
          passed += " " + link.address.Text();
          ++count;
        } else {
          Log(c, "import " + shown + ": could not pass it on to " + link.address.Text() + ": " +
                     f->second);
        }
      }
      if (count == 1)
        Log(c, "import " + shown + ": passed on to" + passed + " as " + name);
      else if (count > 1)
        Log(c, "import " + shown + ": passed on to " + std::to_string(count) + " links as " + name +
                   ":" + passed);
    } catch (const std::exception& e) {
      Log(c, "import " + shown + ": could not pass it on: " + e.what());
    }
  }
  return Imported::kAccepted;
}

// What waited for the store origin has now: each held delta on it is
// applied in turn (checked again from the start, as any listing), and one
// that can no longer apply goes (also one an import killed after applying
// it left behind).
void ApplyHeld(Context& c, const NetConfig& cfg, const NetAddress& origin) {
  for (bool applied = true; applied;) {
    applied = false;
    const uint64_t current = CurrentSequence(c, origin);
    for (const HeldDelta& h : HeldDeltas(c, origin)) {
      if (h.base < current || h.sequence <= current) {
        Log(c, "dropped the held-back delta " + std::to_string(h.sequence) + " of " +
                   origin.Text() + ": " +
                   (h.sequence <= current
                        ? std::string("this board has it already")
                        : "it builds on " + std::to_string(h.base) + ", and this board has " +
                              std::to_string(current) + " now"));
        DropHeld(c, h);
        continue;
      }
      if (h.base != current) continue;
      const std::string shown = ListingFileName(origin, h.sequence, true) + " (held back)";
      std::string file;
      try {
        file = c.files.ReadAll(h.path);
      } catch (const platform::DoorError& e) {
        Log(c, "import " + shown + ": refused: cannot read the file: " + e.what());
      }
      const Imported r =
          file.empty() ? Imported::kRefused : ImportFile(c, cfg, file, shown, h.from, nullptr);
      DropHeld(c, h);
      if (r == Imported::kAccepted) {
        applied = true;
        break;
      }
    }
  }
}

}  // namespace

Imported ImportListing(Context& c, const std::string& path, const std::optional<NetAddress>& from) {
  StartCrypto();
  const NetConfig cfg = ReadNetConfig(c);
  const BoardLock lock(c);
  CatchUpNewLinks(c, cfg);
  const std::string shown = BaseName(path);
  auto refuse = [&](const std::string& reason) {
    Log(c, "import " + shown + ": refused: " + reason);
    return Imported::kRefused;
  };
  std::string file;
  try {
    auto f = c.files.Open(path, platform::OpenMode::kRead);
    const uint64_t size = f->Size();
    if (size > kMaxListingBytes)
      return refuse("oversized: " + std::to_string(size) + " bytes, more than " +
                    std::to_string(kMaxListingBytes));
    file = f->ReadAt(0, static_cast<size_t>(size));
  } catch (const platform::DoorError& e) {
    return refuse(std::string("cannot read the file: ") + e.what());
  }
  // Whatever became of a board's listing, what is held of that board is
  // looked at: applied when its base is there now, dropped when it can no
  // longer apply.
  std::optional<NetAddress> origin;
  const Imported r = ImportFile(c, cfg, file, shown, from, &origin);
  if (origin) ApplyHeld(c, cfg, *origin);
  return r;
}

}  // namespace qpnet
