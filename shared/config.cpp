#include "shared/config.h"

#include "shared/text_items.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
// The original reader stored every number in a 16-bit integer and stopped
// with "Overflow" on anything wider.
constexpr int kOverflow = 6;

std::string IntegerLine(long n) { return NumberItem(n) + kLineEnd; }
std::string FlagLine(bool b) { return IntegerLine(b ? -1 : 0); }

std::string LevelLine(const std::array<int, 10>& levels) {
  std::string line;
  for (int level : levels) line += NumberItem(level);
  return line + kLineEnd;
}

class ConfigReader {
 public:
  ConfigReader(std::string_view text, platform::Where where) : items_(text), where_(where) {}

  int Integer() {
    int line = items_.line();
    std::optional<long> v = items_.Integer();
    if (!v) Short();
    if (*v < -32768 || *v > 32767)
      throw platform::DoorError(kOverflow, where_,
                                std::string(kConfigFileName) + ": number out of range on line " +
                                    std::to_string(line));
    return static_cast<int>(*v);
  }
  bool Flag() { return Integer() != 0; }
  std::string Text() {
    std::optional<std::string> v = items_.Text();
    if (!v) Short();
    return *v;
  }
  std::string WholeLine() {
    std::optional<std::string> v = items_.WholeLine();
    if (!v) Short();
    return *v;
  }

 private:
  [[noreturn]] void Short() {
    throw platform::DoorError(platform::kInputPastEnd, where_,
                              std::string(kConfigFileName) + " ends early");
  }

  ItemReader items_;
  platform::Where where_;
};

}  // namespace

std::string NumberText(long n) { return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -n : n); }

std::string NumberItem(long n) { return NumberText(n) + " "; }

std::string FormatConfiguration(const Configuration& c) {
  std::string out;
  out += IntegerLine(c.max_users);
  out += IntegerLine(c.question_count);
  out += IntegerLine(c.max_answers);
  out += IntegerLine(c.max_preferences);
  out += IntegerLine(c.idle_minutes);
  out += FlagLine(c.drop_dtr);
  out += IntegerLine(c.session_limit);
  out += c.drop_file_path + kLineEnd;
  out += LevelLine(c.allow_levels);
  out += LevelLine(c.deny_levels);
  out += IntegerLine(c.sysop_level);
  out += c.sysop_password + kLineEnd;
  out += IntegerLine(c.new_user_level);
  out += IntegerLine(c.access_level);
  out += FlagLine(c.rts_cts);
  out += FlagLine(c.questionnaire_required);
  out += IntegerLine(c.inactive_days);
  out += FlagLine(c.sysop_anonymous);
  out += IntegerLine(c.bbs_type);
  out += IntegerLine(c.local_display);
  out += FlagLine(c.use_fossil);
  out += IntegerLine(c.profile_lines);
  out += FlagLine(c.local_password);
  if (c.bbs_type > 0) {
    out += c.bbs_name + kLineEnd;
    out += c.sysop_first_name + kLineEnd;
    out += c.sysop_last_name + kLineEnd;
  }
  return out;
}

Configuration ParseConfiguration(std::string_view text, platform::Where where) {
  ConfigReader r(text, where);
  Configuration c;
  c.max_users = r.Integer();
  c.question_count = r.Integer();
  c.max_answers = r.Integer();
  c.max_preferences = r.Integer();
  c.idle_minutes = r.Integer();
  c.drop_dtr = r.Flag();
  c.session_limit = r.Integer();
  c.drop_file_path = r.Text();
  for (int& level : c.allow_levels) level = r.Integer();
  for (int& level : c.deny_levels) level = r.Integer();
  c.sysop_level = r.Integer();
  c.sysop_password = r.Text();
  c.new_user_level = r.Integer();
  c.access_level = r.Integer();
  c.rts_cts = r.Flag();
  c.questionnaire_required = r.Flag();
  c.inactive_days = r.Integer();
  c.sysop_anonymous = r.Flag();
  c.bbs_type = r.Integer();
  c.local_display = r.Integer();
  c.use_fossil = r.Flag();
  c.profile_lines = r.Integer();
  c.local_password = r.Flag();
  if (c.bbs_type > 0) {
    c.bbs_name = r.WholeLine();
    c.sysop_first_name = r.WholeLine();
    c.sysop_last_name = r.WholeLine();
  }
  return c;
}

Configuration ReadConfiguration(platform::Files& files, platform::Where where) {
  return ParseConfiguration(files.ReadAll(kConfigFileName, where), where);
}

void WriteConfiguration(platform::Files& files, const Configuration& c, platform::Where where) {
  // The file holds the sysop password's hash: it is made anew so that an
  // older, more open file mode does not survive.
  files.Remove(kConfigFileName, true, where);
  files.Open(kConfigFileName, platform::OpenMode::kCreatePrivate, where)
      ->WriteAt(0, FormatConfiguration(c), where);
}
