// Profile records. Another node's daily compaction replaces qpprof.qp by a
// new file; a session that still has the old one open would read and write
// a file nobody sees any more, so every profile operation first checks
// whether the name now stands for another file and reopens it.
#include "door/datebook/datebook.h"
#include "door/datebook/record_file.h"
#include "door/datebook/users_lock.h"
#include "platform/error.h"

namespace {

platform::File& ProfileFile(Session& s) {
  auto& b = s.book;
  if (!b.profiles) {
    throw platform::DoorError(platform::kBadFileName, platform::Where::current(),
                              "profile file not open");
  }
  const auto now = s.files.IdentityOf(kProfileFileName);
  if (now && *now != b.profiles_identity) ReopenProfiles(s);
  return *b.profiles;
}

}  // namespace

void ReopenProfiles(Session& s) {
  s.book.profiles = s.files.Open(kProfileFileName, platform::OpenMode::kReadWrite);
  s.book.profiles_identity = s.book.profiles->Identity();
}

ProfileRecord ReadProfileRecord(Session& s, int record) {
  const std::string bytes = ReadRecordAt(ProfileFile(s), record, kProfileRecordLength);
  return bytes.empty() ? ProfileRecord::Never() : ProfileRecord::Decode(bytes);
}

void WriteProfileRecord(Session& s, int record, const ProfileRecord& p) {
  WriteRecordAt(ProfileFile(s), record, p.Encode(), ProfileRecord::Never().Encode(),
                [&s](const std::function<void()>& step) { UnderUsersLock(s, step); });
}

void WriteProfileRun(Session& s, int first, const std::vector<ProfileRecord>& run) {
  std::string bytes;
  for (const ProfileRecord& p : run) bytes += p.Encode();
  if (!bytes.empty()) {
    WriteRecordsAt(ProfileFile(s), first, kProfileRecordLength, bytes,
                   ProfileRecord::Never().Encode(),
                   [&s](const std::function<void()>& step) { UnderUsersLock(s, step); });
  }
}

int ProfileRecordCount(Session& s) { return WholeRecords(ProfileFile(s), kProfileRecordLength); }
