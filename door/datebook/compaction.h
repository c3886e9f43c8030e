// Profile compaction is made safe against a kill at any moment: the new
// file qpprof.new is written and synced, then the journal qpprof.jnl lists
// every member whose profile_start changes; only then is qpprof.new renamed
// over qpprof.qp and the users file updated, and the journal removed. A
// journal found at the next start means the rename and the updates are
// finished there; a qpprof.new without a journal is thrown away. The file
// replaced stays, blanked, as qpprof.spr, and the next compaction writes
// its qpprof.new into that (see compaction.cpp).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "door/datebook/datebook.h"
#include "shared/records.h"

struct StartChange {
  int record = 0;
  // user_name as stored when the change was planned (held in place: a
  // compaction plans one for nearly every member)
  std::array<char, kUserNameLength> stored_name{};
  int old_start = 0;
  int new_start = 0;
  std::string_view name() const { return {stored_name.data(), stored_name.size()}; }
};

std::string EncodeJournal(const std::vector<StartChange>& changes);
// Nothing when the bytes are not a whole journal.
bool DecodeJournal(std::string_view bytes, std::vector<StartChange>& changes);

// Finishes or discards an interrupted compaction; takes the maintenance
// lock when there is anything to do.
// Reads and changes the book's files; writes the users file through the
// book's open qpusers.qp.
void RecoverCompaction(DateBook book);
// The same with the lock already held.
void RecoverCompactionLocked(DateBook book);
