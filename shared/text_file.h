// Text files as DOS and Windows editors leave them: a ^Z (26) ends the
// text, and a UTF-8 byte-order mark at the start is no part of it.
#pragma once

#include <string_view>

// The text of a text file's bytes: a leading byte-order mark skipped, and
// everything from the first ^Z on dropped.
std::string_view TextFileBody(std::string_view bytes);
