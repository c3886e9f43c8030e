// The version of the Qupido for Linux programs and package (the door shows
// the same number in its banner).
#pragma once

inline constexpr const char* kQupidoVersion = "0.98a";
