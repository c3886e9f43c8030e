// qplisted.qp: which members chose to be listed on the network's other
// boards. Record r belongs to the member in record r of qpusers.qp and
// counts only while it carries that member's name, so a slot that was
// freed and taken by someone else is never listed by mistake. The file is
// the door's own: the date-book layouts stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kListedFileName = "qplisted.qp";
inline constexpr int kListedRecordLength = 48;
inline constexpr int kMemberIdLength = 8;

struct ListedRecord {
  std::string user_name;  // 30 bytes, as in the users file
  bool listed = false;    // -1 / 0 in the file
  std::string member_id =
      std::string(kMemberIdLength, '\0');  // random, kept while listed on and off

  std::string Encode() const;
  // Short or missing input reads as a record of nobody, not listed.
  static ListedRecord Decode(std::string_view bytes);
  // Listed, and the record is this member's (name as in the users record).
  bool ListsMember(std::string_view stored_user_name) const;
};
