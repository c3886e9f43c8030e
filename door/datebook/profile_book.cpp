/*
 * Forwards the profile-file module's reads and writes to the date book's record functions, which
 * reopen the profile file when another node has replaced it.
 */
#include "door/datebook/profile_book.h"

#include "door/datebook/datebook.h"

int BookProfiles::Count() { return ProfileRecordCount(book_); }

ProfileRecord BookProfiles::Read(int record) { return ReadProfileRecord(book_, record); }

void BookProfiles::WriteRun(int first, const std::vector<ProfileRecord>& run) {
  WriteProfileRun(book_, first, run);
}

int BookProfiles::ProfileStart(int member) { return ReadUser(book_, member).profile_start; }

void BookProfiles::SetProfileStart(int member, int start) {
  ChangeUser(book_, member, [start](UserRecord& u) {
    // The user record keeps 16 bits, so a start above 32767 would not survive the cast.
    u.profile_start = static_cast<int16_t>(start);
    return true;
  });
}

void BookProfiles::Lock() { lock_ = std::make_unique<UsersLock>(book_); }

void BookProfiles::Unlock() { lock_.reset(); }
