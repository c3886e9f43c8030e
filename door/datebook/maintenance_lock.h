// Only one door process at a time runs the daily maintenance or finishes
// an interrupted compaction: they hold an advisory lock on the day stamp
// day.qp, which is also read and rewritten through the locked handle.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

class MaintenanceLock {
 public:
  // Opens day.qp (created empty when missing) and waits for the lock.
  explicit MaintenanceLock(platform::Files& files);
  ~MaintenanceLock();
  MaintenanceLock(const MaintenanceLock&) = delete;
  MaintenanceLock& operator=(const MaintenanceLock&) = delete;

  // The first line of day.qp when it is a stamp with a month of 1 to 12;
  // nothing otherwise (empty, unreadable, another form).
  std::optional<std::string> ReadStamp();
  // Makes date the only line of day.qp, durably.
  void WriteStamp(const std::string& date);

 private:
  platform::Files& files_;
  std::unique_ptr<platform::File> file_;
};
