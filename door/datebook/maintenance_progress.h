// Progress of a day's aging pass, kept in maint.qp so that a run stopped
// half-way (a kill, a full disk, F1) is finished by the next start and no
// member is aged twice. Before a member's record is changed, its number and
// its bytes as they were are written here; a restart takes the record
// unchanged when it still holds those bytes, and as done otherwise.
#pragma once

#include "shared/records.h"

#include <memory>
#include <optional>
#include <string>

#include "door/session/session.h"


struct MaintenanceProgress {
  std::string stamp;  // mm-dd-yyyy of the stamp the pass started from
  std::string today;  // mm-dd-yyyy the pass runs for
  int days = 0;
  int record = 0;      // the member being changed; 0 before the first
  std::string before;  // that member's 48 bytes before the change

  std::string Encode() const;
  static std::optional<MaintenanceProgress> Decode(std::string_view bytes);
};

std::optional<MaintenanceProgress> ReadMaintenanceProgress(Session& s);
void RemoveMaintenanceProgress(Session& s);

// The open progress file of a running pass.
class ProgressWriter {
 public:
  // Creates maint.qp with p, durably, before the pass changes anything.
  ProgressWriter(Session& s, const MaintenanceProgress& p);
  // Records that member r, now holding before, is about to change.
  void Changing(int record, const std::string& before);

 private:
  std::unique_ptr<platform::File> file_;
  MaintenanceProgress progress_;
};
