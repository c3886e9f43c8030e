// Progress of a day's aging pass, kept in maint.qp so that a run stopped
// half-way (a kill, a full disk, F1) is finished by the next start and no
// member is aged twice. The pass goes a block of records at a time: before
// a block is changed, the number of its first record and a mark of the
// name and status of each of its records are written here. Aging changes a
// member's status, deleting him his name; so a restart takes each record
// of the block whose name and status still give the mark written as
// unchanged, and the others as done (a slot another node has given a new
// member since holds another name). It also keeps the length qpdoor.log had
// before the block's lines were logged: a restart finds there which of
// them were logged already and logs only the others.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shared/records.h"

struct MaintenanceProgress {
  std::string stamp;  // mm-dd-yyyy of the stamp the pass started from
  std::string today;  // mm-dd-yyyy the pass runs for
  int days = 0;
  int record = 0;  // first record of the block being changed; 0 before the first
  // Per record of the block before the change: the MarkOf it.
  std::vector<uint64_t> marks;
  // Length of qpdoor.log before the block's lines; -1 when not known (a
  // pass an earlier version cut short).
  int64_t log_length = -1;
  // Which of the two copies in the file this is, and its number (the newer
  // copy has the higher one); -1 for none (not read from a file, or from
  // an earlier version's).
  int slot = -1;
  int32_t sequence = -1;

  // One copy, numbered sequence, with its check.
  std::string Encode(int32_t sequence) const;
  // The newer whole copy of the file's two; else a progress of an earlier
  // version at its start.
  static std::optional<MaintenanceProgress> Decode(std::string_view bytes);
};

// Records aged at once, under one lock and one progress record (at most:
// see DateBookState::aging_block). Fewer blocks cost fewer syncs.
inline constexpr int kAgingBlock = 8192;

// What progress keeps of a whole user record: a 64-bit digest of its first
// 32 bytes (user_name and user_status as stored).
uint64_t MarkOf(std::string_view record);

// The length of one copy of the progress of a block of records, as Encode
// writes it. The file holds two copies, each in a place of this length for
// a whole block: a block's progress is written over the older one, so a
// kill or a machine stop in the middle of that write leaves the newer one.
constexpr size_t ProgressBytes(size_t records) {
  return 4 + 2 * 10 + 4 + 4 + 8 + 4 + 4 + 8 * records + 8;
}
inline constexpr size_t kProgressSlot = ProgressBytes(kAgingBlock);

// exists (when given) tells whether maint.qp is there at all.
std::optional<MaintenanceProgress> ReadMaintenanceProgress(platform::Files& files,
                                                           bool* exists = nullptr);
void RemoveMaintenanceProgress(platform::Files& files);

// The open progress file of a running pass.
class ProgressWriter {
 public:
  // Creates maint.qp with p, durably, before the pass changes anything.
  ProgressWriter(platform::Files& files, const MaintenanceProgress& p);
  // Records, durably, that the block from record first, now holding before
  // (whole records), is about to change and its lines to be logged after
  // log_length bytes of qpdoor.log.
  void Changing(int first, std::string_view before, int64_t log_length);

 private:
  void Write();

  std::unique_ptr<platform::File> file_;
  MaintenanceProgress progress_;
  int slot_ = 0;  // where the next copy goes
  int32_t sequence_ = 0;
};
