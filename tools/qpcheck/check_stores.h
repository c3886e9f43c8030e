// qpcheck's part for the network: the other boards' stores that qpnet
// import keeps under qpnet/, in the date book's record layouts.
#pragma once

#include "platform/files.h"
#include "shared/config.h"
#include "tools/qpcheck/check.h"

namespace qpcheck {

// Adds a fault for every place where a store does not fit its header, the
// layouts, or this board's questionnaire widths. Nothing without qpnet.cfg.
void CheckNetworkStores(platform::Files& files, const Configuration& c, Result& r);

}  // namespace qpcheck
