// The sysop user editor and the caller-log listing, as the sysop types.
#include "door/datebook/sysop_editor.h"

#include <gtest/gtest.h>

#include "door/core/log.h"
#include "door/datebook/entry_points.h"
#include "tests/datebook/fixture.h"

namespace {

using dbtest::Book;
using dbtest::Member;
using End = qptest::Harness::End;

constexpr const char* kMainMenu = "Edit (U)sers, (R)eload questionnaire, [Q]uit? ";
constexpr const char* kSearch = "User name or search string ([Enter] quits)? ";
constexpr const char* kCommand = "User command (?,A,B,C,D,E,F,[Q])? ";
// In a script: the text must appear (in order), nothing is typed.
constexpr const char* kSeen = "\x01";

// The book each test starts from: three members in slots 1 to 3 and a sysop, Sam Sysop, who is
// none of them. A test queues its dialogue with Script, starts a step with h.RunStep, and then
// reads the records, the log and the screen.
struct Editor : Book {
  Editor() {
    SetUsers({Member("John Smith"), Member("Mary Jones", kNewMemberStatus + 4), Member("Ann Lee")});
    // The two halves of nine answers differ, so a test can tell which half a command has cleared.
    SetAnswers(1,
               "ABCABCABC"
               "CBACBACBA");
    Session& s = Open();
    s.caller.first_name = "Sam";
    s.caller.last_name = "Sysop";
    // Slot 3 is Ann Lee's; a test can check that looking at other members leaves the session's own
    // entry where it was.
    s.entry.current_record = 3;
    s.entry.session_status = kNewMemberStatus;
  }
  // Types each reply (and Enter) when its prompt has appeared, in order.
  void Script(const std::vector<std::pair<std::string, std::string>>& steps) {
    for (const auto& [prompt, reply] : steps) {
      if (reply == kSeen) {
        // The empty action still takes up a place in the script, so the text has to appear before
        // the next step can be met.
        h.OnPrompt(prompt, [] {});
      } else {
        // An empty reply becomes Enter alone, which takes the choice shown in brackets.
        h.Answer(prompt, reply + "\r");
      }
    }
  }
  std::string Screen() { return h.LocalTranscript(); }
};

// "jo" is found in John and in Jones but not in Ann Lee. Both N and a bare Enter refuse a match
// and move on to the next one; once the matches run out, the search text itself is offered as a
// new name.
TEST(SysopEditor, APartOfANameOffersEachMemberInTurn) {
  Editor e;
  e.Script({{kMainMenu, "U"},
            {kSearch, "jo"},
            {"JOHN SMITH (Y,[N])? ", "N"},
            {"MARY JONES (Y,[N])? ", ""},
            {"JO not found.  Add (Y,[N])? ", "N"},
            {kSearch, ""},
            {kMainMenu, "R"},
            {"Not implemented yet!", kSeen},
            {kMainMenu, "Q"}});
  EXPECT_EQ(e.h.RunStep(EditUsers), End::kSessionEnd) << e.h.last_error();
  // Nothing left over proves that every scripted prompt really appeared; the way the run ended
  // does not show that by itself.
  EXPECT_EQ(e.h.pending_steps(), 0u);
  Session& s = e.h.session();
  EXPECT_EQ(s.caller.first_name, "Sam");
  // Going through slots 1 and 2 must not leave the session on one of them.
  EXPECT_EQ(s.entry.current_record, 3);
  EXPECT_NE(e.h.ReadFile(kLogFileName).find("  Sam Sysop  *** Editor entered ***\r\n"),
            std::string::npos);
}

// A single word is refused in both places, but what follows differs: after an add the search
// prompt comes back, after a rename the name is asked for again. The script also pins the capitals
// given to typed names, inside a word as well: "ann o'neil" becomes Ann O'Neil and "mary-ann
// mcdonald" becomes Mary-Ann McDonald.
TEST(SysopEditor, AddingAndRenamingNeedAFirstAndALastName) {
  Editor e;
  e.Script({{kMainMenu, "U"},
            {kSearch, "cher"},
            {"CHER not found.  Add (Y,[N])? ", "Y"},
            {"Invalid name", kSeen},
            {kSearch, "ann o'neil"},
            {"ANN O'NEIL not found.  Add (Y,[N])? ", "Y"},
            {"(A) Name: Ann O'Neil", kSeen},
            {kCommand, "A"},
            {"Enter name: ", "prince"},
            {"Invalid name", kSeen},
            {"Enter name: ", "mary-ann mcdonald"},
            {kCommand, "?"},
            {"(A) Name: Mary-Ann McDonald", kSeen},
            {kCommand, "Q"},
            {kMainMenu, "Q"}});
  EXPECT_EQ(e.h.RunStep(EditUsers), End::kSessionEnd) << e.h.last_error();
  EXPECT_EQ(e.h.pending_steps(), 0u);
  // The whole record is compared, so a remnant of the longer or shorter old name, or a status
  // unlike a fresh member's, would fail here.
  EXPECT_EQ(e.User(4).Encode(), Member("Mary-Ann McDonald").Encode());
  // A newcomer starts with all 18 answers blank.
  EXPECT_EQ(e.Answers(4), std::string(18, ' '));
  EXPECT_EQ(e.h.session().caller.last_name, "Sysop");
}

// Adding a member does not make him the session's caller while the editor
// runs: a line logged or a message sent meanwhile (the timer's, chat's)
// names the sysop, not the member just added.
TEST(SysopEditor, TheCallerStaysTheSysopWhileAMemberIsAdded) {
  Editor e;
  std::string caller_at_card;
  e.Script(
      {{kMainMenu, "U"}, {kSearch, "bob stone"}, {"BOB STONE not found.  Add (Y,[N])? ", "Y"}});
  // The caller is read while the new member's card is open. A check after the run could not tell a
  // name that was changed for a while and then put back. OnPrompt types nothing itself, so the
  // action has to send the Q that closes the card.
  e.h.OnPrompt(kCommand, [&] {
    const Session& s = e.h.session();
    caller_at_card = s.caller.first_name + " " + s.caller.last_name;
    e.h.SysopTypes("Q\r");
  });
  e.Script({{kMainMenu, "Q"}});
  EXPECT_EQ(e.h.RunStep(EditUsers), End::kSessionEnd) << e.h.last_error();
  EXPECT_EQ(e.h.pending_steps(), 0u);
  EXPECT_EQ(e.User(4).TrimmedName(), "Bob Stone");
  EXPECT_EQ(caller_at_card, "Sam Sysop");
}

// Refusing the match leads to the offer to add, even though the full name was typed; the duplicate
// is caught only after the Y.
TEST(SysopEditor, ANameAMemberAlreadyHasIsNotAddedAgain) {
  Editor e;
  e.Script({{kMainMenu, "U"},
            {kSearch, "john smith"},
            {"JOHN SMITH (Y,[N])? ", "N"},
            {"JOHN SMITH not found.  Add (Y,[N])? ", "Y"},
            {"There is already a member by that name.", kSeen},
            {kSearch, ""},
            {kMainMenu, "Q"}});
  // Taken before the run and compared as a whole, so a changed or appended record of any member
  // would show.
  const std::string before = e.h.ReadFile(kUsersFileName);
  EXPECT_EQ(e.h.RunStep(EditUsers), End::kSessionEnd) << e.h.last_error();
  EXPECT_EQ(e.h.pending_steps(), 0u);
  EXPECT_EQ(e.h.ReadFile(kUsersFileName), before);
}

// The question after B depends on the stored state: the first Y locks the member out, so the
// second B offers to unlock him, and N leaves him locked. An unknown letter only brings the help
// hint, and the card shown by ? must already reflect the change.
TEST(SysopEditor, MemberCommandsChangeTheMemberAsStored) {
  Editor e;
  e.Script({{kMainMenu, "U"},
            {kSearch, "SMITH"},
            {"JOHN SMITH (Y,[N])? ", "Y"},
            {"(C) User's questionnaire is active: YES", kSeen},
            {kCommand, "B"},
            {"Do you wish to LOCK OUT this user (Y,[N])? ", "Y"},
            {kCommand, "B"},
            {"Do you wish to UNLOCK this user (Y,[N])? ", "N"},
            {kCommand, "C"},
            {"Do you wish to toggle questionnaire OFF (Y,[N])? ", "Y"},
            {kCommand, "x"},
            {"? = Help!", kSeen},
            {kCommand, "D"},
            {"Clear user's questionnaire (Y,[N])? ", "Y"},
            {"Clearing questionnaire...", kSeen},
            {kCommand, "?"},
            {"(B) User allowed to enter Qupido: NO", kSeen},
            {kCommand, ""},
            {kMainMenu, "Q"}});
  EXPECT_EQ(e.h.RunStep(EditUsers), End::kSessionEnd) << e.h.last_error();
  EXPECT_EQ(e.h.pending_steps(), 0u);
  // Zero means that both the right to enter and the active questionnaire are gone, with no days
  // counted.
  EXPECT_EQ(e.User(1).user_status, 0);
  // D blanks the first nine answers and leaves the other nine as they were.
  EXPECT_EQ(e.Answers(1), std::string(9, ' ') + "CBACBACBA");
}

// After the Y to F the main menu comes next, with no further command prompt for the member who is
// gone.
TEST(SysopEditor, ADeletedMembersSlotGoesToTheNextNewcomer) {
  Editor e;
  e.Script({{kMainMenu, "U"},
            {kSearch, "MARY"},
            {"MARY JONES (Y,[N])? ", "Y"},
            {"    Days since last on:  4", kSeen},
            {kCommand, "F"},
            {"Delete this user (Y,[N])?? ", "Y"},
            {kMainMenu, "Q"}});
  EXPECT_EQ(e.h.RunStep(EditUsers), End::kSessionEnd) << e.h.last_error();
  EXPECT_TRUE(e.User(2).IsDeleted());
  // Deleting leaves the status and its day count of 4 in the slot; a slot is known as free by
  // IsDeleted, not by a zero status.
  EXPECT_EQ(e.User(2).user_status, kNewMemberStatus + 4);

  Session& s = e.Open();
  s.caller.first_name = "Zed";
  s.caller.last_name = "Zulu";
  // False is success here: a slot was found.
  ASSERT_FALSE(AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches));
  // The freed slot 2 is taken before the book grows to a fourth.
  EXPECT_EQ(s.entry.current_record, 2);
}

TEST(SysopEditor, AWrongPasswordIsRefusedAndNotRecorded) {
  Editor e;
  e.Script({{"Password: ", "guess me"}});
  EXPECT_EQ(e.h.RunStep(SysopEditor), End::kSessionEnd) << e.h.last_error();
  EXPECT_NE(e.Screen().find("<Editor>"), std::string::npos);
  // One star for each of the eight characters of "guess me", the space included.
  EXPECT_NE(e.Screen().find("Password: ********\nInvalid password given!"), std::string::npos);
  EXPECT_EQ(e.Screen().find("guess"), std::string::npos);
  const std::string log = e.h.ReadFile(kLogFileName);
  EXPECT_NE(log.find("  Sam Sysop  Invalid editor password \r\n"), std::string::npos);
  // Both spellings are looked for, so a password put into capitals before logging would be caught
  // too.
  EXPECT_EQ(log.find("GUESS"), std::string::npos);
  EXPECT_EQ(log.find("guess"), std::string::npos);
  EXPECT_EQ(log.find("Editor entered"), std::string::npos);
}

TEST(SysopEditor, LeavingTheEditorRestartsTheDoorWithEverythingClosed) {
  for (bool console : {false, true}) {
    Editor e;
    e.h.session().line.console_session = console;  // the BBS's own console needs no password
    // The spaces around the word do not keep it from being accepted.
    if (!console) e.Script({{"Password: ", " secret "}});
    e.Script({{kMainMenu, "Q"}});
    EXPECT_EQ(e.h.RunStep(SysopEditor), End::kRestart) << e.h.last_error();
    EXPECT_EQ(e.h.pending_steps(), 0u);
    // The book has to be closed by the time the restart is asked for.
    EXPECT_EQ(e.h.session().book.users, nullptr);
    EXPECT_EQ(e.Screen().find("Password: ") != std::string::npos, !console);
  }
}

TEST(CallerLog, ListsAndDeletesTheLog) {
  // A bare Enter takes the default Y and deletes the log, while N keeps it; the listing is shown
  // either way.
  for (const char* reply : {"", "N"}) {
    Editor e;
    e.h.WriteFile(kLogFileName, "01-31-1992 21:05:09  Ann Lee  Logged on\r\n");
    e.Script({{"Delete this file ([Y],N)? ", reply}});
    EXPECT_EQ(e.h.RunStep(ListCallerLog), End::kSessionEnd) << e.h.last_error();
    EXPECT_NE(e.Screen().find("01-31-1992 21:05:09  Ann Lee  Logged on"), std::string::npos);
    EXPECT_EQ(e.h.FileExists(kLogFileName), *reply == 'N') << reply;
  }
  // Without a log there is nothing to show, and deleting it is no error.
  Editor e;
  e.Script({{"Delete this file ([Y],N)? ", "Y"}});
  EXPECT_EQ(e.h.RunStep(ListCallerLog), End::kSessionEnd) << e.h.last_error();
  EXPECT_EQ(e.h.pending_steps(), 0u);
}

}  // namespace
