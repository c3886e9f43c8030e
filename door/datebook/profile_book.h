// The date book's profile file as the profile-file module sees it.
#pragma once

#include <memory>

#include "door/datebook/datebook.h"
#include "door/datebook/users_lock.h"
#include "shared/profile_file.h"

class BookProfiles : public ProfileBook {
 public:
  explicit BookProfiles(DateBook book) : book_(book) {}
  int Count() override;
  ProfileRecord Read(int record) override;
  void WriteRun(int first, const std::vector<ProfileRecord>& run) override;
  int ProfileStart(int member) override;
  void SetProfileStart(int member, int start) override;
  void Lock() override;
  void Unlock() override;

 private:
  DateBook book_;
  // Set from Lock to Unlock and null otherwise; destroying it releases the lock, so a BookProfiles
  // that goes away in between gives the lock up too.
  std::unique_ptr<UsersLock> lock_;
};
