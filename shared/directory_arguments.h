// The command line of a tool that takes directories: --help and -h (usage
// on standard output), --version, -- before a name that starts with -, and
// the directories themselves.
#pragma once

#include <string>
#include <vector>

// Reads argv into dirs, at most max_dirs of them. Returns -1 when the
// program goes on, otherwise its exit status: 0 after the usage or the
// version, 2 (the usage on standard error) for an unknown option or one
// directory too many.
int ReadDirectoryArguments(const char* program, const char* usage, int argc,
                           const char* const* argv, size_t max_dirs,
                           std::vector<std::string>& dirs);
