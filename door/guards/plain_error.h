// The one line a fatal error leaves on standard error for the sysop, once
// the terminal has been given back: what failed, on which file, the
// system's reason and, where it is clear, what to do.
#pragma once

#include <exception>
#include <string>

#include "platform/error.h"

// "qpdoor: qpdoor.qp not found in /srv/bbs/qupido: run qpsetup there first".
// Relative paths are taken from base_dir (the current directory when empty).
std::string PlainErrorLine(const platform::DoorError& e, const std::string& base_dir = "");
// A failure that is not the platform's (a fault of the door itself).
std::string PlainInternalErrorLine(const std::exception& e);
