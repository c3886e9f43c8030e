// Progress of a day's aging pass, kept in maint.qp so that a run stopped
// half-way (a kill, a full disk, F1) is finished by the next start and no
// member is aged twice. The pass goes a block of records at a time: before
// a block is changed, the number of its first record and the status word
// of each of its records are written here. Aging changes a member's status
// (or, deleting him, his name, after which he is no member to age); so a
// restart takes each record of the block whose status is still the one
// written as unchanged, and the others as done.
#pragma once

#include "shared/records.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/session/session.h"


struct MaintenanceProgress {
  std::string stamp;  // mm-dd-yyyy of the stamp the pass started from
  std::string today;  // mm-dd-yyyy the pass runs for
  int days = 0;
  int record = 0;                // first record of the block being changed; 0 before the first
  std::vector<int16_t> statuses;  // of the block's records before the change

  std::string Encode() const;
  static std::optional<MaintenanceProgress> Decode(std::string_view bytes);
};

// exists (when given) tells whether maint.qp is there at all.
std::optional<MaintenanceProgress> ReadMaintenanceProgress(Session& s, bool* exists = nullptr);
void RemoveMaintenanceProgress(Session& s);

// The open progress file of a running pass.
class ProgressWriter {
 public:
  // Creates maint.qp with p, durably, before the pass changes anything.
  ProgressWriter(Session& s, const MaintenanceProgress& p);
  // Records that the block from record first, now holding before (whole
  // records), is about to change.
  void Changing(int first, std::string_view before);

 private:
  std::unique_ptr<platform::File> file_;
  MaintenanceProgress progress_;
};
