/*
 * Keeps the caller's place in the users and answers files. OpenDateBook opens the files and works
 * out how many slots there are; the record functions then turn a record number from 1 into a file
 * offset and stand in blank records for what a file does not hold. FindUser scans for a name and
 * sets the entry's record and status, and AddUser calls it again under the users lock before it
 * claims a slot. That lock must nest: AddUser holds it while FindUser, ChangeUser and the record
 * writes may take it again.
 */
#include "door/datebook/datebook.h"

#include <algorithm>

#include "door/datebook/compaction.h"
#include "door/datebook/record_file.h"
#include "door/datebook/users_lock.h"
#include "platform/error.h"

namespace {

constexpr const char* kQuestFileName = "qpquest.qp";
// Records read at once by ScanUsers.
constexpr int kScanBlock = 256;

// Turns a file that is not open into a DoorError the door can report, where using the null pointer
// would be undefined behaviour.
platform::File& Open(std::unique_ptr<platform::File>& f,
                     platform::Where where = platform::Where::current()) {
  if (!f) throw platform::DoorError(platform::kBadFileName, where, "date book not open");
  return *f;
}

}  // namespace

BookShape ShapeOf(const Configuration& c) {
  BookShape shape;
  shape.answers = AnswerLayout{c.question_count, c.max_answers, c.max_preferences};
  shape.profile_lines = c.profile_lines;
  shape.max_users = c.max_users;
  shape.inactive_days = c.inactive_days;
  return shape;
}

void OpenDateBook(DateBook book, CallerEntry& entry, MatchState& matches) {
  auto& b = book.state;
  const BookShape& c = book.shape;
  // Opened before RecoverCompaction runs, which writes changed profile_start values through this
  // handle.
  b.users = book.files.Open(kUsersFileName, platform::OpenMode::kReadWrite);
  b.grow_mode = c.max_users == 0;
  // In grow mode the file's whole records set the count; otherwise the configured maximum does,
  // however short the file is, and ScanUsers shows the missing slots as never used.
  b.slot_count = b.grow_mode ? std::min(WholeRecords(*b.users, kUserRecordLength), kMaxSlots)
                             : std::min(c.max_users, kMaxSlots);
  b.answer_length = std::max(0, static_cast<int>(c.answers.Length()));
  b.answers = book.files.Open(kAnswersFileName, platform::OpenMode::kReadWrite);
  entry.answer_record.assign(static_cast<size_t>(b.answer_length), ' ');
  if (!book.files.Exists(kQuestFileName)) {
    book.files.Open(kQuestFileName, platform::OpenMode::kReadWrite);
  }
  b.quest = book.files.Open(kQuestFileName, platform::OpenMode::kRead);
  // A compaction that a kill interrupted is finished before any profile is read.
  RecoverCompaction(book);
  // Must follow the recovery: that may rename a new file over qpprof.qp, and a handle taken
  // earlier would still be on the replaced one.
  if (c.profile_lines > 0) ReopenProfiles(book);
  matches.SizeFor(b.slot_count);
}

void CloseDateBook(DateBookState& state) { state.Close(); }

UserRecord ReadUser(DateBook book, int record) {
  const std::string bytes = ReadRecordAt(Open(book.state.users), record, kUserRecordLength);
  return bytes.empty() ? UserRecord::Never() : UserRecord::Decode(bytes);
}

void WriteUser(DateBook book, int record, const UserRecord& u) {
  WriteRecordAt(Open(book.state.users), record, u.Encode(), UserRecord::Never().Encode(),
                [&book](const std::function<void()>& step) { UnderUsersLock(book, step); });
}

// The lock is held by scope, so it is let go on a refused change and on an exception too.
bool ChangeUser(DateBook book, int record, const std::function<bool(UserRecord&)>& change) {
  UsersLock lock(book);
  UserRecord u = ReadUser(book, record);
  if (!change(u)) return false;
  WriteUser(book, record, u);
  return true;
}

void ScanUsers(DateBook book, int first, int last,
               const std::function<bool(int, const UserRecord&)>& visit) {
  platform::File& users = Open(book.state.users);
  // With first 1 and last 600 the blocks start at 1, 257 and 513 and hold 256, 256 and 88 records.
  // No lock is taken here, so a visited record may already be out of date; a caller that means to
  // write must read it again under the lock.
  for (int block = std::max(first, 1); block <= last; block += kScanBlock) {
    const int count = std::min(kScanBlock, last - block + 1);
    const std::string bytes = users.ReadAt(static_cast<uint64_t>(block - 1) * kUserRecordLength,
                                           static_cast<size_t>(count) * kUserRecordLength);
    for (int i = 0; i < count; ++i) {
      const size_t at = static_cast<size_t>(i) * kUserRecordLength;
      const UserRecord u =
          at + kUserRecordLength <= bytes.size()
              ? UserRecord::Decode(std::string_view(bytes).substr(at, kUserRecordLength))
              : UserRecord::Never();
      if (!visit(block + i, u)) return;
    }
  }
}

std::string ReadAnswerRecord(DateBook book, int record) {
  const int length = book.state.answer_length;
  platform::File& answers = Open(book.state.answers);
  if (length <= 0) return "";
  // Record 0 would wrap to a huge unsigned offset below.
  if (record < 1) throw platform::DoorError(platform::kBadRecordNumber, platform::Where::current());
  // A record the file holds only in part (or not at all) reads as spaces
  // where it is missing.
  std::string bytes =
      answers.ReadAt(static_cast<uint64_t>(record - 1) * static_cast<uint64_t>(length),
                     static_cast<size_t>(length));
  bytes.resize(static_cast<size_t>(length), ' ');
  return bytes;
}

void WriteAnswerRecord(DateBook book, int record, std::string_view bytes) {
  const int length = book.state.answer_length;
  platform::File& answers = Open(book.state.answers);
  if (length <= 0) return;
  // Cut or padded to exactly one record, so a long buffer cannot run into the next member's
  // answers.
  std::string data(bytes.substr(0, static_cast<size_t>(length)));
  data.resize(static_cast<size_t>(length), ' ');
  WriteRecordAt(answers, record, data, std::string(static_cast<size_t>(length), ' '),
                [&book](const std::function<void()>& step) { UnderUsersLock(book, step); });
}

void ReadAnswers(DateBook book, CallerEntry& entry) {
  if (entry.guest || entry.session_only_preferences || entry.remote_in_buffer) return;
  entry.answer_record = ReadAnswerRecord(book, entry.current_record);
  entry.answer_record.resize(static_cast<size_t>(book.state.answer_length), ' ');
}

void WriteAnswers(DateBook book, const CallerEntry& entry) {
  if (entry.guest || entry.session_only_preferences || entry.remote_in_buffer) return;
  WriteAnswerRecord(book, entry.current_record, entry.answer_record);
}

// A deleted record still has a name, its mark, so the scan passes over it and ends at the first
// never-used slot. With slots Ann, deleted, Bob, never used, looking up Cid leaves current_record
// at 4, while AddUser would give him slot 2.
bool FindUser(DateBook book, CallerEntry& entry, std::string_view member, FindMode mode) {
  if (mode == FindMode::kSkip) return false;
  const auto& b = book.state;
  auto& e = entry;
  const std::string name = StoredName(member);
  int stop = b.slot_count + 1;
  bool found = false;
  UserRecord match;
  ScanUsers(book, 1, b.slot_count, [&](int r, const UserRecord& u) {
    const std::string stored = u.TrimmedName();
    if (stored.empty() || stored == name) {
      stop = r;
      found = !stored.empty();
      match = u;
      return false;
    }
    return true;
  });
  e.current_record = stop;
  if (!found) {
    e.session_status = -1;
    return false;
  }
  constexpr int kKept = kAllowedToEnter | kQuestionnaireActive | 2048;
  // This status from the scan stands if the change below finds the record no longer his.
  e.session_status = match.user_status & kKept;
  // The days since his last call go back to 0: on the record as it is now,
  // which another node may have changed since the scan (a compaction moves
  // his profile_start), and only while it is still his.
  ChangeUser(book, stop, [&](UserRecord& u) {
    if (u.TrimmedName() != name) return false;
    e.session_status = u.user_status & kKept;
    u.user_status = static_cast<int16_t>(e.session_status);
    return true;
  });
  ReadAnswers(book, e);
  return true;
}

// False means the caller has a record, whether newly written or found by the second lookup; only a
// full book gives true.
bool AddUser(DateBook book, CallerEntry& entry, std::string_view member, MatchState& matches) {
  auto& b = book.state;
  auto& e = entry;
  const std::string name = StoredName(member);
  platform::File& users = Open(b.users);
  // Two nodes adding at the same moment must not take the same slot: the
  // scan and the write are one step under the lock, and in grow mode the
  // file length is read again there (another node may have appended).
  UsersLock lock(book);
  if (b.grow_mode) {
    // The count never shrinks here, even if the file holds fewer whole records than were counted
    // before.
    b.slot_count =
        std::max(b.slot_count, std::min(WholeRecords(users, kUserRecordLength), kMaxSlots));
  }
  // The same caller may have joined on another node since the lookup.
  if (FindUser(book, e, member)) return false;
  int slot = 0;
  UserRecord u;
  ScanUsers(book, 1, b.slot_count, [&](int r, const UserRecord& rec) {
    if (rec.IsEmpty() || rec.IsDeleted()) {
      slot = r;
      u = rec;
      return false;
    }
    return true;
  });
  // Blanked so that WriteAnswers below overwrites whatever a deleted member left in a reused slot.
  e.answer_record.assign(static_cast<size_t>(b.answer_length), ' ');
  const bool append = slot == 0;
  if (append && (!b.grow_mode || b.slot_count >= kMaxSlots)) {
    e.session_status = -1;
    return true;
  }
  if (append) {
    // With 120 slots and none free, the new member gets 121, and slot_count follows only after
    // both writes, so a write that throws leaves it at 120.
    slot = b.slot_count + 1;
    u = UserRecord::Never();  // an appended record has zero reserved bytes
  }
  // Only these three fields are set; a reused slot keeps the rest of its record. profile_start
  // goes to 0 so that the newcomer does not take over the former member's value.
  u.user_name = UserRecord::Make(name, 0).user_name;
  u.user_status = kNewMemberStatus;
  u.profile_start = 0;
  WriteUser(book, slot, u);
  e.session_status = kNewMemberStatus;
  e.current_record = slot;
  WriteAnswers(book, e);
  if (append) ++b.slot_count;
  matches.MakeRoomFor(b.slot_count);
  return false;
}
