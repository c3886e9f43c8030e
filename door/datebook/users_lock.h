// The lock on qpusers.qp, which every node takes to change a record that
// other nodes may change too: a users record, a profile run, a record
// added to the answers file. A session may take it again while it holds
// it (a save that looks the member up, a lookup inside an addition): only
// the outermost guard locks and unlocks, as a second description of the
// file would wait on the first one for ever.
//
// Lock order: day.qp (MaintenanceLock) before qpusers.qp, never the other
// way; no prompt and no output to the caller while it is held.
#pragma once

#include <functional>
#include <memory>

#include "door/datebook/datebook.h"
#include "platform/files.h"

class UsersLock {
 public:
  // Takes the book's files (to open qpusers.qp) and its state (the depth).
  explicit UsersLock(const DateBook& book);
  ~UsersLock();
  UsersLock(const UsersLock&) = delete;
  UsersLock& operator=(const UsersLock&) = delete;

 private:
  DateBookState& state_;
  std::unique_ptr<platform::File> f_;  // the outermost guard's own description
};

// Runs step under the book's UsersLock (for WriteRecordAt's gap).
void UnderUsersLock(const DateBook& book, const std::function<void()>& step);
