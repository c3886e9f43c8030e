// The date book: opening the files, finding and adding the caller, and the
// caller's answers-file record.
//
// Its operations are handed a DateBook (the files, the open state and the
// shape they are read in) and, where they work on the caller's record, his
// CallerEntry; nothing else of the session.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/caller_info.h"
#include "door/core/entry_state.h"
#include "door/core/match_state.h"
#include "platform/files.h"
#include "shared/config.h"
#include "shared/records.h"

// What the date book reads of qpdoor.qp. A copy of these few numbers
// rather than the whole Configuration: a signature that takes the book
// then shows everything of the setup that it depends on, and a test or a
// tool can make a book without a configuration.
struct BookShape {
  AnswerLayout answers;  // question_count, max_answers, max_preferences
  int profile_lines = 0;
  int max_users = 0;  // 0: grow mode
  int inactive_days = 0;
};
BookShape ShapeOf(const Configuration& c);

// The date book as its operations are handed it: the files it is kept in,
// its open state (changed by opening, adding and the locks) and its shape.
struct DateBook {
  platform::Files& files;
  DateBookState& state;
  BookShape shape;
};

void NormaliseName(std::string& name);
// Opens the files, finishes an interrupted compaction, empties entry's
// buffer and sizes the match lists for the book.
void OpenDateBook(DateBook book, CallerEntry& entry, MatchState& matches);
void CloseDateBook(DateBookState& state);
// kLookUp finds the member named name (MemberName), sets the entry's
// current_record (to the first never-used slot or past the last when
// absent) and takes his status and answers; kSkip returns false at once.
enum class FindMode { kLookUp, kSkip };
// Returns true when found.
bool FindUser(DateBook book, CallerEntry& entry, std::string_view name,
              FindMode mode = FindMode::kLookUp);
// Adds the member named name and makes the entry his (the match lists get
// room for him). Returns true when the date book is full (nothing written).
bool AddUser(DateBook book, CallerEntry& entry, std::string_view name, MatchState& matches);
// The entry's record buffer from and to the answers file (not for a guest,
// session-only preferences or another board's member in the buffer).
void ReadAnswers(DateBook book, CallerEntry& entry);
void WriteAnswers(DateBook book, const CallerEntry& entry);
// first name + " " + last name, trimmed.
std::string MemberName(const CallerInfo& caller);

// Direct record access by number (from 1).
UserRecord ReadUser(DateBook book, int record);
void WriteUser(DateBook book, int record, const UserRecord& u);
// The one way to change a users record that another node may change too:
// under the lock on qpusers.qp, the record read once the lock is held,
// change applied to it (changing only the fields it means to), written
// when change returns true, and the lock let go. change must not prompt or
// send: another node may be waiting. Returns whether it was written.
bool ChangeUser(DateBook book, int record, const std::function<bool(UserRecord&)>& change);
std::string ReadAnswerRecord(DateBook book, int record);
void WriteAnswerRecord(DateBook book, int record, std::string_view bytes);
ProfileRecord ReadProfileRecord(DateBook book, int record);
void WriteProfileRecord(DateBook book, int record, const ProfileRecord& p);
// A whole run from record first, in one write: a failure leaves the old
// records or the new ones, never a run half of each.
void WriteProfileRun(DateBook book, int first, const std::vector<ProfileRecord>& run);
int ProfileRecordCount(DateBook book);
// Reopens qpprof.qp by name (after this or another node replaced it).
void ReopenProfiles(DateBook book);

// Record numbers are 16-bit: at most this many slots.
inline constexpr int kMaxSlots = 32767;
// Calls visit(r, record) for r = first .. last in order until it returns
// false, reading the users file in blocks. A record the file does not hold
// reads as a never-used slot.
void ScanUsers(DateBook book, int first, int last,
               const std::function<bool(int, const UserRecord&)>& visit);

// Views of the entry's record buffer in the layout, slot q from 1.
std::string AnswerSlot(const AnswerLayout& layout, const CallerEntry& entry, int q);
std::string PreferenceSlot(const AnswerLayout& layout, const CallerEntry& entry, int q);
void SetAnswerSlot(const AnswerLayout& layout, CallerEntry& entry, int q, std::string_view slot);
void SetPreferenceSlot(const AnswerLayout& layout, CallerEntry& entry, int q,
                       std::string_view slot);
std::string AnswersField(const AnswerLayout& layout, const CallerEntry& entry);
std::string PreferencesField(const AnswerLayout& layout, const CallerEntry& entry);
void SetAnswersField(const AnswerLayout& layout, CallerEntry& entry, std::string_view field);
void SetPreferencesField(const AnswerLayout& layout, CallerEntry& entry, std::string_view field);
