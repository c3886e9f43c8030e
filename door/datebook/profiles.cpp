// Profile records. Another node's daily compaction replaces qpprof.qp by a
// new file; a session that still has the old one open would read and write
// a file nobody sees any more, so every profile operation first checks
// whether the name now stands for another file and reopens it.
#include "door/datebook/datebook.h"
#include "door/datebook/record_file.h"
#include "door/datebook/users_lock.h"
#include "platform/error.h"

namespace {

platform::File& ProfileFile(DateBook book) {
  auto& b = book.state;
  if (!b.profiles) {
    throw platform::DoorError(platform::kBadFileName, platform::Where::current(),
                              "profile file not open");
  }
  const auto now = book.files.IdentityOf(kProfileFileName);
  if (now && *now != b.profiles_identity) ReopenProfiles(book);
  return *b.profiles;
}

}  // namespace

void ReopenProfiles(DateBook book) {
  book.state.profiles = book.files.Open(kProfileFileName, platform::OpenMode::kReadWrite);
  book.state.profiles_identity = book.state.profiles->Identity();
}

ProfileRecord ReadProfileRecord(DateBook book, int record) {
  const std::string bytes = ReadRecordAt(ProfileFile(book), record, kProfileRecordLength);
  return bytes.empty() ? ProfileRecord::Never() : ProfileRecord::Decode(bytes);
}

void WriteProfileRecord(DateBook book, int record, const ProfileRecord& p) {
  WriteRecordAt(ProfileFile(book), record, p.Encode(), ProfileRecord::Never().Encode(),
                [&book](const std::function<void()>& step) { UnderUsersLock(book, step); });
}

void WriteProfileRun(DateBook book, int first, const std::vector<ProfileRecord>& run) {
  std::string bytes;
  for (const ProfileRecord& p : run) bytes += p.Encode();
  if (!bytes.empty()) {
    WriteRecordsAt(ProfileFile(book), first, kProfileRecordLength, bytes,
                   ProfileRecord::Never().Encode(),
                   [&book](const std::function<void()>& step) { UnderUsersLock(book, step); });
  }
}

int ProfileRecordCount(DateBook book) {
  return WholeRecords(ProfileFile(book), kProfileRecordLength);
}
