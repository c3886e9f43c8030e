#include "door/editor/profile_editor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "door/core/terminal.h"
#include "door/datebook/profile_book.h"
#include "platform/pc_colours.h"
#include "shared/profile_file.h"
#include "shared/records.h"
#include "shared/text_items.h"

namespace {

constexpr int kProfileWrap = 75;

// The lines being edited and the position of the next typed-ahead word.
struct ProfileEdit {
  Terminal& t;
  std::vector<std::string> lines;
  int line_limit = 0;  // profile_lines of the configuration
  int stored_line_count = 0;
  int loaded_start = 0;  // profile_start when the lines were loaded
  int pending = 2;       // 1-based index into the terminal's words

  int max_lines() const { return line_limit; }
  int count() const { return static_cast<int>(lines.size()); }
};

// A guest has no UserRecord and no profile: nothing of the users or profile
// files is touched for one.
bool HasUserRecord(const CallerEntry& entry) { return !entry.guest && entry.current_record > 0; }
bool HasProfileFile(DateBook book) { return book.shape.profile_lines > 0 && book.state.profiles; }

// Reads the caller's run, its lines without surrounding spaces.
std::vector<std::string> LoadProfile(DateBook book, const CallerEntry& entry) {
  std::vector<std::string> lines;
  if (!HasProfileFile(book)) return lines;
  BookProfiles profiles(book);
  const int start = profiles.ProfileStart(entry.current_record);
  for (const std::string& line : ReadProfileRun(profiles, start, book.shape.profile_lines)) {
    lines.push_back(Trimmed(line));
  }
  return lines;
}

// The two-column line number and ": ".
std::string LineLabel(int n) { return (n < 10 ? " " : "") + std::to_string(n) + ": "; }

// The typed-ahead word at the pending position, if there is one.
std::optional<std::string> TakePending(ProfileEdit& e) {
  if (e.pending < 1 || e.pending > 20) return std::nullopt;
  std::string word = Trimmed(e.t.words()[e.pending - 1]);
  if (word.empty()) return std::nullopt;
  ++e.pending;
  return word;
}

// A line number in 1..m, from the typed-ahead words or asked for; nothing
// when the caller quits or gave a number out of range.
std::optional<int> AskLineNumber(ProfileEdit& e, int m, const std::string& question) {
  Terminal& t = e.t;
  long n;
  if (auto word = TakePending(e)) {
    n = LeadingInteger(*word);
  } else {
    t.Prompt(question);
    std::string answer;
    t.Input(answer);
    // The words of this line now answer the next questions from the
    // pending position on.
    if (Trimmed(answer).empty()) return std::nullopt;
    n = LeadingInteger(answer);
    if (n == 0) return std::nullopt;
  }
  if (n < 1 || n > m) {
    t.Line("Valid response is 1 through" + NumberText(m) + " or Enter to quit");
    return std::nullopt;
  }
  return static_cast<int>(n);
}

// Turns on InputLine's word wrap for the scope.
class WrapLines {
 public:
  explicit WrapLines(Terminal& t) : t_(t) { t_.SetWrap(kProfileWrap); }
  ~WrapLines() { t_.SetWrap(0); }
  WrapLines(const WrapLines&) = delete;
  WrapLines& operator=(const WrapLines&) = delete;

 private:
  Terminal& t_;
};

void AddLines(ProfileEdit& e, int p) {
  Terminal& t = e.t;
  const int room = e.max_lines() - e.count();
  t.Colour(pc::kBrown, pc::kBlack);
  t.Line("Enter up to" + NumberText(room) + " line(s).");
  t.Line("Press <Enter> on a new line when finished.");
  {
    WrapLines wrap(t);
    for (int n = p; n <= p + room - 1; ++n) {
      t.Colour(pc::kCyan, pc::kBlack);
      t.Prompt(LineLabel(n));
      std::string line;
      t.Input(line);
      if (line.empty()) break;
      e.lines.insert(e.lines.begin() + (n - 1), line);
    }
  }
  if (e.count() >= e.max_lines()) t.Line("Full");
}

void InsertLines(ProfileEdit& e) {
  Terminal& t = e.t;
  if (e.count() >= e.max_lines()) {
    t.Colour(pc::kCyan, pc::kBlack);
    t.Line("Maximum lines entered.  Delete one or more lines before inserting.");
    return;
  }
  const int m = e.count() + 1;
  if (auto n = AskLineNumber(e, m, "Insert before what line (1 -" + NumberText(m) + ")? ")) {
    AddLines(e, *n);
  }
}

void DeleteLine(ProfileEdit& e) {
  Terminal& t = e.t;
  auto n =
      AskLineNumber(e, e.count(), "Delete what line (1 -" + NumberText(e.count()) + ") [Quit] ? ");
  if (!n) return;
  t.Colour(pc::kYellow, pc::kBlack);
  t.Line(std::string(kCrLf) + e.lines[*n - 1]);
  if (!t.AskYesNo("Delete this line (Y, [N])", "N")) return;
  e.lines.erase(e.lines.begin() + (*n - 1));
  t.Line("Deleted");
}

// Search and replace within one line, until the caller quits at the search.
void EditLine(ProfileEdit& e) {
  Terminal& t = e.t;
  auto n =
      AskLineNumber(e, e.count(), "Edit what line (1 -" + NumberText(e.count()) + ") [Quit] ? ");
  if (!n) return;
  std::string& line = e.lines[*n - 1];
  for (;;) {
    t.Colour(pc::kYellow, pc::kBlack);
    t.Line(std::string(kCrLf) + line);
    t.Colour(pc::kCyan, pc::kBlack);

    std::string search;
    if (auto word = TakePending(e)) {
      search = *word;
    } else {
      t.Prompt("Search for (Enter quits): ");
      std::string typed;
      t.Input(typed);
      search = Trimmed(t.words()[0]);
      e.pending = 2;
      // An empty first word would match everywhere; it quits like Enter.
      if (search.empty()) return;
    }
    search = Upper(search);
    const size_t at = Upper(line).find(search);
    if (at == std::string::npos) {
      t.Line(search + " not found!");
      continue;
    }

    std::string replacement;
    if (auto word = TakePending(e)) {
      replacement = *word;
    } else {
      t.Prompt("Replace by: ");
      t.Input(replacement);
      // The whole line was the replacement; its words answer nothing more.
      e.pending = 21;
    }
    line = line.substr(0, at) + replacement + line.substr(at + search.size());
  }
}

// Writes the buffer back: in place when the old run is long enough, else
// into a new run. False when no room was found (nothing written).
bool SaveProfile(DateBook book, const CallerEntry& entry, const ProfileEdit& e) {
  BookProfiles profiles(book);
  if (!StoreProfileRun(profiles, entry.current_record, e.lines, e.stored_line_count, e.loaded_start,
                       book.shape.max_users == 0)) {
    e.t.Line("No room to save profile.  Try again tomorrow.");
    return false;
  }
  e.t.Line("Profile stored");
  return true;
}

void ListLines(ProfileEdit& e) {
  for (int n = 1; n <= e.count(); ++n) {
    e.t.Colour(pc::kCyan, pc::kBlack);
    e.t.Prompt(LineLabel(n));
    e.t.Colour(pc::kYellow, pc::kBlack);
    e.t.Line(e.lines[n - 1]);
  }
}

// The caller's editing, until he saves (true) or leaves without.
bool RunMenu(ProfileEdit& e) {
  Terminal& t = e.t;
  if (e.lines.empty()) {
    t.Colour(pc::kBrown, pc::kBlack);
    t.Prompt("Tell Qupido more about yourself.  ");
    AddLines(e, 1);
    if (e.lines.empty()) return false;
  }
  for (;;) {
    ListLines(e);
    t.Colour(pc::kCyan, pc::kBlack);
    t.Prompt("(A)bort, (C)ontinue, (D)elete, (E)dit line, (I)nsert lines, (S)ave: ");
    std::string line;
    t.Input(line);
    const std::string command = Upper(Trimmed(t.words()[0]));
    e.pending = 2;
    if (command == "A") {
      if (t.AskYesNo("Abort without saving (Y,[N])", "N")) {
        t.Line("Aborted");
        return false;
      }
      t.Line("To save changes and quit type S");
    } else if (command == "C") {
      AddLines(e, e.count() + 1);
    } else if (command == "D") {
      DeleteLine(e);
    } else if (command == "E") {
      EditLine(e);
    } else if (command == "I") {
      InsertLines(e);
    } else if (command == "S") {
      return true;
    } else {
      continue;
    }
    if (e.lines.empty()) return false;
  }
}

}  // namespace

void FreeProfileRun(DateBook book, const CallerEntry& entry, int n) {
  if (!HasUserRecord(entry)) return;
  BookProfiles profiles(book);
  ReleaseProfileRun(profiles, entry.current_record, n, HasProfileFile(book));
}

void EditProfile(Terminal& t, DateBook book, const CallerEntry& entry) {
  if (!HasUserRecord(entry)) return;
  ProfileEdit e{t, LoadProfile(book, entry), book.shape.profile_lines};
  e.stored_line_count = e.count();
  if (HasProfileFile(book)) e.loaded_start = ReadUser(book, entry.current_record).profile_start;
  if (HasProfileFile(book) && RunMenu(e)) SaveProfile(book, entry, e);
}

void ClearStoredProfile(DateBook book, const CallerEntry& entry) {
  if (!HasUserRecord(entry)) return;
  // The run is as long as the lines the editor would load from it.
  FreeProfileRun(book, entry, static_cast<int>(LoadProfile(book, entry).size()));
}
