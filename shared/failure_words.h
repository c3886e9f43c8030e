// What a sysop can do about a failure on an installation's files, for the
// plain-words lines of every program.
#pragma once

#include <string>

#include "platform/error.h"

// "run qpsetup there first" for a missing file that qpsetup makes; else the
// remedy the system's reason gives (platform::GenericRemedy); "" when none.
std::string InstallationRemedy(const platform::DoorError& e);

// "<program>: " + what failed in plain words (platform::DescribeFailure) +
// ": " + the remedy, when there is one.
std::string PlainFailureLine(const char* program, const platform::DoorError& e,
                             const std::string& base_dir = "");
