#include "door/datebook/maintenance_lock.h"

#include "door/datebook/maintenance.h"

MaintenanceLock::MaintenanceLock(platform::Files& files)
    : files_(files), file_(files.Open(kDayStampName, platform::OpenMode::kReadWrite)) {
  file_->Lock();
}

MaintenanceLock::~MaintenanceLock() { file_->Unlock(); }

std::optional<std::string> MaintenanceLock::ReadStamp() {
  const std::string bytes = file_->ReadAt(0, 64);
  const std::string line = bytes.substr(0, bytes.find_first_of("\r\n"));
  if (!ValidStamp(line)) return std::nullopt;
  return line;
}

void MaintenanceLock::WriteStamp(const std::string& date) {
  // Written over the old stamp rather than after truncating, so that a kill
  // in between never leaves an empty stamp.
  const std::string line = date + "\r\n";
  // A stamp that already reads so needs no write and no sync: most starts
  // of the day find it.
  const std::string before = file_->ReadAt(0, line.size() + 1);
  if (before == line) return;
  file_->WriteAt(0, line);
  file_->Truncate(line.size());
  file_->Sync();
  // A day.qp made just now (by the lock) must be found by name as well.
  if (before.empty()) files_.SyncDirectory(kDayStampName);
}
