// The session's date book as the profile-file module sees it.
#pragma once

#include <memory>

#include "door/core/session.h"
#include "door/datebook/users_lock.h"
#include "shared/profile_file.h"

class SessionProfileBook : public ProfileBook {
 public:
  explicit SessionProfileBook(Session& s) : s_(s) {}
  int Count() override;
  ProfileRecord Read(int record) override;
  void WriteRun(int first, const std::vector<ProfileRecord>& run) override;
  int ProfileStart(int member) override;
  void SetProfileStart(int member, int start) override;
  void Lock() override;
  void Unlock() override;

 private:
  Session& s_;
  std::unique_ptr<UsersLock> lock_;
};
