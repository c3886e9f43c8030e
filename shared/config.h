// The configuration file qpdoor.qp: one value per line in a fixed order,
// written by the setup program and read once by the door.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

struct Configuration {
  int max_users = 0;
  int question_count = 0;
  int max_answers = 0;
  int max_preferences = 0;
  int idle_minutes = 0;
  bool drop_dtr = false;
  int session_limit = 0;
  std::string drop_file_path;
  std::array<int, 10> allow_levels{};
  std::array<int, 10> deny_levels{};
  int sysop_level = 0;
  std::string sysop_password;  // a crypt(3) hash from qpsetup, or plain upper-case text
  int new_user_level = 0;
  int access_level = 0;
  bool rts_cts = false;
  bool questionnaire_required = false;
  int inactive_days = 0;
  bool sysop_anonymous = false;
  int bbs_type = 0;
  int local_display = 1;
  bool use_fossil = false;
  int profile_lines = 0;
  bool local_password = false;
  std::string bbs_name;
  std::string sysop_first_name;
  std::string sysop_last_name;

  bool operator==(const Configuration&) const = default;
};

inline constexpr const char* kConfigFileName = "qpdoor.qp";

// One line of qpdoor.qp: the reader, the writer and qpcheck all go by
// this table.
struct ConfigField {
  enum class Kind {
    kInteger,    // a number
    kFlag,       // -1 or 0
    kText,       // an item that ends at a comma or the line end
    kWholeLine,  // the whole line
    kLevels,     // ten numbers on one line
  };
  int line;
  const char* name;
  Kind kind;
  int Configuration::*integer = nullptr;                 // kInteger
  bool Configuration::*flag = nullptr;                   // kFlag
  std::string Configuration::*text = nullptr;            // kText, kWholeLine
  std::array<int, 10> Configuration::*levels = nullptr;  // kLevels
  // The file holds the line only for bbs_type above 0.
  bool only_named_bbs = false;
  // The range qpcheck holds the value to, where it checks one.
  bool checked = false;
  int low = 0;
  int high = 0;
};

// The lines of the file in their order.
const std::vector<ConfigField>& ConfigurationFields();

// The file's exact text (CR LF line ends; 23 lines for bbs_type 0, 26
// otherwise).
std::string FormatConfiguration(const Configuration& c);
// Reads the text with the tolerant item rules.
// A text that ends early throws DoorError kInputPastEnd.
Configuration ParseConfiguration(std::string_view text,
                                 platform::Where where = platform::Where::current());

// The door's reader of qpdoor.qp.
Configuration ReadConfiguration(platform::Files& files,
                                platform::Where where = platform::Where::current());
// The setup program's writer: creates or replaces qpdoor.qp (mode 0600).
void WriteConfiguration(platform::Files& files, const Configuration& c,
                        platform::Where where = platform::Where::current());

// Replaces the file at path by one holding bytes, so that every reader, and
// the next start after a machine stop, finds the old file or the new one
// whole, never none: the new file (temp, made anew in mode) is written,
// synced and renamed over path, and the directory synced.
void ReplaceFile(platform::Files& files, std::string_view path, std::string_view temp,
                 std::string_view bytes, platform::OpenMode mode,
                 platform::Where where = platform::Where::current());

// The idle limit as the door counts it.
inline int IdleSeconds(const Configuration& c) { return c.idle_minutes * 60; }

// Number text of the system: "-" or one space, then the digits (" 30").
std::string NumberText(long n);
// The same with one trailing space (" 30 "), as items of a line.
std::string NumberItem(long n);
