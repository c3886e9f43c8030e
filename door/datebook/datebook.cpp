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

platform::File& Open(std::unique_ptr<platform::File>& f,
                     platform::Where where = platform::Where::current()) {
  if (!f) throw platform::DoorError(platform::kBadFileName, where, "date book not open");
  return *f;
}

}  // namespace

void OpenDateBook(Session& s) {
  auto& b = s.book;
  auto& e = s.entry;
  const Configuration& c = s.config;
  b.users = s.files.Open(kUsersFileName, platform::OpenMode::kReadWrite);
  b.grow_mode = c.max_users == 0;
  b.slot_count = b.grow_mode ? std::min(WholeRecords(*b.users, kUserRecordLength), kMaxSlots)
                             : std::min(c.max_users, kMaxSlots);
  b.answer_length = std::max(
      0,
      static_cast<int>(AnswerLayout{c.question_count, c.max_answers, c.max_preferences}.Length()));
  b.answers = s.files.Open(kAnswersFileName, platform::OpenMode::kReadWrite);
  e.answer_record.assign(static_cast<size_t>(b.answer_length), ' ');
  if (!s.files.Exists(kQuestFileName)) s.files.Open(kQuestFileName, platform::OpenMode::kReadWrite);
  b.quest = s.files.Open(kQuestFileName, platform::OpenMode::kRead);
  // A compaction that a kill interrupted is finished before any profile is read.
  RecoverCompaction(s);
  if (c.profile_lines > 0) ReopenProfiles(s);
  s.matches.SizeFor(b.slot_count);
}

void CloseDateBook(Session& s) { s.book.Close(); }

UserRecord ReadUser(Session& s, int record) {
  const std::string bytes = ReadRecordAt(Open(s.book.users), record, kUserRecordLength);
  return bytes.empty() ? UserRecord::Never() : UserRecord::Decode(bytes);
}

void WriteUser(Session& s, int record, const UserRecord& u) {
  WriteRecordAt(Open(s.book.users), record, u.Encode(), UserRecord::Never().Encode(),
                [&s](const std::function<void()>& step) { UnderUsersLock(s, step); });
}

bool ChangeUser(Session& s, int record, const std::function<bool(UserRecord&)>& change) {
  UsersLock lock(s);
  UserRecord u = ReadUser(s, record);
  if (!change(u)) return false;
  WriteUser(s, record, u);
  return true;
}

void ScanUsers(Session& s, int first, int last,
               const std::function<bool(int, const UserRecord&)>& visit) {
  platform::File& users = Open(s.book.users);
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

std::string ReadAnswerRecord(Session& s, int record) {
  const int length = s.book.answer_length;
  platform::File& answers = Open(s.book.answers);
  if (length <= 0) return "";
  if (record < 1) throw platform::DoorError(platform::kBadRecordNumber, platform::Where::current());
  // A record the file holds only in part (or not at all) reads as spaces
  // where it is missing.
  std::string bytes =
      answers.ReadAt(static_cast<uint64_t>(record - 1) * static_cast<uint64_t>(length),
                     static_cast<size_t>(length));
  bytes.resize(static_cast<size_t>(length), ' ');
  return bytes;
}

void WriteAnswerRecord(Session& s, int record, std::string_view bytes) {
  const int length = s.book.answer_length;
  platform::File& answers = Open(s.book.answers);
  if (length <= 0) return;
  std::string data(bytes.substr(0, static_cast<size_t>(length)));
  data.resize(static_cast<size_t>(length), ' ');
  WriteRecordAt(answers, record, data, std::string(static_cast<size_t>(length), ' '),
                [&s](const std::function<void()>& step) { UnderUsersLock(s, step); });
}

void ReadAnswers(Session& s) {
  if (s.entry.guest || s.entry.session_only_preferences || s.entry.remote_in_buffer) return;
  s.entry.answer_record = ReadAnswerRecord(s, s.entry.current_record);
  s.entry.answer_record.resize(static_cast<size_t>(s.book.answer_length), ' ');
}

void WriteAnswers(Session& s) {
  if (s.entry.guest || s.entry.session_only_preferences || s.entry.remote_in_buffer) return;
  WriteAnswerRecord(s, s.entry.current_record, s.entry.answer_record);
}

bool FindUser(Session& s, FindMode mode) {
  if (mode == FindMode::kSkip) return false;
  const auto& b = s.book;
  auto& e = s.entry;
  const std::string name = StoredName(MemberName(s));
  int stop = b.slot_count + 1;
  bool found = false;
  UserRecord match;
  ScanUsers(s, 1, b.slot_count, [&](int r, const UserRecord& u) {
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
  e.session_status = match.user_status & kKept;
  // The days since his last call go back to 0: on the record as it is now,
  // which another node may have changed since the scan (a compaction moves
  // his profile_start), and only while it is still his.
  ChangeUser(s, stop, [&](UserRecord& u) {
    if (u.TrimmedName() != name) return false;
    e.session_status = u.user_status & kKept;
    u.user_status = static_cast<int16_t>(e.session_status);
    return true;
  });
  ReadAnswers(s);
  return true;
}

bool AddUser(Session& s) {
  auto& b = s.book;
  auto& e = s.entry;
  const std::string name = StoredName(MemberName(s));
  platform::File& users = Open(b.users);
  // Two nodes adding at the same moment must not take the same slot: the
  // scan and the write are one step under the lock, and in grow mode the
  // file length is read again there (another node may have appended).
  UsersLock lock(s);
  if (b.grow_mode) {
    b.slot_count =
        std::max(b.slot_count, std::min(WholeRecords(users, kUserRecordLength), kMaxSlots));
  }
  // The same caller may have joined on another node since the lookup.
  if (FindUser(s)) return false;
  int slot = 0;
  UserRecord u;
  ScanUsers(s, 1, b.slot_count, [&](int r, const UserRecord& rec) {
    if (rec.IsEmpty() || rec.IsDeleted()) {
      slot = r;
      u = rec;
      return false;
    }
    return true;
  });
  e.answer_record.assign(static_cast<size_t>(b.answer_length), ' ');
  const bool append = slot == 0;
  if (append && (!b.grow_mode || b.slot_count >= kMaxSlots)) {
    e.session_status = -1;
    return true;
  }
  if (append) {
    slot = b.slot_count + 1;
    u = UserRecord::Never();  // an appended record has zero reserved bytes
  }
  u.user_name = UserRecord::Make(name, 0).user_name;
  u.user_status = kNewMemberStatus;
  u.profile_start = 0;
  WriteUser(s, slot, u);
  e.session_status = kNewMemberStatus;
  e.current_record = slot;
  WriteAnswers(s);
  if (append) ++b.slot_count;
  s.matches.MakeRoomFor(b.slot_count);
  return false;
}
