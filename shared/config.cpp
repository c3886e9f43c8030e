/*
 * Converts the settings to the text of qpdoor.qp and back, and puts a finished file in place of an
 * old one. FormatConfiguration and ParseConfiguration both walk the table from ConfigurationFields
 * and reach each setting through its member pointer, so one table entry serves both directions.
 * The file holds no names: a value is known only by its position. ConfigReader turns missing or
 * too wide values into a DoorError, and WriteConfiguration hands the formatted text to
 * ReplaceFile.
 */
#include "shared/config.h"

#include <memory>

#include "shared/text_items.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
// Every number in the file is a 16-bit integer: anything wider stops the
// reader with "Overflow" rather than being cut down to a wrong setting.
constexpr int kOverflow = 6;

std::string IntegerLine(long n) { return NumberItem(n) + kLineEnd; }
// True is written as "-1 " and false as " 0 ", each followed by the line end.
std::string FlagLine(bool b) { return IntegerLine(b ? -1 : 0); }

// Each item has its own spaces, so no separator is added: 5, 10 and -1 become " 5  10 -1 ".
std::string LevelLine(const std::array<int, 10>& levels) {
  std::string line;
  for (int level : levels) line += NumberItem(level);
  return line + kLineEnd;
}

// Fetches typed values one after another from a single ItemReader, so the order of the calls
// decides which value lands in which setting. where_ is the place reported in the errors.
class ConfigReader {
 public:
  ConfigReader(std::string_view text, platform::Where where) : items_(text), where_(where) {}

  int Integer() {
    // Taken before the read, so that the error names the line where the reader stood when the
    // number was asked for.
    int line = items_.line();
    std::optional<long> v = items_.Integer();
    if (!v) Short();
    if (*v < -32768 || *v > 32767)
      throw platform::DoorError(
          kOverflow, where_,
          std::string(kConfigFileName) + ": number out of range on line " + std::to_string(line));
    return static_cast<int>(*v);
  }
  // Any number other than 0 counts as true, not just the -1 that FlagLine writes.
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
  // Being noreturn, it lets the callers use *v right after the check without another branch.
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

const std::vector<ConfigField>& ConfigurationFields() {
  using K = ConfigField::Kind;
  using C = Configuration;
  // Record numbers are 16-bit; a question has at most 26 choices.
  constexpr int kMostRecords = 32767;
  constexpr int kMostChoices = 26;
  auto number = [](int line, const char* name, int C::*m) {
    return ConfigField{line, name, K::kInteger, m};
  };
  // The range is only recorded in the table; neither the reader nor the writer here tests it.
  auto ranged = [](int line, const char* name, int C::*m, int low, int high) {
    ConfigField f{line, name, K::kInteger, m};
    f.checked = true;
    f.low = low;
    f.high = high;
    return f;
  };
  auto flag = [](int line, const char* name, bool C::*m) {
    ConfigField f{line, name, K::kFlag};
    f.flag = m;
    return f;
  };
  auto text = [](int line, const char* name, std::string C::*m, K kind, bool only_named_bbs) {
    ConfigField f{line, name, kind};
    f.text = m;
    f.only_named_bbs = only_named_bbs;
    return f;
  };
  auto levels = [](int line, const char* name, std::array<int, 10> C::*m) {
    ConfigField f{line, name, K::kLevels};
    f.levels = m;
    return f;
  };
  // Built once, on the first call, and shared by reference afterwards. The order of the entries is
  // what fixes the file's layout; the line numbers are not consulted by the reader or writer here,
  // so an entry that moves needs its number changed as well.
  static const std::vector<ConfigField> fields = {
      ranged(1, "max_users", &C::max_users, 0, kMostRecords),
      ranged(2, "question_count", &C::question_count, 0, kMostRecords),
      ranged(3, "max_answers", &C::max_answers, 1, kMostChoices),
      ranged(4, "max_preferences", &C::max_preferences, 1, kMostChoices),
      number(5, "idle_limit", &C::idle_minutes),
      flag(6, "drop_dtr", &C::drop_dtr),
      number(7, "session_limit", &C::session_limit),
      text(8, "drop_file_path", &C::drop_file_path, K::kText, false),
      levels(9, "allow_levels", &C::allow_levels),
      levels(10, "deny_levels", &C::deny_levels),
      number(11, "sysop_level", &C::sysop_level),
      text(12, "sysop_password", &C::sysop_password, K::kText, false),
      number(13, "new_user_level", &C::new_user_level),
      number(14, "access_level", &C::access_level),
      flag(15, "rts_cts", &C::rts_cts),
      flag(16, "questionnaire_required", &C::questionnaire_required),
      number(17, "inactive_days", &C::inactive_days),
      flag(18, "sysop_anonymous", &C::sysop_anonymous),
      number(19, "bbs_type", &C::bbs_type),
      number(20, "local_display", &C::local_display),
      flag(21, "use_fossil", &C::use_fossil),
      ranged(22, "profile_lines", &C::profile_lines, 0, 20),
      flag(23, "local_password", &C::local_password),
      text(24, "bbs_name", &C::bbs_name, K::kWholeLine, true),
      text(25, "sysop_first_name", &C::sysop_first_name, K::kWholeLine, true),
      text(26, "sysop_last_name", &C::sysop_last_name, K::kWholeLine, true),
  };
  return fields;
}

std::string FormatConfiguration(const Configuration& c) {
  std::string out;
  for (const ConfigField& f : ConfigurationFields()) {
    // ParseConfiguration makes the same test. The two must agree, or the reader would expect lines
    // that were not written, or take one value for another.
    if (f.only_named_bbs && c.bbs_type <= 0) continue;
    switch (f.kind) {
      case ConfigField::Kind::kInteger:
        out += IntegerLine(c.*f.integer);
        break;
      case ConfigField::Kind::kFlag:
        out += FlagLine(c.*f.flag);
        break;
      case ConfigField::Kind::kText:
      case ConfigField::Kind::kWholeLine:
        // Text goes out as it stands, without quotes. A kText value must therefore hold no comma
        // and no text a line end, since the item would end there on reading.
        out += c.*f.text + kLineEnd;
        break;
      case ConfigField::Kind::kLevels:
        out += LevelLine(c.*f.levels);
        break;
    }
  }
  return out;
}

Configuration ParseConfiguration(std::string_view text, platform::Where where) {
  ConfigReader r(text, where);
  // Settings whose lines are skipped keep their defaults, so the three names stay empty when
  // bbs_type is 0 or less.
  Configuration c;
  for (const ConfigField& f : ConfigurationFields()) {
    // bbs_type stands before the lines that depend on it.
    if (f.only_named_bbs && c.bbs_type <= 0) continue;
    switch (f.kind) {
      case ConfigField::Kind::kInteger:
        c.*f.integer = r.Integer();
        break;
      case ConfigField::Kind::kFlag:
        c.*f.flag = r.Flag();
        break;
      case ConfigField::Kind::kText:
        c.*f.text = r.Text();
        break;
      case ConfigField::Kind::kWholeLine:
        c.*f.text = r.WholeLine();
        break;
      case ConfigField::Kind::kLevels:
        for (int& level : c.*f.levels) level = r.Integer();
        break;
    }
  }
  return c;
}

Configuration ReadConfiguration(platform::Files& files, platform::Where where) {
  return ParseConfiguration(files.ReadAll(kConfigFileName, where), where);
}

// Until the rename, path itself is not touched, so a failure in an earlier step leaves the old
// file as it was. temp has to be on the same file system as path for the rename to work.
void ReplaceFile(platform::Files& files, std::string_view path, std::string_view temp,
                 std::string_view bytes, platform::OpenMode mode, platform::Where where) {
  // Made anew: a file left by an earlier attempt keeps its mode otherwise.
  files.Remove(temp, true, where);
  {
    // The inner block destroys the File object before the rename. Empty bytes skip the write and
    // leave a new, empty file.
    std::unique_ptr<platform::File> out = files.Open(temp, mode, where);
    if (!bytes.empty()) out->WriteAt(0, bytes, where);
    // Has to come before the rename: otherwise a machine stop could leave the new name pointing at
    // contents that never reached the disk.
    out->Sync(where);
  }
  files.Rename(temp, path, where);
  // The rename is a change to the directory, so syncing the file alone would not make it last
  // through a machine stop.
  files.SyncDirectory(path, where);
}

void WriteConfiguration(platform::Files& files, const Configuration& c, platform::Where where) {
  // The file holds the sysop password's hash: it is made anew so that an
  // older, more open file mode does not survive.
  ReplaceFile(files, kConfigFileName, "qpdoor.new", FormatConfiguration(c),
              platform::OpenMode::kCreatePrivate, where);
}
