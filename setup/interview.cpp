/*
 * Runs the QPSETUP interview: it asks the installation questions on the console, gathers the
 * answers in one Configuration and writes the files at the end. RunSetup's two overloads lead to
 * one helper, which builds the SetupIo and an Interview over it and returns 0 or 1. The questions
 * have a fixed order, because later ones read earlier answers: sizes need the questionnaire's
 * question count, and the drop file and BBS name prompts need the BBS type. Writing is left to the
 * last step, so a failure before it can be reported with the words that nothing was changed.
 */
#include "setup/interview.h"

#include "platform/pc_colours.h"
#include "setup/create_files.h"
#include "setup/questionnaire_step.h"
#include "setup/setup_io.h"
#include "shared/config.h"
#include "shared/failure_words.h"
#include "shared/password.h"
#include "shared/profile_file.h"

namespace {

constexpr long kMostRecords = 32767;  // record numbers are 16-bit
// With kMostRecords this makes the range -32768 to 32767 accepted for security levels, so negative
// levels are allowed.
constexpr long kLowest = -32768;

// Both tables are indexed by c_.bbs_type and must stay in step with each other and with the menu
// in BbsType. Choice 3 gives "Generic" with DOOR.SYS, choice 4 "Generic" with DOOR32.SYS.
const char* const kBbsNames[] = {"RBBS-PC", "WILDCAT!", "PCBoard", "Generic", "Generic"};
const char* const kDropFileNames[] = {"DORINFOx.DEF", "CALLINFO.BBS", "PCBOARD.SYS", "DOOR.SYS",
                                      "DOOR32.SYS"};

// One pass through the questions. The console, the SetupIo and the Files are held by reference, so
// they must outlive the object.
class Interview {
 public:
  Interview(platform::Console& console, SetupIo& io, platform::Files& files)
      : console_(console), io_(io), files_(files) {}

  // Returns 0 both when the setup is complete and when the user declines at the start; 1 means a
  // failure, and failure() then holds its text.
  int Run();
  // The failure in plain words, for standard error ("" when none).
  const std::string& failure() const { return failure_; }

 private:
  bool Proceed();
  void AnswerLimits();
  void Limits();
  void BbsType();
  void DropFilePath();
  void Password();
  void SecurityLevels();
  // Fills all ten entries of the given list; the allow and deny lists share it and differ in their
  // wording.
  void LevelList(std::array<int, 10>& levels, const char* first_line, const char* prompt);
  void Policies();
  void ProfileLines();
  void BbsNames();
  void Display();
  void Finish();

  platform::Console& console_;
  SetupIo& io_;
  platform::Files& files_;
  // The answers so far. They stay in memory until Finish hands them to CreateInstallationFiles.
  Configuration c_;
  // Comes from the chosen questionnaire and is shown as advice in AnswerLimits; it does not limit
  // what can be typed there.
  int recommended_ = 0;
  std::string questionnaire_source_;  // compiled into qpquest.qp at the end
  // While this is false, a DoorError message also names the sample questionnaire, as the failure
  // may be that none could be read.
  bool questionnaire_chosen_ = false;
  bool writing_ = false;  // the files are being written
  std::string failure_;
};

// The order of the calls matters. ChooseQuestionnaire gives the question count that AnswerLimits
// and Limits show or compute with, Limits sets the user count that ProfileLines checks, and
// BbsType must come before DropFilePath, SecurityLevels and BbsNames. An exception from any step
// ends the interview here and becomes a message and status 1.
int Interview::Run() {
  try {
    // Declining is not a failure: the status is 0 and failure() stays empty.
    if (!Proceed()) return 0;
    CompiledQuestionnaire q = ChooseQuestionnaire(io_, files_, &questionnaire_source_);
    questionnaire_chosen_ = true;
    c_.question_count = q.question_count;
    recommended_ = q.recommended_answers;
    AnswerLimits();
    Limits();
    BbsType();
    DropFilePath();
    Password();
    SecurityLevels();
    Policies();
    BbsNames();
    Display();
    Finish();
    return 0;
  } catch (const InputEnded&) {
    io_.Colour(pc::kLightRed);
    io_.PrintLine();
    failure_ = "qpsetup: input ended before the setup was complete; nothing was changed.";
    io_.PrintLine(failure_);
  } catch (const SetupInterrupted&) {
    io_.Colour(pc::kLightRed);
    io_.PrintLine();
    failure_ = "qpsetup: interrupted; nothing was changed.";
    io_.PrintLine(failure_);
  } catch (const platform::DoorError& e) {
    io_.Colour(pc::kLightRed);
    io_.PrintLine();
    // The screen gets the error code with the raw message, while failure_ gets the plain wording
    // meant for standard error.
    io_.PrintLine("qpsetup: error" + NumberText(e.code()) + ": " + e.what());
    failure_ = PlainFailureLine("qpsetup", e);
    // The two additions build on each other: an error before a questionnaire was chosen gets the
    // sample's path and then "; nothing was changed", a later one before Finish gets the second
    // alone.
    if (!questionnaire_chosen_)
      failure_ += " (the sample questionnaire is /usr/share/doc/qupido/examples/QPQUEST.ASC)";
    // Once Finish has set writing_, some files may already have been replaced, so the reassurance
    // is left out.
    if (!writing_) failure_ += "; nothing was changed";
  } catch (const std::runtime_error& e) {
    io_.Colour(pc::kLightRed);
    io_.PrintLine();
    // The general handler makes no claim about changed files, since it can be reached during the
    // writing too. It has to stay last, or it would take any more specific exception that derives
    // from runtime_error.
    failure_ = std::string("qpsetup: ") + e.what();
    io_.PrintLine(failure_);
  }
  // Reached from the handlers alone, to end the light red they set; the normal paths have returned
  // by now.
  io_.Colour(pc::kLightGrey);
  return 1;
}

// Shows the banner and the warning that existing files will be wiped out, and returns true on a
// yes. It runs before any other question, so a no leaves nothing to undo.
bool Interview::Proceed() {
  ShowBanner(console_, io_);
  io_.WaitForKey();

  io_.Colour(pc::kBrown);
  io_.PrintLine();
  io_.PrintLine("NOTICE:  The QPSETUP program is used to initialize the Qupido files.  If");
  io_.PrintLine("you run this with active Qupido files present, these files will be wiped");
  io_.PrintLine("out!  If you want to change an already active questionnaire or parameters,");
  io_.PrintLine("use the editor function within Qupido program.");
  io_.PrintLine();
  io_.Section(pc::kCyan);
  // The empty second argument goes with a prompt that brackets no choice. The other yes/no
  // questions pass the letter they show in brackets.
  if (io_.SetupYesNo("Do you want to proceed with the initialization (Y/N)", "")) return true;
  io_.Colour(pc::kRed);
  io_.PrintLine();
  io_.PrintLine("Install aborted.");
  io_.Beep();
  return false;
}

// Needs c_.question_count and recommended_, which Run takes from the questionnaire first. Both
// limits go from 1 to 26 and feed the record size shown in Limits.
void Interview::AnswerLimits() {
  io_.Section(pc::kCyan);
  io_.PrintLine();
  io_.PrintLine("What's the maximum number of answers a user can give per question?");
  // The text on either side has no space next to the number; the spacing is left to NumberItem.
  io_.PrintLine("Each takes up" + NumberItem(c_.question_count) + "bytes of disk space per user.");
  io_.PrintLine();
  io_.PrintLine("For the questionnaire given, I recommend" + NumberText(recommended_) + ".");
  io_.PrintLine();
  c_.max_answers = io_.AskNumber("Your answer (1-26)? ", 1, 26);

  io_.PrintLine();
  io_.Section(pc::kLightGrey);
  io_.PrintLine("What's the maximum number of preferred answers a user can give per question");
  io_.PrintLine("(when matchmaking)?  Each takes up" + NumberItem(c_.question_count) +
                "bytes of disk space per user.");
  io_.PrintLine();
  io_.PrintLine("Recommended:  Up to" + NumberText(recommended_) + ".");
  io_.PrintLine();
  c_.max_preferences = io_.AskNumber("Your answer (1-26)? ", 1, 26);
}

// Must follow AnswerLimits, as the size per member depends on both limits given there.
void Interview::Limits() {
  io_.Section(pc::kRed);
  io_.PrintLine();
  // The length of the stored answers for this question count and these two limits, plus a fixed 35
  // bytes. It is worked out for the message and not kept.
  long bytes_per_member =
      AnswerLayout{c_.question_count, c_.max_answers, c_.max_preferences}.Length() + 35;
  io_.PrintLine("What's the maximum number of users who can access Qupido and save their");
  io_.PrintLine("questionnaire results and preferences?");
  io_.PrintLine("Each takes up" + NumberItem(bytes_per_member) +
                "bytes of disk space, which includes the space");
  io_.PrintLine("mentioned before for maximum number of answers and preferences.");
  io_.PrintLine();
  io_.PrintLine("If you specify 0, the number of users will be limited only by available");
  io_.PrintLine("disk space, and the files will expand dynamically as users are added.");
  io_.PrintLine("Some networks may not support this option.");
  // 0 is a real answer, meaning no fixed limit. The upper bound comes from the 16-bit record
  // numbers, and the last argument gives this question its own error text.
  c_.max_users = io_.AskNumber("Your answer ? ", 0, kMostRecords,
                               "The date book can hold at most 32767 members.");

  io_.PrintLine();
  io_.Section(pc::kBrown);
  io_.PrintLine("What's the maximum number of minutes allowed per session?  0 indicates");
  io_.PrintLine("to limit time only by time available in the BBS session.");
  // kMostRecords serves here just as the largest 16-bit value. 0 leaves the time to the BBS
  // session, whereas the idle limit below starts at 1 and so cannot be switched off.
  c_.session_limit = io_.AskNumber("Your answer ? ", 0, kMostRecords);

  io_.PrintLine();
  io_.Section(pc::kGreen);
  io_.PrintLine("What's the maximum number of minutes that a user can be idle");
  io_.PrintLine("before being automatically logged off of Qupido?");
  c_.idle_minutes = io_.AskNumber("Your answer ? ", 1, kMostRecords);

  io_.PrintLine();
  io_.Section(pc::kMagenta);
  io_.PrintLine("You can elect to have Qupido drop the DTR signal to the modem if the");
  io_.PrintLine("user drops carrier.  This will prevent the modem from answering another call");
  io_.PrintLine("until the BBS regains control, but may cause some modems to malfunction.");
  io_.PrintLine();
  c_.drop_dtr = io_.SetupYesNo("Drop DTR if carrier lost (Y,[N])", "N");
}

// Repeats the whole menu until the answer is 0 to 4.
void Interview::BbsType() {
  for (;;) {
    io_.PrintLine();
    io_.Section(pc::kBrown);
    io_.PrintLine("Select the BBS software being used.");
    io_.PrintLine("0) RBBS-PC  (using DORINFOx.DEF)");
    io_.PrintLine("1) Wildcat! (using CALLINFO.BBS)");
    io_.PrintLine("2) PCBoard 14.0 (using PCBOARD.SYS)");
    io_.PrintLine("3) Generic (using DOOR.SYS)");
    io_.PrintLine("4) Generic (using DOOR32.SYS)");
    long n = io_.NumberAnswer("Select (0-4)? ");
    // NumberAnswer is given no range, so this test is what keeps bbs_type a valid index into the
    // two name tables.
    if (n >= 0 && n <= 4) {
      c_.bbs_type = static_cast<int>(n);
      return;
    }
  }
}

// Asks until a path has no comma and the user confirms it. The stored path ends in a separator or
// a drive colon, or is empty, so that the drop file's name can be put straight after it.
void Interview::DropFilePath() {
  const std::string f = kDropFileNames[c_.bbs_type];
  const std::string b = kBbsNames[c_.bbs_type];
  io_.PrintLine();
  io_.Section(pc::kLightGrey);
  io_.PrintLine("Enter the drive and/or path where " + f + " can be found when Qupido");
  io_.PrintLine("is started.  " + f + " is created in the current directory where " + b);
  io_.PrintLine("resides.  Specifying the path here eliminates the need to copy " + f);
  io_.PrintLine("to your Qupido subdirectory in the door batch file.");
  for (;;) {
    io_.PrintLine();
    io_.Print("Enter drive/path, e.g. C:\\BBS: ");
    io_.Colour(pc::kYellow);
    const std::string typed = io_.ReadLine();
    io_.Colour(pc::kLightGrey);
    // A Linux directory that is there (a BBS's node directory) is kept as
    // typed: case and all. Anything else is a DOS path, as before.
    std::string path = StripUpper(typed);
    // Trims blanks at both ends without touching the case: for " /bbs " lead is 1 and the last
    // non-blank is at 4, so 4 characters are kept, "/bbs".
    const size_t lead = typed.find_first_not_of(' ');
    const std::string linux_path =
        lead == std::string::npos ? "" : typed.substr(lead, typed.find_last_not_of(' ') + 1 - lead);
    // An existing "/bbs" is stored as "/bbs/". One that does not exist goes through
    // NormaliseDropPath instead, which turns its slashes into backslashes; the confirmation below
    // shows the user the result.
    if (!linux_path.empty() && linux_path[0] == '/' && files_.Exists(linux_path))
      path = linux_path.back() == '/' ? linux_path : linux_path + "/";
    else
      path = NormaliseDropPath(path);
    // The door reads this line up to a comma: one here would shift every
    // value after it.
    if (path.find(',') != std::string::npos) {
      // The user types the path again without reaching the confirmation.
      io_.Error("A path with a comma cannot be stored - try again");
      continue;
    }
    io_.PrintLine();
    io_.PrintLine("The pathname " + path + f + " will be used.");
    if (io_.SetupYesNo("Is this OK ([Y],N)", "Y")) {
      c_.drop_file_path = path;
      return;
    }
  }
}

// Takes the password twice. An entry under four characters is asked for again, and a second entry
// that differs restarts the whole question. What goes into the configuration is the result of
// HashSysopPassword, not the typed text.
void Interview::Password() {
  for (;;) {
    io_.PrintLine();
    io_.Section(pc::kCyan);
    io_.PrintLine("Enter the password that the Sysop must enter to access the editor.  It must");
    io_.PrintLine("be at least four characters.  Upper and lower case are treated the same.");
    io_.PrintLine();
    std::string first;
    do {
      io_.Print("Password: ");
      first = io_.SetupInputLine(true);
    } while (first.size() < 4);
    io_.PrintLine();
    io_.Print("Password: ");
    if (io_.SetupInputLine(true) == first) {
      c_.sysop_password = HashSysopPassword(first);
      break;
    }
  }
  io_.PrintLine();
  c_.local_password =
      io_.SetupYesNo("Should password be required to access editor locally (Y,[N])", "N");
}

void Interview::SecurityLevels() {
  io_.PrintLine();
  io_.Section(pc::kGreen);
  // Printed without a line end, because for RBBS-PC the note carries on along the same line; the
  // other types just end the line.
  io_.Print("Enter minimum security level to access Sysop functions.");
  if (c_.bbs_type == 0) {
    io_.PrintLine("Note that if the");
    io_.PrintLine("user name matches the BBS sysop name, sysop functions will be available");
    io_.PrintLine("regardless of security level.");
  } else {
    io_.PrintLine();
  }
  io_.PrintLine();
  c_.sysop_level = io_.AskNumber("Enter level: ", kLowest, kMostRecords);
  io_.Section(pc::kCyan);

  io_.PrintLine();
  io_.Section(pc::kMagenta);
  c_.access_level = io_.AskNumber(
      "Enter the minimum security level required to access Qupido: ", kLowest, kMostRecords);
  io_.PrintLine();
  io_.Section(pc::kCyan);
  c_.new_user_level = io_.AskNumber(
      "Enter the minimum security for new users to access Qupido: ", kLowest, kMostRecords);
  io_.PrintLine();

  io_.Section(pc::kGreen);
  LevelList(c_.allow_levels,
            "You can specify up to ten security levels which will be allowed access",
            "Allow access to level: ");
  io_.PrintLine();
  io_.Section(pc::kBrown);
  LevelList(c_.deny_levels, "You can specify up to ten security levels which will be denied access",
            "Deny access to level: ");
}

void Interview::LevelList(std::array<int, 10>& levels, const char* first_line, const char* prompt) {
  io_.PrintLine(first_line);
  io_.PrintLine("to Qupido regardless of the minimum security.  To specify less than");
  io_.PrintLine("ten, leave the remainder blank.  To specify none, leave all blank (or zero).");
  // Asks ten times even when the first answers are blank. Zero stands for an unused entry, as the
  // text above says, so level 0 cannot be listed.
  for (int& level : levels) level = io_.AskNumber(prompt, kLowest, kMostRecords);
}

void Interview::Policies() {
  io_.Section(pc::kLightGrey);
  io_.PrintLine();
  c_.rts_cts = io_.SetupYesNo("Does your modem use RTS/CTS for flow control (Y,[N])", "N");

  io_.PrintLine();
  io_.Section(pc::kGreen);
  io_.PrintLine("If users are required to fill out the questionnaire, they can't use the");
  io_.PrintLine("matching functions until they fill out their questionnaire.");
  c_.questionnaire_required =
      io_.SetupYesNo("Will users be required to fill out the questionnaire (Y,[N])", "N");

  ProfileLines();

  io_.PrintLine();
  io_.Section(pc::kRed);
  // Starts at 1, so there is no answer here that turns the deletion off.
  c_.inactive_days =
      io_.AskNumber("How many days before deleting an inactive user? ", 1, kMostRecords);

  io_.PrintLine();
  io_.Section(pc::kCyan);
  io_.PrintLine("The Sysop can elect to remain anonymous in the matchmaker database.");
  io_.PrintLine("If you specify so, the sysop's questionnaire will be identified as");
  io_.PrintLine("'Sysop.'  Otherwise, the sysop's real name will be used.");
  io_.PrintLine();
  c_.sysop_anonymous = io_.SetupYesNo("Should the Sysop be kept anonymous (Y,[N])", "N");
}

// Asked apart from the other limits because the answer is checked together with the user count
// from Limits.
void Interview::ProfileLines() {
  io_.PrintLine();
  io_.Section(pc::kCyan);
  io_.PrintLine("How many lines (80 characters per line) can a user enter his or her");
  io_.PrintLine("profile?  If you specify 0, user profiles will not be allowed.");
  io_.PrintLine("User profiles let users tell Qupido about themselves, such as");
  io_.PrintLine("interests, occupations, etc.  Up to 20 lines can be specified.");
  for (;;) {
    c_.profile_lines = io_.AskNumber("How many lines for a user profile (0 for none)? ", 0, 20);
    // Users and lines may each be within range and still need more records than 16-bit numbers can
    // reach. Only the line count is asked again; the user count stands, and 0 lines remains a
    // possible answer.
    long records = ExpectedProfileRecords(c_.max_users, c_.profile_lines);
    if (records <= kMostRecords) return;
    io_.Error("That takes" + NumberItem(records) +
              "profile records; the profile file can hold at most 32767.");
  }
}

void Interview::BbsNames() {
  // RBBS-PC is asked for no names, so the BBS and sysop names keep the values Configuration gave
  // them.
  if (c_.bbs_type == 0) return;
  io_.PrintLine();
  io_.Section(pc::kGreen);
  io_.Print(std::string("Enter the name of your ") + kBbsNames[c_.bbs_type] + " BBS: ");
  io_.Colour(pc::kYellow);
  c_.bbs_name = io_.ReadLine();
  io_.Colour(pc::kGreen);
  io_.PrintLine();
  io_.Section(pc::kMagenta);
  io_.Print("Enter the Sysop's first name: ");
  c_.sysop_first_name = io_.SetupInputLine();
  io_.Print("Enter the Sysop's last name: ");
  c_.sysop_last_name = io_.SetupInputLine();
}

void Interview::Display() {
  io_.PrintLine();
  io_.Section(pc::kLightGrey);
  io_.PrintLine("Qupido can be used with a FOSSIL driver for communications.  With a");
  io_.PrintLine("FOSSIL driver, COM1-4 or more can be used.  Without a FOSSIL driver, standard");
  io_.PrintLine("BASIC communications routines are used, and can access only COM1 and 2.");
  io_.PrintLine("Multi-tasking systems (e.g. Multilink, Desqview) should use FOSSIL for best");
  io_.PrintLine("results.");
  c_.use_fossil = io_.SetupYesNo("Use FOSSIL calls (Y,[N])", "N");

  io_.PrintLine();
  io_.Section(pc::kCyan);
  io_.PrintLine("Users with ANSI color support can use Qupido in color.  You can watch");
  io_.PrintLine("the users or access Qupido locally in monochrome or color.");
  io_.PrintLine();
  io_.PrintLine("1) Local color");
  io_.PrintLine("2) Local monochrome (eliminates underlining on monochrome displays)");
  // Stored as typed, 1 for colour and 2 for monochrome, not as a zero-based choice.
  c_.local_display = io_.AskNumber("Select (1-2): ", 1, 2);
}

// The one step that writes. It asks nothing, so all answers must be in c_ before it is called.
void Interview::Finish() {
  io_.Colour(pc::kGreen);
  io_.PrintLine();
  // Set before the first write, so that a DoorError from either call below is no longer reported
  // as having changed nothing.
  writing_ = true;
  // Writes the questionnaire from the source picked at the start. If this throws,
  // CreateInstallationFiles is not reached and qpdoor.qp and the date book are not created.
  LoadQuestionnaire(files_, questionnaire_source_);
  // The callback sets green again for each message, whatever colour was left behind.
  CreateInstallationFiles(files_, c_, [this](std::string_view text) {
    io_.Colour(pc::kGreen);
    io_.PrintLine(text);
  });
  io_.Colour(pc::kRed);
  io_.PrintLine();
  io_.PrintLine("Initialization is complete!");
  io_.Beep();
}

// Shared by both RunSetup overloads; clock and failure may be null.
int Run(platform::Console& console, platform::Files& files, platform::Clock* clock,
        std::string* failure, bool unattended) {
  SetupIo io(console, clock, unattended);
  Interview interview(console, io, files);
  int status = interview.Run();
  // Flushes after failures as well, since Interview::Run turns the exceptions it handles into a
  // status and the error text is still to be shown.
  console.Flush();
  if (failure) *failure = interview.failure();
  return status;
}

}  // namespace

// Clears and positions through the console but prints through io, so both must lead to the same
// screen. The colour is left at cyan.
void ShowBanner(platform::Console& console, SetupIo& io) {
  io.Colour(pc::kLightGrey);
  console.Clear();
  console.GotoXY(1, 35);
  io.Colour(pc::kYellow);
  io.Print("QUPIDO");
  console.GotoXY(4, 23);
  io.Colour(pc::kCyan);
  io.Print("Initialization Program version 0.96");
}

// Makes a DOS directory prefix: "BBS/NODE1" becomes "\BBS\NODE1\", "C:\BBS" becomes "C:\BBS\", and
// "C:" stays as it is. An empty path stays empty, which leaves the drop file's name bare.
std::string NormaliseDropPath(std::string_view path) {
  std::string p(path);
  if (p.empty()) return p;
  for (char& ch : p)
    if (ch == '/') ch = '\\';
  // A path without a drive is anchored at the root. The size test comes first so that a
  // one-character path is not read past its end.
  if (p[0] != '\\' && (p.size() < 2 || p[1] != ':')) p.insert(0, "\\");
  // After a bare drive no backslash is added, as "C:\" would mean the root and not the drive's
  // current directory.
  if (p.back() != ':' && p.back() != '\\') p += '\\';
  return p;
}

// Without a clock or a place for the failure text, the caller learns of a failure from the status,
// and the message appears on the console alone.
int RunSetup(platform::Console& console, platform::Files& files) {
  return Run(console, files, nullptr, nullptr, false);
}

// The caller supplies the clock and may pass null for failure; otherwise the string is
// overwritten, with an empty text when nothing failed.
int RunSetup(platform::Console& console, platform::Files& files, platform::Clock& clock,
             std::string* failure, bool unattended) {
  return Run(console, files, &clock, failure, unattended);
}
