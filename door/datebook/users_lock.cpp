/*
 * Nests guards through a depth count in the book's state, over a single file lock.
 */
#include "door/datebook/users_lock.h"

#include "shared/records.h"

UsersLock::UsersLock(const DateBook& book) : state_(book.state) {
  if (state_.users_lock_depth == 0) {
    f_ = book.files.Open(kUsersFileName, platform::OpenMode::kReadWrite);
    f_->Lock();
  }
  // Counted after Lock returns: if opening or locking throws, no destructor runs to take it back.
  ++state_.users_lock_depth;
}

UsersLock::~UsersLock() {
  --state_.users_lock_depth;
  if (f_) f_->Unlock();
}

void UnderUsersLock(const DateBook& book, const std::function<void()>& step) {
  UsersLock lock(book);
  step();
}
