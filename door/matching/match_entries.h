// The entries of the match list from one date book: every eligible member
// of a users file and its answers file, in the door's record layouts,
// scored against the caller in both directions. The match run collects the
// entries of every date book it is given, then sorts them all at once.
#pragma once

#include <string_view>

#include "door/core/match_state.h"
#include "door/core/progress_dots.h"
#include "door/matching/scoring.h"
#include "platform/files.h"

struct DateBookFiles {
  platform::File& users;    // 48-byte UserRecords
  platform::File& answers;  // AnswerRecords of answer_length bytes
  int slot_count;           // records scanned at most
  int answer_length;
};

// Appends an entry (record number, "Match to you", "You to them") to the
// lists after match_count for every member listed, in record order; the
// lists grow as needed. The scan ends at the first never-used slot; members
// deleted, locked out, hidden or named own_name are passed over. One
// progress dot after every record whose number + 1 is a multiple of 10.
void CollectEntries(MatchState& m, const DateBookFiles& book, const CallerScores& caller,
                    std::string_view own_name, ProgressSink& dots);
