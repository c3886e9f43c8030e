// The date-book checker: reads an installation's configuration,
// questionnaire and date-book files and reports every place where they do
// not fit together, the way fsck checks a file system. It changes nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace qpcheck {

struct Result {
  // One line each, naming the file and the record.
  std::vector<std::string> faults;
  // Worth the sysop's attention, but no damage: the door copes with them.
  std::vector<std::string> notes;
  long records = 0;         // records examined, all files together
  int members = 0;          // names in the users file before its first never-used slot
  int stores = 0;           // other boards' stores checked (qpnet/)
  long remote_members = 0;  // the members in them
  // Why the installation could not be checked at all; empty when it was.
  std::string unreadable;

  bool clean() const { return unreadable.empty() && faults.empty(); }
};

// Checks the installation that the files see in their current directory.
Result CheckInstallation(platform::Files& files);

// "qpcheck: 3 faults in 1234 records", "qpcheck: clean, 12 members" or
// "qpcheck: cannot check: ..."; with the network's stores, "... and 1999
// remote members in 2 boards' stores".
std::string Summary(const Result& r);
// 0 clean, 1 faults found, 2 could not read.
int ExitStatus(const Result& r);

}  // namespace qpcheck
