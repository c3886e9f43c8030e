// File creation at the end of the setup interview: qpdoor.qp and the empty
// date book, in their order, with the day stamp removed.
#pragma once

#include <functional>
#include <string_view>

#include "platform/files.h"
#include "shared/config.h"

// say(text) prints each "Creating ..." message before its file is made.
void CreateInstallationFiles(platform::Files& files, const Configuration& c,
                             const std::function<void(std::string_view)>& say);
