// Whole sessions with a caller on a UTF-8 terminal (QPDOOR_CHARSET=utf8)
// and one on a CP437 terminal, sharing a date book.
#include <gtest/gtest.h>

#include <string>

#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

using End = qptest::Harness::End;

const std::string kCommand = ",Q,S,H>? ";

// A questionnaire whose first choice is drawn with box characters (CP437).
std::string BoxQuestionnaire() {
  return "? How do you like your coffee\r\n1\r\n\xC9\xCD\xBB boxed\r\nBlack\r\n"
         "? Do you smoke\r\n1\r\nNever\r\nSometimes\r\n";
}

void Install(qptest::Harness& h) {
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 4;  // DOOR32.SYS
  h.Install(c, BoxQuestionnaire());
}

// Mary Jones on a socket the BBS hands over, with the charset setting when
// one is given.
void Connect(qptest::Harness& h, const std::string& charset) {
  h.SetEnv("QPDOOR_CHARSET", charset);
  h.SetEnv("QPDOOR_TELNET", "0");
  const int fd = h.MakeCallerSocket();
  h.WriteFile("DOOR32.SYS",
              "2\n" + std::to_string(fd) + "\n38400\nSome BBS\n17\nmary jones\nMJ\n50\n45\n1\n1\n");
}

std::string ProfileLine(qptest::Harness& h) {
  return h.ReadFile(kProfileFileName).substr(2, kProfileRecordLength - 2);
}

// Mary types a profile line; returns what she received.
std::string TypeProfile(qptest::Harness& h, const std::string& charset, const std::string& typed) {
  Connect(h, charset);
  h.Answer("([Y],N)? ", "N\r");
  h.Answer(kCommand, "E\r");
  h.Answer("answers to this question: ", "PR\r");
  h.Answer(" 1: ", typed + "\r");
  h.Answer(" 2: ", "\r");
  h.Answer("(S)ave: ", "S\r");
  h.Answer("answers to this question: ", "QU\r");
  h.Answer(kCommand, "Q Y\r");
  EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  EXPECT_EQ(h.pending_steps(), 0u) << h.CallerReceived();
  return h.CallerReceived();
}

// Mary looks at her profile again (E, PR shows it); returns what she saw.
std::string ShowProfile(qptest::Harness& h, const std::string& charset) {
  Connect(h, charset);
  h.Answer(kCommand, "E\r");
  h.Answer("answers to this question: ", "PR\r");
  h.Answer("(S)ave: ", "A\r");
  h.Answer("Abort without saving (Y,[N])? ", "Y\r");
  h.Answer("answers to this question: ", "QU\r");
  h.Answer(kCommand, "Q Y\r");
  EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  EXPECT_EQ(h.pending_steps(), 0u) << h.CallerReceived();
  return h.CallerReceived();
}

TEST(CharsetSession, Utf8CallersTextIsStoredAsCp437AndShownToEachInHisOwn) {
  qptest::Harness h;
  Install(h);
  const std::string typed = TypeProfile(h, "utf8", "caf\xC3\xA9 au lait");
  std::string stored = "caf\x82 au lait";
  stored.resize(kProfileRecordLength - 2, ' ');
  EXPECT_EQ(ProfileLine(h), stored);
  // The echo of what she typed, and the box of the first choice, in UTF-8.
  EXPECT_NE(typed.find("caf\xC3\xA9 au lait"), std::string::npos) << typed;
  EXPECT_NE(typed.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 boxed"), std::string::npos) << typed;
  EXPECT_EQ(typed.find("\xC9\xCD\xBB"), std::string::npos);

  // Mary again on a UTF-8 terminal, then on a CP437 one.
  size_t seen = h.CallerReceived().size();
  const std::string utf8 = ShowProfile(h, "utf8").substr(seen);
  EXPECT_NE(utf8.find("caf\xC3\xA9 au lait"), std::string::npos) << utf8;
  seen = h.CallerReceived().size();
  const std::string plain = ShowProfile(h, "").substr(seen);

  EXPECT_NE(plain.find("caf\x82 au lait"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\xC9\xCD\xBB boxed"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("\xC3\xA9"), std::string::npos);
}

TEST(CharsetSession, Cp437SettingTakesTheUpperHalfAndTypedUtf8NeedsNoSetting) {
  {
    qptest::Harness h;
    Install(h);
    const std::string got = TypeProfile(h, "cp437", "caf\x82 \xE1");
    EXPECT_EQ(ProfileLine(h).substr(0, 6), "caf\x82 \xE1");
    EXPECT_NE(got.find("caf\x82 \xE1"), std::string::npos);  // echoed as typed
  }
  {
    qptest::Harness h;
    Install(h);
    // Typed UTF-8 is understood without a setting; a lone upper-half byte
    // is dropped as it always was.
    const std::string got = TypeProfile(h, "",
                                        "Caf\xC3\xA9 M\xC3\xBCller Stra\xC3\x9F"
                                        "e\x82!");
    EXPECT_EQ(ProfileLine(h).substr(0, 20),
              "Caf\x82 M\x81ller Stra\xE1"
              "e! ");
    EXPECT_NE(got.find("Caf\x82 M\x81ller Stra\xE1"
                       "e!\r\n"),
              std::string::npos)
        << got;
  }
  {
    qptest::Harness h;  // a setting the door does not know counts as none
    Install(h);
    TypeProfile(h, "latin1", "caf\x82!");
    EXPECT_EQ(ProfileLine(h).substr(0, 5), "caf! ");
  }
}

// Doorway keys in the profile editor add nothing to the line.
TEST(CharsetSession, DoorwayKeysInTheEditorAddNothing) {
  qptest::Harness h;
  Install(h);
  TypeProfile(h, "", std::string("ab\0;\0<c\0D", 9));
  EXPECT_EQ(ProfileLine(h).substr(0, 4), "abc ");
}

// A caller text file saved as UTF-8 reaches a CP437 caller as CP437 and a
// UTF-8 caller as the same UTF-8.
TEST(CharsetSession, CallerTextFileSavedAsUtf8) {
  for (const std::string charset : {"", "utf8", "cp437"}) {
    qptest::Harness h;
    Install(h);
    h.WriteFile("qp-open.doc", "\xEF\xBB\xBFWelcome to the caf\xC3\xA9 \xE2\x95\x90\r\n");
    Connect(h, charset);
    h.Answer("([Y],N)? ", "N\r");
    h.Answer(kCommand, "Q Y\r");
    ASSERT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
    const std::string got = h.CallerReceived();
    // With the cp437 setting every file is its bytes, whatever it looks
    // like: the same bytes a UTF-8 caller gets.
    const std::string want = charset.empty() ? "Welcome to the caf\x82 \xCD\r\n"
                                             : "Welcome to the caf\xC3\xA9 \xE2\x95\x90\r\n";
    EXPECT_NE(got.find(want), std::string::npos) << charset << got;
    EXPECT_EQ(got.find("\xEF\xBB\xBF"), std::string::npos);
  }
}

}  // namespace
