/*
 * Checks each store kept for another board against its own header, this board's questionnaire
 * widths and the record layouts. One pass goes over the boards in the key list, loads each store
 * that has a current generation and hands it to a per-store check. That check walks the users,
 * tests the answers and profile chain belonging to each, and marks the profile records they claim.
 * A last sweep over the marks finds profile records that nobody claimed. Faults and counts add up
 * in the caller's Result.
 */
#include "tools/qpcheck/check_stores.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shared/net/net_config.h"
#include "shared/net/store.h"
#include "shared/profile_file.h"
#include "shared/records.h"

namespace qpcheck {
namespace {

bool Letter(unsigned char c) { return c == ' ' || (c >= 'A' && c <= 'Z'); }

void CheckStore(const RemoteStore& s, const Configuration& c, Result& r) {
  const StoreHeader& h = s.header;
  const std::string where = s.folder + "/";
  auto fault = [&](std::string text) { r.faults.push_back(where + text); };
  // The loop over the answers below relies on these widths, so a mismatch is the one fault that
  // ends the check. The store and its members are already counted by then, but none of its records
  // are.
  if (h.question_count != c.question_count || h.max_answers != c.max_answers ||
      h.max_preferences != c.max_preferences) {
    fault(std::string(kStoreHeaderName) + ": widths " + std::to_string(h.question_count) + "/" +
          std::to_string(h.max_answers) + "/" + std::to_string(h.max_preferences) +
          " are not this board's " + std::to_string(c.question_count) + "/" +
          std::to_string(c.max_answers) + "/" + std::to_string(c.max_preferences) +
          "; the door passes over the store");
    return;
  }
  ProfileBytes profiles(s.profiles);
  const int profile_count = profiles.Count();
  if (s.profiles.size() % kProfileRecordLength)
    fault(std::string(kProfileFileName) + ": not a whole number of records");
  // Profile records are numbered from 1, so slot 0 stays unused and the vector is one longer than
  // the count.
  std::vector<bool> owned(static_cast<size_t>(profile_count) + 1, false);
  // Answers come first in a record, then the preferences in groups of max_preferences. With 3
  // questions, 1 answer and 5 preferences, bytes 0-2 are answers and groups start at k = 3, 8 and
  // 13.
  const size_t answers = static_cast<size_t>(h.question_count) * h.max_answers;
  for (size_t i = 0; i < s.size(); ++i) {
    const UserRecord u = s.User(i);
    const std::string at = std::string(kUsersFileName) + " record " + std::to_string(i + 1) + ": ";
    ++r.records;
    const std::string name = u.TrimmedName();
    if (!PrintableText(name, kUserNameLength)) fault(at + "name empty or not printable");
    // Both flags must be set, and no bit above the low eleven may be.
    if ((u.user_status & (kAllowedToEnter | kQuestionnaireActive)) !=
            (kAllowedToEnter | kQuestionnaireActive) ||
        (u.user_status & ~0x7FF) != 0)
      fault(at + "status " + std::to_string(u.user_status) + " is not a listed member's");
    const std::string_view record = std::string_view(s.answers).substr(
        i * static_cast<size_t>(s.answer_length), static_cast<size_t>(s.answer_length));
    for (size_t k = 0; k < record.size(); ++k) {
      unsigned char b = static_cast<unsigned char>(record[k]);
      const bool first_of_preference =
          k >= answers && (k - answers) % static_cast<size_t>(h.max_preferences) == 0;
      // The must-match flag rides on the first letter of a group and is taken off before the
      // letter test. In other positions the byte is tested as it stands.
      if (first_of_preference && b >= kMustMatchBit) b -= kMustMatchBit;
      if (!Letter(b)) {
        fault(std::string(kAnswersFileName) + " record " + std::to_string(i + 1) + ": byte " +
              std::to_string(k + 1) + " is neither a space nor A-Z");
        // One fault per answers record is enough; a damaged record would otherwise give a line for
        // every byte.
        break;
      }
    }
    // Zero means the member has no profile, which is no fault.
    if (u.profile_start == 0) continue;
    if (u.profile_start < 0 || u.profile_start > profile_count) {
      fault(at + "profile_start " + std::to_string(u.profile_start) + " is outside " +
            kProfileFileName);
      continue;
    }
    const ProfileRecord first = profiles.Read(u.profile_start);
    const int n = first.lines_left;
    // The whole run must lie inside the file, or the loop below would index past owned. With 10
    // records, a start at 9 may have 2 lines (9 - 1 + 2 = 10) but not 3.
    if (first.line_kind != kFirstLine || n < 1 || n > h.profile_lines ||
        u.profile_start - 1 + n > profile_count) {
      fault(at + "profile_start " + std::to_string(u.profile_start) +
            " is not the start of a profile");
      continue;
    }
    for (int k = 0; k < n; ++k) {
      const int p = u.profile_start + k;
      const ProfileRecord rec = profiles.Read(p);
      // lines_left counts down to 1, so a three-line profile reads 3, 2, 1. A record already owned
      // means two members' profiles overlap.
      if (rec.line_kind != (k == 0 ? kFirstLine : kFollowingLine) || rec.lines_left != n - k ||
          owned[static_cast<size_t>(p)])
        fault(std::string(kProfileFileName) + " record " + std::to_string(p) +
              ": breaks the profile of users record " + std::to_string(i + 1));
      // Marked even when faulty, so that the sweep below does not report the same record again as
      // belonging to no member.
      owned[static_cast<size_t>(p)] = true;
    }
  }
  for (int p = 1; p <= profile_count; ++p) {
    ++r.records;
    if (!owned[static_cast<size_t>(p)])
      fault(std::string(kProfileFileName) + " record " + std::to_string(p) +
            ": belongs to no member");
  }
}

}  // namespace

void CheckNetworkStores(platform::Files& files, const Configuration& c, Result& r) {
  if (!files.Exists(kNetConfigName)) return;
  std::vector<NetAddress> seen;  // a board named twice in qpnet.keys is one store
  for (const BoardKey& k : KnownBoards(files)) {
    if (std::find(seen.begin(), seen.end(), k.address) != seen.end()) continue;
    seen.push_back(k.address);
    if (!CurrentGeneration(files, k.address)) continue;  // no listing from this board yet
    ++r.stores;
    std::string why;
    const auto store = LoadStore(files, k.address, &why);
    // A store that fails to load still counts in r.stores, but adds no members or records.
    if (!store) {
      r.faults.push_back(StoreFolder(k.address) + ": " + why);
      continue;
    }
    r.remote_members += static_cast<long>(store->size());
    CheckStore(*store, c, r);
  }
}

}  // namespace qpcheck
