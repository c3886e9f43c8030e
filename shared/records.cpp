/*
 * Converts member and profile records between their fields and their fixed byte layouts. Decode
 * fills in whatever a short input lacks, and Encode cuts or pads the strings, so a record keeps
 * its full length whatever the fields held. The functions ending in In use the same offsets inside
 * a caller's buffer and spare a scan the full decode; a change of layout has to be made in both
 * places.
 */
#include "shared/records.h"

#include <algorithm>

#include "shared/int16.h"

namespace {

// The part of a field present in bytes, padded with fill to width.
std::string Field(std::string_view bytes, size_t at, size_t width, char fill) {
  // The size test comes first because substr throws when its start lies past the end.
  std::string out = at < bytes.size() ? std::string(bytes.substr(at, width)) : std::string();
  out.resize(width, fill);
  return out;
}

std::string Padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

// The name fills bytes 0 to 29, the status stands at 30, the profile start at 32, and 14 reserved
// bytes from 34 complete the 48.
std::string UserRecord::Encode() const {
  std::string out = Padded(user_name, kUserNameLength);
  PutInt16(out, user_status);
  PutInt16(out, profile_start);
  std::string tail = reserved.substr(0, 14);
  tail.resize(14, '\0');
  out += tail;
  return out;
}

UserRecord UserRecord::Decode(std::string_view bytes) {
  UserRecord u;
  u.user_name = Field(bytes, 0, kUserNameLength, ' ');
  u.user_status = GetInt16(bytes, 30);
  u.profile_start = GetInt16(bytes, 32);
  u.reserved = Field(bytes, 34, 14, '\0');
  return u;
}

std::string UserRecord::TrimmedName() const {
  const size_t first = user_name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = user_name.find_last_not_of(' ');
  return user_name.substr(first, last - first + 1);
}

int16_t StatusIn(std::string_view record) { return GetInt16(record, 30); }
int16_t ProfileStartIn(std::string_view record) { return GetInt16(record, 32); }

void SetStatusIn(char* record, int16_t status) { SetInt16At(record + 30, status); }

void SetProfileStartIn(char* record, int16_t start) { SetInt16At(record + 32, start); }

// Overwrites just the 30 name bytes; status and profile start stay. The 0 byte survives trimming,
// which strips spaces alone, so a deleted slot differs from an empty one.
void SetDeletedNameIn(char* record) {
  const std::string name = UserRecord::DeletedName();
  std::copy(name.begin(), name.end(), record);
}

UserRecord UserRecord::Make(std::string_view name, int status) {
  UserRecord u;
  u.user_name = PaddedUserName(name);
  u.user_status = static_cast<int16_t>(status);
  return u;
}

UserRecord UserRecord::Never() { return Make("", 0); }

std::string UserRecord::DeletedName() { return Padded(kDeletedMark, kUserNameLength); }

std::string ProfileRecord::Encode() const {
  std::string out;
  out.push_back(line_kind);
  out.push_back(static_cast<char>(lines_left));
  out += Padded(line_text, kProfileTextLength);
  return out;
}

ProfileRecord ProfileRecord::Decode(std::string_view bytes) {
  if (bytes.empty()) return Never();
  ProfileRecord p;
  p.line_kind = bytes[0];
  p.lines_left = bytes.size() > 1 ? static_cast<uint8_t>(bytes[1]) : 0;
  p.line_text = Field(bytes, 2, kProfileTextLength, ' ');
  return p;
}

ProfileRecord ProfileRecord::Never() {
  ProfileRecord p;
  p.line_kind = 'U';
  p.lines_left = 0;
  p.line_text = std::string(kProfileTextLength, ' ');
  return p;
}

std::string PaddedUserName(std::string_view name) { return Padded(name, kUserNameLength); }

// Cuts before trimming, so a space left at the cut goes too; leading spaces stay.
std::string StoredName(std::string_view name) {
  std::string out(name.substr(0, kUserNameLength));
  const size_t last = out.find_last_not_of(' ');
  out.resize(last == std::string::npos ? 0 : last + 1);
  return out;
}
