/*
 * Drives the setup interview with scripted keys on an in-memory console, then checks the files it
 * leaves in a temporary directory, its transcript and its bells. Most interview tests start from
 * the default answers of SetupScript, change the fields they are about, run the setup and read
 * qpdoor.qp back through ParseConfiguration. Tests that loop over cases build a fresh directory
 * and console for each one, so that neither files nor transcript carry over. Number parsing, path
 * normalising, open-failure messages, line input and the opening banner are also tested directly,
 * without a full run.
 */
#include "setup/interview.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "setup/questionnaire_step.h"
#include "shared/password.h"
#include "tests/setup/setup_fixture.h"

namespace {

using qptest::SetupScript;
using qptest::SetupTest;

// Builds the expected image of a file made of count equal records; a count of 0 gives an empty
// string.
std::string Repeat(const std::string& record, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += record;
  return out;
}

// One unused user record is 48 bytes: 30 spaces, then 18 NUL bytes.
const std::string kBlankUser = std::string(30, ' ') + std::string(18, '\0');
// The NUL is appended as a single character because inside the literal it would end the string.
// The record is 1 + 1 + 80 = 82 bytes.
const std::string kBlankProfile = std::string("U") + '\0' + std::string(80, ' ');

TEST_F(SetupTest, FullRunCreatesTheInstallation) {
  // A day.qp left from before must be gone after a full run, which is checked further down.
  dir.Write("day.qp", "01-31-1992");
  ASSERT_EQ(Run(SetupScript{}), 0) << Transcript();

  Configuration c = ParseConfiguration(dir.Read("qpdoor.qp"));
  EXPECT_TRUE(CheckSysopPassword(c.sysop_password, "SECRET7"));
  // The password is stored as a SHA-512 crypt hash, so it can be verified but not compared as
  // text. It matches in upper case.
  EXPECT_EQ(c.sysop_password.substr(0, 3), "$6$");
  Configuration want;
  want.max_users = 100;
  want.question_count = 3;
  want.max_answers = 3;
  want.max_preferences = 5;
  want.idle_minutes = 5;
  want.allow_levels = {10, 20};
  want.sysop_level = 100;
  // The hash is copied from the file under test, so the byte-for-byte comparison below covers the
  // other fields; the hash itself was checked above.
  want.sysop_password = c.sysop_password;
  want.new_user_level = 20;
  want.access_level = 10;
  want.questionnaire_required = true;
  want.inactive_days = 90;
  want.bbs_type = 1;
  want.local_display = 1;
  want.profile_lines = 5;
  // The leading space and the comma are part of the stored name and must be kept.
  want.bbs_name = " Test BBS, Inc.";
  want.sysop_first_name = "JANE";
  want.sysop_last_name = "DOE";
  EXPECT_EQ(dir.Read("qpdoor.qp"), FormatConfiguration(want));
  // Only the owner may read or write the configuration, which holds the password hash.
  EXPECT_EQ(dir.Mode("qpdoor.qp"), 0600u);

  EXPECT_EQ(dir.Read("qpusers.qp"), Repeat(kBlankUser, 100));
  // Each user has one byte per question for each of the 3 answers and 5 preferences: (3 + 5) * 3 =
  // 24 bytes, so 100 users take 2400 spaces.
  EXPECT_EQ(dir.Read("qpanswer.qp"), std::string(100 * (3 + 5) * 3, ' '));
  // 100 users with 5 lines each need 500 records, and a tenth more is added as reserve: 550.
  EXPECT_EQ(dir.Read("qpprof.qp"), Repeat(kBlankProfile, 550));
  EXPECT_EQ(dir.Read("qpquest.qp").size(), 12u * 64);
  EXPECT_FALSE(dir.Exists("day.qp"));

  std::string t = Transcript();
  EXPECT_NE(t.find("Number of questions in questionnaire = 3 \n"), std::string::npos);
  EXPECT_NE(t.find("Each takes up 3 bytes of disk space per user."), std::string::npos);
  EXPECT_NE(t.find("For the questionnaire given, I recommend 2."), std::string::npos);
  EXPECT_NE(t.find("Each takes up 59 bytes of disk space, which includes"), std::string::npos);
  EXPECT_NE(t.find("Creating QPDOOR.QP...\nCreating QPUSERS.QP...\nCreating QPANSWER.QP...\n"
                   "Creating QPPROF.QP...\n\nInitialization is complete!"),
            std::string::npos);
  // Seven asterisks stand for the seven characters typed, at the first prompt and again at the
  // confirmation.
  EXPECT_NE(t.find("Password: *******\n\nPassword: *******\n"), std::string::npos);
  // The first letter is left out of the search, so the password is found whether it begins with a
  // capital or not; the next line covers the upper-case form.
  EXPECT_EQ(t.find("ecret7"), std::string::npos) << "the password is never shown";
  EXPECT_EQ(t.find("ECRET7"), std::string::npos);
  EXPECT_EQ(console.screen().bells(), 1);
}

// With 0 as the number of users nothing is laid out in advance: the three data files are created,
// but empty. Existence is therefore checked apart from the content.
TEST_F(SetupTest, GrowModeWithRbbsGivesEmptyFiles) {
  SetupScript s;
  s.max_users = "0";
  s.bbs_type = "0";
  s.path = "c:";
  s.profile_lines = "3";
  ASSERT_EQ(Run(s), 0) << Transcript();
  for (const char* name : {"qpusers.qp", "qpanswer.qp", "qpprof.qp"}) {
    EXPECT_TRUE(dir.Exists(name)) << name;
    EXPECT_EQ(dir.Read(name), "") << name;
  }
  std::string text = dir.Read("qpdoor.qp");
  Configuration c = ParseConfiguration(text);
  // A bare drive gets no backslash, so the drop file name follows the colon directly, as the
  // transcript shows below.
  EXPECT_EQ(c.drop_file_path, "C:");
  EXPECT_EQ(c.bbs_type, 0);
  // That is three lines fewer than the 26 of the Generic types, which also store the BBS name and
  // the sysop's first and last names. This type does not ask for them.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 23);
  EXPECT_NE(Transcript().find("The pathname C:DORINFOx.DEF will be used."), std::string::npos);
  EXPECT_NE(Transcript().find("Sysop functions.Note that if the\n"), std::string::npos);
  EXPECT_EQ(Transcript().find("Enter the name of your"), std::string::npos);
}

TEST_F(SetupTest, GenericTypesAskTheNamesAndStoreTwentySixLines) {
  struct Case {
    const char* type;
    const char* file;
  } cases[] = {{"3", "DOOR.SYS"}, {"4", "DOOR32.SYS"}};
  for (const Case& k : cases) {
    qptest::TempDir scratch;
    scratch.Write("QPQUEST.ASC", qptest::kSetupQuestionnaire);
    platform::RealFiles scratch_files(scratch.path());
    platform::Console scratch_console;
    SetupScript s;
    s.bbs_type = k.type;
    s.path = "/bbs/node1";
    scratch_console.PushKeys(s.Keys());
    ASSERT_EQ(RunSetup(scratch_console, scratch_files), 0) << scratch_console.transcript();
    const std::string& t = scratch_console.transcript();
    EXPECT_NE(t.find("2) PCBoard 14.0 (using PCBOARD.SYS)\n3) Generic (using DOOR.SYS)\n"
                     "4) Generic (using DOOR32.SYS)\nSelect (0-4)? "),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(std::string("Enter the drive and/or path where ") + k.file +
                     " can be found when Qupido\nis started.  " + k.file +
                     " is created in the current directory where Generic\n"),
              std::string::npos)
        << t;
    // The typed /bbs/node1 is put in upper case, its slashes become backslashes and one is added
    // at the end, before the file name.
    EXPECT_NE(t.find(std::string("The pathname \\BBS\\NODE1\\") + k.file + " will be used."),
              std::string::npos);
    EXPECT_NE(t.find("Enter the name of your Generic BBS: "), std::string::npos);
    EXPECT_EQ(t.find("Note that if the"), std::string::npos);
    const std::string text = scratch.Read("qpdoor.qp");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
    const Configuration c = ParseConfiguration(text);
    EXPECT_EQ(c.bbs_type, std::stoi(k.type));
    EXPECT_EQ(c.bbs_name, " Test BBS, Inc.");
    EXPECT_EQ(c.sysop_first_name, "JANE");
    EXPECT_EQ(c.sysop_last_name, "DOE");
  }
}

// With 0 profile lines the profile file is neither created nor emptied, so one from an earlier
// installation keeps its content.
TEST_F(SetupTest, NoProfilesLeavesAnOldProfileFile) {
  dir.Write("qpprof.qp", "old profiles");
  SetupScript s;
  s.profile_lines = "0";
  ASSERT_EQ(Run(s), 0) << Transcript();
  EXPECT_EQ(dir.Read("qpprof.qp"), "old profiles");
  EXPECT_EQ(Transcript().find("Creating QPPROF.QP..."), std::string::npos);
}

TEST_F(SetupTest, DecliningTouchesNothing) {
  dir.Write("qpdoor.qp", "old config");
  SetupScript s;
  s.proceed = "\rn";  // Enter alone asks again
  // Declining is a normal end with status 0, unlike leaving by Ctrl-C, which gives 1.
  ASSERT_EQ(Run(s.any_key + "\r" + s.proceed + "\r"), 0);
  EXPECT_EQ(Count("Do you want to proceed with the initialization (Y/N)? "), 2);
  EXPECT_NE(Transcript().find("\nInstall aborted.\n"), std::string::npos);
  EXPECT_EQ(console.screen().bells(), 1);
  EXPECT_EQ(dir.Read("qpdoor.qp"), "old config");
  EXPECT_FALSE(dir.Exists("qpquest.qp"));
}

TEST_F(SetupTest, RefusedAnswersAreAskedAgain) {
  // A "\r" inside a changed field ends one typed answer, so "x\r3" types a refused answer and then
  // a good one. The count in times covers the whole transcript, including prompts that succeed:
  // for the short password, "abc", "Secret7" and the confirmation make three. The stored check
  // then proves that the last answer was the one kept.
  struct Case {
    const char* what;
    void (*change)(SetupScript&);
    const char* text;  // shown
    int times;
    bool (*stored)(const Configuration&);
  } cases[] = {
      {"out of range", [](SetupScript& s) { s.max_answers = "30\r\r3"; }, "Your answer (1-26)? ", 4,
       [](const Configuration& c) { return c.max_answers == 3; }},
      {"not a number", [](SetupScript& s) { s.max_answers = "three\r3"; }, "Redo from start\n", 1,
       [](const Configuration& c) { return c.max_answers == 3; }},
      {"not a number keeps the prompt", [](SetupScript& s) { s.max_answers = "x\r3"; },
       "Your answer (1-26)? ", 2, [](const Configuration&) { return true; }},
      {"too many users", [](SetupScript& s) { s.max_users = "40000\r100"; },
       "The date book can hold at most 32767 members.", 1,
       [](const Configuration& c) { return c.max_users == 100; }},
      {"too many profile records",
       [](SetupScript& s) {
         // 29000 users with 2 lines need 58000 records, and the reserve of a tenth makes 63800,
         // over the limit of 32767. With 1 line it is 29000 + 2900 = 31900, which fits.
         s.max_users = "29000";
         s.profile_lines = "2\r1";
       },
       "That takes 63800 profile records; the profile file can hold at most 32767.", 1,
       [](const Configuration& c) { return c.profile_lines == 1; }},
      {"profile lines out of range", [](SetupScript& s) { s.profile_lines = "21\r5"; },
       "How many lines for a user profile (0 for none)? ", 2,
       [](const Configuration& c) { return c.profile_lines == 5; }},
      {"bbs type", [](SetupScript& s) { s.bbs_type = "5\r1"; },
       "Select the BBS software being used.", 2,
       [](const Configuration& c) { return c.bbs_type == 1; }},
      {"path not ok", [](SetupScript& s) { s.path = "bbs\rn\rc:/bbs"; },
       "Enter drive/path, e.g. C:\\BBS: ", 2,
       [](const Configuration& c) { return c.drop_file_path == "C:\\BBS\\"; }},
      {"path with a comma", [](SetupScript& s) { s.path = "a,b\r"; },
       "A path with a comma cannot be stored - try again", 1,
       [](const Configuration& c) { return c.drop_file_path.empty(); }},
      {"short password", [](SetupScript& s) { s.password = "abc\rSecret7"; }, "Password: ", 3,
       [](const Configuration& c) { return CheckSysopPassword(c.sysop_password, "SECRET7"); }},
      {"confirmation differs", [](SetupScript& s) { s.confirm = "secret8\rpass\rPASS"; },
       "Enter the password that the Sysop must enter", 2,
       [](const Configuration& c) { return CheckSysopPassword(c.sysop_password, "PASS"); }},
      {"yes/no takes the first letter", [](SetupScript& s) { s.drop_dtr = "maybe\ryes"; },
       "Drop DTR if carrier lost (Y,[N])? ", 2, [](const Configuration& c) { return c.drop_dtr; }},
      {"display", [](SetupScript& s) { s.display = "0\r2"; }, "Select (1-2): ", 2,
       [](const Configuration& c) { return c.local_display == 2; }},
  };
  for (const Case& k : cases) {
    qptest::TempDir scratch;
    scratch.Write("QPQUEST.ASC", qptest::kSetupQuestionnaire);
    platform::RealFiles scratch_files(scratch.path());
    platform::Console scratch_console;
    SetupScript s;
    k.change(s);
    scratch_console.PushKeys(s.Keys());
    ASSERT_EQ(RunSetup(scratch_console, scratch_files), 0) << k.what << "\n"
                                                           << scratch_console.transcript();
    const std::string& t = scratch_console.transcript();
    int n = 0;
    // Moving on by one character from each match finds the next one and keeps the loop from
    // counting the same match forever.
    for (size_t at = 0; (at = t.find(k.text, at)) != std::string::npos; at += 1) ++n;
    EXPECT_EQ(n, k.times) << k.what;
    EXPECT_TRUE(k.stored(ParseConfiguration(scratch.Read("qpdoor.qp")))) << k.what;
  }
}

// Ctrl-C, Ctrl-\\ and Ctrl-D leave at once at every kind of prompt (the key
// wait, the source name, numbers, a masked password, halfway through a
// line), and so does input that ends; nothing is written, not even
// qpquest.qp.
TEST_F(SetupTest, LeavingEarlyChangesNothing) {
  const char* const kEnded =
      "qpsetup: input ended before the setup was complete; nothing was changed.";
  const char* const kInterrupted = "qpsetup: interrupted; nothing was changed.";
  // With 0 answers the run stops at the opening key wait. The last row types all answers but the
  // final one, which shows that files are left alone until the interview is complete.
  struct Case {
    size_t answers;    // how many answers of the script are typed first
    const char* then;  // what is typed after them
    const char* message;
  } cases[] = {
      {0, "\x03", kInterrupted},
      {2, "\x03", kInterrupted},
      {2, "QPQ\x1c", kInterrupted},
      {5, "4\x03", kInterrupted},
      {12, "Sec\x03", kInterrupted},
      {2, "\x04", kEnded},
      {20, "12\x04", kEnded},
      {2, "", kEnded},
      {20, "", kEnded},
      {SetupScript{}.Lines().size() - 1, "\x03", kInterrupted},
  };
  for (const Case& k : cases) {
    qptest::TempDir scratch;
    scratch.Write("QPQUEST.ASC", qptest::kSetupQuestionnaire);
    // Old content in all six files makes any change visible, be it a rewrite, an emptied file or
    // the removal of day.qp.
    for (const char* name :
         {"qpdoor.qp", "qpusers.qp", "qpanswer.qp", "qpprof.qp", "day.qp", "qpquest.qp"})
      scratch.Write(name, std::string("old ") + name);
    platform::RealFiles scratch_files(scratch.path());
    platform::Console scratch_console;
    std::vector<std::string> lines = SetupScript{}.Lines();
    std::string keys;
    for (size_t i = 0; i < k.answers; ++i) keys += lines[i] + "\r";
    // Keys after the way out must not be read; without one the input ends.
    scratch_console.PushKeys(*k.then ? keys + k.then + "\r" + SetupScript{}.Keys() : keys);
    EXPECT_EQ(RunSetup(scratch_console, scratch_files), 1) << k.answers << " " << k.then;
    EXPECT_NE(scratch_console.transcript().find(k.message), std::string::npos)
        << k.answers << " " << k.then << "\n"
        << scratch_console.transcript();
    for (const char* name :
         {"qpdoor.qp", "qpusers.qp", "qpanswer.qp", "qpprof.qp", "day.qp", "qpquest.qp"})
      EXPECT_EQ(scratch.Read(name), std::string("old ") + name) << k.answers << " " << k.then;
  }
}

// Numbers as the door reads them for a whole-number answer: decimals and
// exponents taken and rounded (halves to the even neighbour); anything that
// is not wholly a number is still refused.
TEST(SetupNumbers, DecimalsAndExponentsAreRounded) {
  // Halves go to the even neighbour, so 1.5 and 2.5 both give 2, .5 gives 0 and -1.5 gives -2,
  // while 0.51 is past the half and gives 1. Enter alone reads as 0, which a prompt may still
  // refuse by its range.
  const struct {
    const char* text;
    long value;
  } numbers[] = {{"1.5", 2},   {"2.5", 2}, {"1e1", 10}, {"1E1", 10}, {" 3.4 ", 3},
                 {"-1.5", -2}, {"+7", 7},  {".5", 0},   {"5.", 5},   {"2.5e1", 25},
                 {"1e-1", 0},  {"", 0},    {"12", 12},  {"0.51", 1}, {"-0", 0}};
  for (const auto& n : numbers) {
    const std::optional<long> v = ParseNumberAnswer(n.text);
    ASSERT_TRUE(v.has_value()) << n.text;
    EXPECT_EQ(*v, n.value) << n.text;
  }
  // The whole text must be a plain decimal number. The C library's strtod would take "0x10", "inf"
  // and "nan", and would stop quietly after the 1 in "1,5", so none of these may slip through.
  for (const char* bad :
       {"three", "1.5.2", "e1", ".", "-", "1e", "1e+", "1,5", "1 5", "0x10", "1e1x", "inf", "nan"})
    EXPECT_FALSE(ParseNumberAnswer(bad).has_value()) << bad;
  // Far beyond any prompt's range, but a number: the range check refuses it.
  EXPECT_GT(*ParseNumberAnswer("1e300"), 40000);
  // Such a value does not fit a long, so only its sign and its being out of range matter; it must
  // not wrap round into a valid answer.
  EXPECT_LT(*ParseNumberAnswer("-1e300"), 0);
}

// The rounding holds through the whole interview: "2.5" is stored as 2 and "1e2" as 100, with no
// request to type them again.
TEST_F(SetupTest, DecimalAnswerIsTakenRounded) {
  SetupScript s;
  s.max_answers = "2.5";
  s.max_users = "1e2";
  ASSERT_EQ(Run(s), 0) << Transcript();
  EXPECT_EQ(Transcript().find("Redo from start"), std::string::npos);
  const Configuration c = ParseConfiguration(dir.Read("qpdoor.qp"));
  EXPECT_EQ(c.max_answers, 2);
  EXPECT_EQ(c.max_users, 100);
}

// Text cut off by the end of input is still returned as a line; InputEnded comes only at the next
// read, when nothing is left.
TEST_F(SetupTest, LastLineWithoutALineEndIsRead) {
  SetupIo io(console, nullptr);
  console.PushKeys("first\rlast");
  EXPECT_EQ(io.ReadLine(), "first");
  EXPECT_EQ(io.ReadLine(), "last");
  EXPECT_THROW(io.ReadLine(), InputEnded);
}

TEST_F(SetupTest, BannerAndKeyWait) {
  SetupIo io(console, nullptr);
  ShowBanner(console, io);
  EXPECT_THROW(io.WaitForKey(), InputEnded);  // no key came: the wait is still shown
  const platform::Screen& screen = console.screen();
  // Columns count from 1 in At but from 0 in substr, so offset 34 and column 35 are the same
  // place.
  EXPECT_EQ(screen.RowText(1).substr(34), "QUPIDO");
  EXPECT_EQ(screen.At(1, 35).attr, 14);
  EXPECT_EQ(screen.RowText(4).substr(22), "Initialization Program version 0.96");
  EXPECT_EQ(screen.At(4, 23).attr, 3);
  EXPECT_EQ(screen.RowText(23).substr(24), "Strike any key to continue");
  // Colour 27 is 11 plus 16, and the 16 becomes the blink bit 0x80 of the attribute.
  EXPECT_EQ(screen.At(23, 25).attr, 0x80 | 11);  // colour 27: light cyan, blinking
}

TEST_F(SetupTest, KeyWaitClearsTheScreen) {
  SetupIo io(console, nullptr);
  ShowBanner(console, io);
  // Only "x" answers the wait; "y" must stay queued, or a script would lose the start of its next
  // answer.
  console.PushKeys("xy");
  io.WaitForKey();
  EXPECT_EQ(console.screen().Text(), "");
  EXPECT_TRUE(console.HasKey()) << "a scripted input keeps the keys after the first";
}

TEST_F(SetupTest, SourceThatDoesNotOpenIsAskedAgain) {
  SetupScript s;
  // The "\r" ends the wrong name, and the empty answer after it takes the default, so the prompt
  // appears twice.
  s.source = "missing.asc\r";
  ASSERT_EQ(Run(s), 0) << Transcript();
  EXPECT_NE(Transcript().find("Loading MISSING.ASC...\nFile not found - try again\n"
                              "Sample questionnaire: /usr/share/doc/qupido/examples/QPQUEST.ASC "
                              "(package),\n/usr/local/share/doc/qupido/examples/ (make install), "
                              "demo/ (source tree).\n"),
            std::string::npos)
      << Transcript();
  EXPECT_EQ(Count("Default:  QPQUEST.ASC: "), 2);
  EXPECT_EQ(console.screen().bells(), 2);  // the refusal and the end
}

TEST(SetupSource, OpenFailureMessages) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {53, "File not found - try again"},
      {76, "Path not found - try again"},
      {52, "Illegal path or file name - try again"},
      {68, "Illegal path or file name - try again"},
      {70, "Illegal path or file name - try again"},
      {75, "Illegal path or file name - try again"},
      {57, "Device error - try again"},
      {71, "Device error - try again"},
      {61, "File access error - try again"},
  };
  // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare only their
  // addresses.
  for (const Case& k : cases) EXPECT_STREQ(SourceOpenMessage(k.code), k.message) << k.code;
}

TEST_F(SetupTest, CompilerWarningsAreShown) {
  // A line ahead of the first question belongs to no question. It is reported with its line
  // number, but the setup still completes with status 0.
  dir.Write("QPQUEST.ASC", std::string("stray\r\n") + qptest::kSetupQuestionnaire);
  ASSERT_EQ(Run(SetupScript{}), 0);
  EXPECT_NE(Transcript().find("Line 1: choice \"stray\" comes before the first question."),
            std::string::npos)
      << Transcript();
}

TEST(SetupPath, Normalised) {
  struct Case {
    const char* typed;  // as SetupInputLine returns it
    const char* stored;
  } cases[] = {
      {"", ""},
      {"BBS", "\\BBS\\"},
      {"C:", "C:"},
      {"C:/BBS", "C:\\BBS\\"},
      {"\\BBS", "\\BBS\\"},
      {"/BBS/", "\\BBS\\"},
      {"C:\\", "C:\\"},
      {"D:BBS", "D:BBS\\"},
  };
  for (const Case& k : cases) EXPECT_EQ(NormaliseDropPath(k.typed), k.stored) << k.typed;
}

}  // namespace
