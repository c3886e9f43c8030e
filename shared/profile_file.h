// The profile file qpprof.qp as runs of ProfileRecords: a member's profile
// is one "B" record and the "L" records after it, each counting down the
// records left to the end of its run; a freed run counts down the same way
// as "D" records; never-used "U" records fill the tail of a fixed-size file.
// Every program reads, places, writes and frees runs through this module.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/records.h"

inline constexpr char kNeverUsedLine = 'U';
inline constexpr char kFreedLine = 'D';
inline constexpr char kFirstLine = 'B';
inline constexpr char kFollowingLine = 'L';

// Records of the profile file of a fixed-size book: a tenth more than the
// slots, times the lines of a profile ("\" rounds down). 0 in grow mode.
long ExpectedProfileRecords(long max_users, long profile_lines);

// Whether a record of this kind is the next line of a run of which `read`
// lines have been taken.
inline bool ContinuesProfile(char kind, int read) {
  return (kind == kFirstLine && read == 0) || kind == kFollowingLine;
}

// The profile file as records numbered from 1.
class ProfileRecords {
 public:
  virtual ~ProfileRecords() = default;
  // Whole records the file holds.
  virtual int Count() = 0;
  virtual ProfileRecord Read(int record) = 0;
};

// A whole profile file held in memory.
class ProfileBytes : public ProfileRecords {
 public:
  explicit ProfileBytes(std::string_view bytes) : bytes_(bytes) {}
  int Count() override;
  // A record the bytes do not hold whole reads as never used.
  ProfileRecord Read(int record) override;

 private:
  std::string_view bytes_;
};

// The lines of the run from start, as stored (space-padded): within the
// file and at most limit of them.
std::vector<std::string> ReadProfileRun(ProfileRecords& file, int start, int limit);

// The records that store these lines as one run.
std::vector<ProfileRecord> ProfileRun(const std::vector<std::string>& lines);
// n records of a freed run.
std::vector<ProfileRecord> FreedRun(int n);

// Where a run of count records goes: after the last record in grow mode;
// else the first freed run long enough, or the never-used area when it has
// room for the run and one record more. Nothing when there is no room.
std::optional<int> FindProfileRoom(ProfileRecords& file, int count, bool grow);

// The profile file together with the members' profile_start, as a program
// that stores profiles sees them.
class ProfileBook : public ProfileRecords {
 public:
  // Writes the records from first in one write.
  virtual void WriteRun(int first, const std::vector<ProfileRecord>& run) = 0;
  virtual int ProfileStart(int member) = 0;
  virtual void SetProfileStart(int member, int start) = 0;
  // The advisory lock on qpusers.qp, which (unlike qpprof.qp, replaced by
  // the daily compaction) stays the same file for every node.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// Stores the member's lines. stored lines were loaded from the run at
// loaded_start; that run is reused or freed only while the member still
// points at it. False when no room was found (nothing written).
bool StoreProfileRun(ProfileBook& book, int member, const std::vector<std::string>& lines,
                     int stored, int loaded_start, bool grow);
// The member lets go of his run of n records, which becomes a freed run
// (when the book has a profile file).
void ReleaseProfileRun(ProfileBook& book, int member, int n, bool has_file);
