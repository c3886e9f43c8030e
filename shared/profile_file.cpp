#include "shared/profile_file.h"

#include <algorithm>
#include <cstdint>

namespace {

ProfileRecord Record(char kind, int lines_left, std::string_view text) {
  ProfileRecord p;
  p.line_kind = kind;
  p.lines_left = static_cast<uint8_t>(lines_left);
  p.line_text = std::string(text.substr(0, kProfileTextLength));
  p.line_text.resize(kProfileTextLength, ' ');
  return p;
}

// Holds the book's lock for a scope.
class BookLock {
 public:
  explicit BookLock(ProfileBook& book) : book_(book) { book_.Lock(); }
  ~BookLock() { book_.Unlock(); }
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;

 private:
  ProfileBook& book_;
};

}  // namespace

long ExpectedProfileRecords(long max_users, long profile_lines) {
  return max_users > 0 ? (max_users + max_users / 10) * profile_lines : 0;
}

int ProfileBytes::Count() {
  return static_cast<int>(std::min<size_t>(bytes_.size() / kProfileRecordLength, INT32_MAX));
}

ProfileRecord ProfileBytes::Read(int record) {
  if (record < 1 || record > Count()) return ProfileRecord::Never();
  return ProfileRecord::Decode(
      bytes_.substr(static_cast<size_t>(record - 1) * kProfileRecordLength, kProfileRecordLength));
}

std::vector<std::string> ReadProfileRun(ProfileRecords& file, int start, int limit) {
  std::vector<std::string> lines;
  if (start <= 0) return lines;
  const int records = file.Count();
  for (int r = start; r <= records && static_cast<int>(lines.size()) < limit; ++r) {
    const ProfileRecord p = file.Read(r);
    if (!ContinuesProfile(p.line_kind, static_cast<int>(lines.size()))) break;
    lines.push_back(p.line_text);
  }
  return lines;
}

std::vector<ProfileRecord> ProfileRun(const std::vector<std::string>& lines) {
  std::vector<ProfileRecord> run;
  const int n = static_cast<int>(lines.size());
  for (int k = 0; k < n; ++k) {
    run.push_back(
        Record(k == 0 ? kFirstLine : kFollowingLine, n - k, lines[static_cast<size_t>(k)]));
  }
  return run;
}

std::vector<ProfileRecord> FreedRun(int n) {
  std::vector<ProfileRecord> run;
  for (int k = 0; k < n; ++k) run.push_back(Record(kFreedLine, n - k, ""));
  return run;
}

std::optional<int> FindProfileRoom(ProfileRecords& file, int count, bool grow) {
  const int records = file.Count();
  if (grow) return records + 1;
  for (int r = 1; r < records;) {
    const ProfileRecord p = file.Read(r);
    if (p.line_kind == kFreedLine && p.lines_left >= count) return r;
    if (p.line_kind == kNeverUsedLine) {
      if (r + count < records) return r;
      break;
    }
    // A damaged count of 0 still moves on.
    r += std::max<int>(1, p.lines_left);
  }
  return std::nullopt;
}

bool StoreProfileRun(ProfileBook& book, int member, const std::vector<std::string>& lines,
                     int stored, int loaded_start, bool grow) {
  const int count = static_cast<int>(lines.size());
  // The room search and the writes are one step for every node on the
  // installation: two programs storing at once must not take the same run.
  BookLock lock(book);
  // Only the run the member still has is reused or freed: another node may
  // have cleared it since it was loaded.
  const int old_start = book.ProfileStart(member);
  if (old_start <= 0 || old_start != loaded_start) stored = 0;
  int start = old_start;
  if (stored < count) {
    const auto found = FindProfileRoom(book, count, grow);
    if (!found) return false;
    start = *found;
  }
  std::vector<ProfileRecord> run = ProfileRun(lines);
  if (start == old_start && stored > count) {
    // Shrunk in place: the tail becomes a freed run in the same write.
    for (ProfileRecord& p : FreedRun(stored - count)) run.push_back(std::move(p));
  }
  if (!run.empty()) book.WriteRun(start, run);
  if (start != old_start) {
    // The new run is complete before the member points at it, and the old
    // one is freed only after: a failure at any write leaves him a whole
    // profile (the old or the new) and at most a run nobody points at,
    // which the daily compaction drops.
    book.SetProfileStart(member, start);
    if (stored > 0) book.WriteRun(old_start, FreedRun(stored));
  }
  return true;
}

void ReleaseProfileRun(ProfileBook& book, int member, int n, bool has_file) {
  // The start read and the run freed are one step, as in StoreProfileRun:
  // a compaction on another node in between would leave the start pointing
  // at another member's run in the new file.
  BookLock lock(book);
  const int start = book.ProfileStart(member);
  // The member lets go of the run before it is freed, so that a failure in
  // between leaves a run nobody points at rather than a member pointing at
  // freed records.
  book.SetProfileStart(member, 0);
  if (start > 0 && has_file && n > 0) book.WriteRun(start, FreedRun(n));
}
