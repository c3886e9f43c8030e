#include "door/datebook/users_lock.h"

#include "shared/records.h"

UsersLock::UsersLock(Session& s) : s_(s) {
  if (s_.book.users_lock_depth == 0) {
    f_ = s_.files.Open(kUsersFileName, platform::OpenMode::kReadWrite);
    f_->Lock();
  }
  ++s_.book.users_lock_depth;
}

UsersLock::~UsersLock() {
  --s_.book.users_lock_depth;
  if (f_) f_->Unlock();
}

void UnderUsersLock(Session& s, const std::function<void()>& step) {
  UsersLock lock(s);
  step();
}
