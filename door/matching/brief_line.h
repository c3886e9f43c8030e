// The one-line entry of the match browser.
#pragma once

#include <string>
#include <string_view>

// "    1. " + name padded to 30 + " Match to you:" + percentage in 6
// characters, then "  You to them:" + percentage unless it is -1.
std::string BriefLine(int entry, std::string_view user_name, float match_to_you, float you_to_them);
