/*
 * Packs and unpacks the fixed 48-byte record: name at 0-29, flag at 30-31, member id at 32-39,
 * then zero bytes.
 */
#include "shared/net/listed.h"

#include "shared/records.h"

std::string ListedRecord::Encode() const {
  std::string b = user_name;
  // resize cuts a longer name as well as padding a shorter one, which keeps the later offsets
  // fixed.
  b.resize(kUserNameLength, ' ');
  const int16_t flag = listed ? -1 : 0;
  b.push_back(static_cast<char>(flag & 0xFF));
  b.push_back(static_cast<char>((flag >> 8) & 0xFF));
  std::string id = member_id;
  id.resize(kMemberIdLength, '\0');
  b += id;
  b.resize(kListedRecordLength, '\0');
  return b;
}

ListedRecord ListedRecord::Decode(std::string_view bytes) {
  ListedRecord r;
  if (bytes.size() < static_cast<size_t>(kListedRecordLength)) {
    r.user_name = std::string(kUserNameLength, ' ');
    return r;
  }
  r.user_name = std::string(bytes.substr(0, kUserNameLength));
  // A nonzero value in either flag byte counts as listed, not just -1.
  r.listed = bytes[kUserNameLength] != 0 || bytes[kUserNameLength + 1] != 0;
  r.member_id = std::string(bytes.substr(kUserNameLength + 2, kMemberIdLength));
  return r;
}

// Padding both names makes trailing spaces irrelevant; a blank name matches nobody, not even
// another blank one.
bool ListedRecord::ListsMember(std::string_view stored_user_name) const {
  if (!listed) return false;
  std::string a = user_name, b(stored_user_name);
  a.resize(kUserNameLength, ' ');
  b.resize(kUserNameLength, ' ');
  return a == b && a.find_first_not_of(' ') != std::string::npos;
}
