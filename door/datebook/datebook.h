// The date book: opening the files, finding and adding the caller, and the
// caller's answers-file record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "door/core/session.h"
#include "shared/records.h"

void NormaliseName(std::string& name);
void OpenDateBook(Session& s);
void CloseDateBook(Session& s);
// kLookUp finds the caller's record by name, sets current_record (to the
// first never-used slot or past the last when absent) and takes his
// status; kSkip returns false at once.
enum class FindMode { kLookUp, kSkip };
// Returns true when found.
bool FindUser(Session& s, FindMode mode = FindMode::kLookUp);
// Returns true when the date book is full (nothing written).
bool AddUser(Session& s);
void ReadAnswers(Session& s);
void WriteAnswers(Session& s);
// first name + " " + last name, trimmed.
std::string MemberName(const Session& s);

// Direct record access by number (from 1).
UserRecord ReadUser(Session& s, int record);
void WriteUser(Session& s, int record, const UserRecord& u);
// The one way to change a users record that another node may change too:
// under the lock on qpusers.qp, the record read once the lock is held,
// change applied to it (changing only the fields it means to), written
// when change returns true, and the lock let go. change must not prompt or
// send: another node may be waiting. Returns whether it was written.
bool ChangeUser(Session& s, int record, const std::function<bool(UserRecord&)>& change);
std::string ReadAnswerRecord(Session& s, int record);
void WriteAnswerRecord(Session& s, int record, std::string_view bytes);
ProfileRecord ReadProfileRecord(Session& s, int record);
void WriteProfileRecord(Session& s, int record, const ProfileRecord& p);
// A whole run from record first, in one write: a failure leaves the old
// records or the new ones, never a run half of each.
void WriteProfileRun(Session& s, int first, const std::vector<ProfileRecord>& run);
int ProfileRecordCount(Session& s);
// Reopens qpprof.qp by name (after this or another node replaced it).
void ReopenProfiles(Session& s);

// Record numbers are 16-bit: at most this many slots.
inline constexpr int kMaxSlots = 32767;
// Calls visit(r, record) for r = first .. last in order until it returns
// false, reading the users file in blocks. A record the file does not hold
// reads as a never-used slot.
void ScanUsers(Session& s, int first, int last,
               const std::function<bool(int, const UserRecord&)>& visit);

// Views of the caller's record buffer, slot q from 1.
std::string AnswerSlot(const Session& s, int q);
std::string PreferenceSlot(const Session& s, int q);
void SetAnswerSlot(Session& s, int q, std::string_view slot);
void SetPreferenceSlot(Session& s, int q, std::string_view slot);
std::string AnswersField(const Session& s);
std::string PreferencesField(const Session& s);
void SetAnswersField(Session& s, std::string_view field);
void SetPreferencesField(Session& s, std::string_view field);
