// Runs the setup interview in-process on a model console in a scratch
// directory, with the answers typed as keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "setup/interview.h"
#include "shared/config.h"
#include "tests/shared/temp_dir.h"

namespace qptest {

// Three questions (limits 1, 2 and none) of three choices each.
inline const char* const kSetupQuestionnaire =
    "; test questionnaire\r\n"
    "? Gender\r\n1\r\nWoman\r\nMan\r\nOther\r\n"
    "? Music\r\n2\r\nRock\r\nJazz\r\nFolk\r\n"
    "? Pets\r\n\r\nDog\r\nCat\r\nNone\r\n";

// One answer per question of the interview, in its order. A field may hold
// several lines separated by "\r" (an answer refused, then a good one).
struct SetupScript {
  // Empty, yet it still sends a key: Keys() adds "\r", and that ends the wait.
  std::string any_key = "";
  std::string proceed = "Y";
  std::string source = "";
  std::string max_answers = "3";
  std::string max_preferences = "5";
  std::string max_users = "100";
  std::string session_limit = "0";
  std::string idle_limit = "5";
  std::string drop_dtr = "N";
  std::string bbs_type = "1";
  std::string path = "";
  std::string path_ok = "Y";
  std::string password = "Secret7";
  std::string confirm = "secret7";
  std::string local_password = "N";
  std::string sysop_level = "100";
  std::string access_level = "10";
  std::string new_user_level = "20";
  // Ten allow levels are asked for, and the blank ones must be sent too, or the answers after them
  // would move up.
  std::vector<std::string> allow = {"10", "20", "", "", "", "", "", "", "", ""};
  std::vector<std::string> deny = std::vector<std::string>(10, "");
  std::string rts_cts = "N";
  std::string required = "Y";
  std::string profile_lines = "5";
  std::string inactive_days = "90";
  std::string anonymous = "N";
  std::string bbs_name = " Test BBS, Inc.";  // bbs_type > 0 only
  std::string sysop_first = "jane";
  // Typed in mixed case with blanks around it; it is stored as DOE.
  std::string sysop_last = " Doe ";
  std::string fossil = "N";
  std::string display = "1";

  // Gives the answers in the order the interview asks for them. A question added, moved or dropped
  // there must be changed here as well, or later answers go to the wrong prompts.
  std::vector<std::string> Lines() const {
    std::vector<std::string> l = {any_key,         proceed,       source,         max_answers,
                                  max_preferences, max_users,     session_limit,  idle_limit,
                                  drop_dtr,        bbs_type,      path,           path_ok,
                                  password,        confirm,       local_password, sysop_level,
                                  access_level,    new_user_level};
    l.insert(l.end(), allow.begin(), allow.end());
    l.insert(l.end(), deny.begin(), deny.end());
    for (const std::string& s : {rts_cts, required, profile_lines, inactive_days, anonymous})
      l.push_back(s);
    // Only the last line of the field counts, as the ones before it were refused: "5\r1" gives
    // "1". Without a "\r", rfind returns npos, and adding 1 wraps to 0, so the whole field is
    // taken.
    if (bbs_type.substr(bbs_type.rfind('\r') + 1) != "0") {
      l.push_back(bbs_name);
      l.push_back(sysop_first);
      l.push_back(sysop_last);
    }
    l.push_back(fossil);
    l.push_back(display);
    return l;
  }
  // Ends each answer with Enter. A field that holds several lines thus becomes several answers:
  // "30\r\r3" is typed as 30, an empty line and 3.
  std::string Keys() const {
    std::string keys;
    for (const std::string& line : Lines()) keys += line + "\r";
    return keys;
  }
};

// Gives each test its own directory, file layer and console. The console keeps its transcript and
// bell count across calls, so a second Run in one test would add to the first.
class SetupTest : public ::testing::Test {
 protected:
  SetupTest() : files(dir.path()) { dir.Write("QPQUEST.ASC", kSetupQuestionnaire); }

  int Run(const std::string& keys) {
    console.PushKeys(keys);
    return RunSetup(console, files);
  }
  int Run(const SetupScript& script) { return Run(script.Keys()); }
  std::string Transcript() const { return console.transcript(); }
  // Counts hits that do not overlap, as the search moves on by the text's length. The text must
  // not be empty, or the search would stay in one place.
  int Count(const std::string& text) const {
    int n = 0;
    const std::string& t = console.transcript();
    for (size_t at = 0; (at = t.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
  }

  // Declared before files, whose initialiser uses its path; members are built in the order of
  // declaration.
  TempDir dir;
  platform::RealFiles files;
  platform::Console console;
};

}  // namespace qptest
