// The sysop password as qpdoor.qp keeps it: a salted SHA-512 crypt(3) hash
// of the upper-case password, never the password itself.
#pragma once

#include <string>

// "$6$" + 16 random salt characters + "$" + the hash. Throws
// std::runtime_error when no random salt or no hash can be had.
std::string HashSysopPassword(const std::string& password_upper);

// True when typed matches the stored password. A stored "$6$..." hash is
// checked with crypt(3); anything else (a file written by hand) is compared
// as plain text without regard to case.
bool CheckSysopPassword(const std::string& stored, const std::string& typed_upper);
