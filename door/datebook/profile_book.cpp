#include "door/datebook/profile_book.h"

#include "door/datebook/datebook.h"

int SessionProfileBook::Count() { return ProfileRecordCount(s_); }

ProfileRecord SessionProfileBook::Read(int record) { return ReadProfileRecord(s_, record); }

void SessionProfileBook::WriteRun(int first, const std::vector<ProfileRecord>& run) {
  WriteProfileRun(s_, first, run);
}

int SessionProfileBook::ProfileStart(int member) { return ReadUser(s_, member).profile_start; }

void SessionProfileBook::SetProfileStart(int member, int start) {
  ChangeUser(s_, member, [start](UserRecord& u) {
    u.profile_start = static_cast<int16_t>(start);
    return true;
  });
}

void SessionProfileBook::Lock() { lock_ = std::make_unique<UsersLock>(s_); }

void SessionProfileBook::Unlock() { lock_.reset(); }
