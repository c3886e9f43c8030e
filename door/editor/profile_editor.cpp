#include "door/editor/profile_editor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/datebook/profile_book.h"
#include "platform/pc_colours.h"
#include "shared/profile_file.h"
#include "shared/records.h"
#include "shared/text_items.h"

namespace {

constexpr int kProfileWrap = 75;

// The lines being edited and the position of the next typed-ahead word.
struct ProfileEdit {
  Session& s;
  std::vector<std::string> lines;
  int stored_line_count = 0;
  int loaded_start = 0;  // profile_start when the lines were loaded
  int pending = 2;       // 1-based index into input_words

  int max_lines() const { return s.config.profile_lines; }
  int count() const { return static_cast<int>(lines.size()); }
};

// A guest has no UserRecord and no profile: nothing of the users or profile
// files is touched for one.
bool HasUserRecord(const Session& s) { return !s.entry.guest && s.entry.current_record > 0; }
bool HasProfileFile(const Session& s) { return s.config.profile_lines > 0 && s.book.profiles; }

// Reads the caller's run, its lines without surrounding spaces.
std::vector<std::string> LoadProfile(Session& s) {
  std::vector<std::string> lines;
  if (!HasProfileFile(s)) return lines;
  BookProfiles book(BookOf(s));
  const int start = book.ProfileStart(s.entry.current_record);
  for (const std::string& line : ReadProfileRun(book, start, s.config.profile_lines)) {
    lines.push_back(Trimmed(line));
  }
  return lines;
}

// The two-column line number and ": ".
std::string LineLabel(int n) { return (n < 10 ? " " : "") + std::to_string(n) + ": "; }

// The typed-ahead word at the pending position, if there is one.
std::optional<std::string> TakePending(ProfileEdit& e) {
  if (e.pending < 1 || e.pending > 20) return std::nullopt;
  std::string word = Trimmed(e.s.term.input_words[e.pending - 1]);
  if (word.empty()) return std::nullopt;
  ++e.pending;
  return word;
}

// A line number in 1..m, from the typed-ahead words or asked for; nothing
// when the caller quits or gave a number out of range.
std::optional<int> AskLineNumber(ProfileEdit& e, int m, const std::string& question) {
  Session& s = e.s;
  long n;
  if (auto word = TakePending(e)) {
    n = LeadingInteger(*word);
  } else {
    SendText(s, question, SendMode::kPrompt);
    std::string answer;
    InputLine(s, answer);
    // The words of this line now answer the next questions from the
    // pending position on.
    if (Trimmed(answer).empty()) return std::nullopt;
    n = LeadingInteger(answer);
    if (n == 0) return std::nullopt;
  }
  if (n < 1 || n > m) {
    SendText(s, "Valid response is 1 through" + NumberText(m) + " or Enter to quit",
             SendMode::kLine);
    return std::nullopt;
  }
  return static_cast<int>(n);
}

// Turns on InputLine's word wrap for the scope.
class WrapLines {
 public:
  explicit WrapLines(Session& s) : s_(s) { s_.term.input_limit = kProfileWrap; }
  ~WrapLines() { s_.term.input_limit = 0; }
  WrapLines(const WrapLines&) = delete;
  WrapLines& operator=(const WrapLines&) = delete;

 private:
  Session& s_;
};

void AddLines(ProfileEdit& e, int p) {
  Session& s = e.s;
  const int room = e.max_lines() - e.count();
  SetColour(s, pc::kBrown, pc::kBlack);
  SendText(s, "Enter up to" + NumberText(room) + " line(s).", SendMode::kLine);
  SendText(s, "Press <Enter> on a new line when finished.", SendMode::kLine);
  {
    WrapLines wrap(s);
    for (int n = p; n <= p + room - 1; ++n) {
      SetColour(s, pc::kCyan, pc::kBlack);
      SendText(s, LineLabel(n), SendMode::kPrompt);
      std::string line;
      InputLine(s, line);
      if (line.empty()) break;
      e.lines.insert(e.lines.begin() + (n - 1), line);
    }
  }
  if (e.count() >= e.max_lines()) SendText(s, "Full", SendMode::kLine);
}

void InsertLines(ProfileEdit& e) {
  Session& s = e.s;
  if (e.count() >= e.max_lines()) {
    SetColour(s, pc::kCyan, pc::kBlack);
    SendText(s, "Maximum lines entered.  Delete one or more lines before inserting.",
             SendMode::kLine);
    return;
  }
  const int m = e.count() + 1;
  if (auto n = AskLineNumber(e, m, "Insert before what line (1 -" + NumberText(m) + ")? ")) {
    AddLines(e, *n);
  }
}

void DeleteLine(ProfileEdit& e) {
  Session& s = e.s;
  auto n =
      AskLineNumber(e, e.count(), "Delete what line (1 -" + NumberText(e.count()) + ") [Quit] ? ");
  if (!n) return;
  SetColour(s, pc::kYellow, pc::kBlack);
  SendText(s, std::string(kCrLf) + e.lines[*n - 1], SendMode::kLine);
  if (!AskYesNo(s, "Delete this line (Y, [N])", "N")) return;
  e.lines.erase(e.lines.begin() + (*n - 1));
  SendText(s, "Deleted", SendMode::kLine);
}

// Search and replace within one line, until the caller quits at the search.
void EditLine(ProfileEdit& e) {
  Session& s = e.s;
  auto n =
      AskLineNumber(e, e.count(), "Edit what line (1 -" + NumberText(e.count()) + ") [Quit] ? ");
  if (!n) return;
  std::string& line = e.lines[*n - 1];
  for (;;) {
    SetColour(s, pc::kYellow, pc::kBlack);
    SendText(s, std::string(kCrLf) + line, SendMode::kLine);
    SetColour(s, pc::kCyan, pc::kBlack);

    std::string search;
    if (auto word = TakePending(e)) {
      search = *word;
    } else {
      SendText(s, "Search for (Enter quits): ", SendMode::kPrompt);
      std::string typed;
      InputLine(s, typed);
      search = Trimmed(s.term.input_words[0]);
      e.pending = 2;
      // An empty first word would match everywhere; it quits like Enter.
      if (search.empty()) return;
    }
    search = Upper(search);
    const size_t at = Upper(line).find(search);
    if (at == std::string::npos) {
      SendText(s, search + " not found!", SendMode::kLine);
      continue;
    }

    std::string replacement;
    if (auto word = TakePending(e)) {
      replacement = *word;
    } else {
      SendText(s, "Replace by: ", SendMode::kPrompt);
      InputLine(s, replacement);
      // The whole line was the replacement; its words answer nothing more.
      e.pending = 21;
    }
    line = line.substr(0, at) + replacement + line.substr(at + search.size());
  }
}

// Writes the buffer back: in place when the old run is long enough, else
// into a new run. False when no room was found (nothing written).
bool SaveProfile(ProfileEdit& e) {
  Session& s = e.s;
  BookProfiles book(BookOf(s));
  if (!StoreProfileRun(book, s.entry.current_record, e.lines, e.stored_line_count, e.loaded_start,
                       s.config.max_users == 0)) {
    SendText(s, "No room to save profile.  Try again tomorrow.", SendMode::kLine);
    return false;
  }
  SendText(s, "Profile stored", SendMode::kLine);
  return true;
}

void ListLines(ProfileEdit& e) {
  for (int n = 1; n <= e.count(); ++n) {
    SetColour(e.s, pc::kCyan, pc::kBlack);
    SendText(e.s, LineLabel(n), SendMode::kPrompt);
    SetColour(e.s, pc::kYellow, pc::kBlack);
    SendText(e.s, e.lines[n - 1], SendMode::kLine);
  }
}

void RunMenu(ProfileEdit& e) {
  Session& s = e.s;
  if (e.lines.empty()) {
    SetColour(s, pc::kBrown, pc::kBlack);
    SendText(s, "Tell Qupido more about yourself.  ", SendMode::kPrompt);
    AddLines(e, 1);
    if (e.lines.empty()) return;
  }
  for (;;) {
    ListLines(e);
    SetColour(s, pc::kCyan, pc::kBlack);
    SendText(s, "(A)bort, (C)ontinue, (D)elete, (E)dit line, (I)nsert lines, (S)ave: ",
             SendMode::kPrompt);
    std::string line;
    InputLine(s, line);
    const std::string command = Upper(Trimmed(s.term.input_words[0]));
    e.pending = 2;
    if (command == "A") {
      if (AskYesNo(s, "Abort without saving (Y,[N])", "N")) {
        SendText(s, "Aborted", SendMode::kLine);
        return;
      }
      SendText(s, "To save changes and quit type S", SendMode::kLine);
    } else if (command == "C") {
      AddLines(e, e.count() + 1);
    } else if (command == "D") {
      DeleteLine(e);
    } else if (command == "E") {
      EditLine(e);
    } else if (command == "I") {
      InsertLines(e);
    } else if (command == "S") {
      SaveProfile(e);
      return;
    } else {
      continue;
    }
    if (e.lines.empty()) return;
  }
}

}  // namespace

void FreeProfileRun(Session& s, int n) {
  if (!HasUserRecord(s)) return;
  BookProfiles book(BookOf(s));
  ReleaseProfileRun(book, s.entry.current_record, n, HasProfileFile(s));
}

void EditProfile(Session& s, ProfileEditMode mode) {
  if (!HasUserRecord(s)) return;
  ProfileEdit e{s, LoadProfile(s)};
  e.stored_line_count = e.count();
  if (HasProfileFile(s)) e.loaded_start = ReadUser(BookOf(s), s.entry.current_record).profile_start;
  if (mode == ProfileEditMode::kClear) {
    FreeProfileRun(s, e.stored_line_count);
    return;
  }
  if (HasProfileFile(s)) RunMenu(e);
}
