// A whole local session: a new member fills in a question and a profile
// from the main command loop.
#include <gtest/gtest.h>

#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

using qptest::Harness;

// The replies are queued before the run, each waiting for its prompt.
TEST(LocalSession, QuestionnaireAndProfileReachTheDateBook) {
  Harness h;
  h.Install();
  const std::string command = "Qupido Command <?,C,D,E,I,L,M,P,Q,S,H>? ";
  h.Answer("Enter your First Name: ", "Mary Jones\r");
  h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  h.Answer(command, "E\r");
  h.Answer("or from 0 to 1 answers to this question: ", "b\r");
  h.Answer("(PR)ofile,(QU)it,(RE)disp: ", "PR\r");
  h.Answer(" 1: ", "Likes long walks\r");
  h.Answer(" 2: ", "\r");
  h.Answer("(S)ave: ", "S\r");
  h.Answer("(RE)disp: ", "QU\r");
  h.Answer(command, "Q Y\r");
  ASSERT_EQ(h.Run("/L"), Harness::End::kSessionEnd) << h.last_error();
  // A prompt that never appeared would leave its reply pending.
  EXPECT_EQ(h.pending_steps(), 0u) << h.LocalTranscript();

  // The typed "b" is stored as a capital, and every other answer and preference stays blank.
  EXPECT_EQ(h.ReadFile(kAnswersFileName).substr(0, 18), "B" + std::string(17, ' '));
  // B marks a profile's first line, and the 1 counts the lines left, this one included.
  std::string line = "B\x01Likes long walks";
  line.resize(kProfileRecordLength, ' ');
  EXPECT_EQ(h.ReadFile(kProfileFileName).substr(0, kProfileRecordLength), line);
  // The profile's first record, 1, low byte first; the explicit length keeps the zero byte.
  EXPECT_EQ(h.ReadFile(kUsersFileName).substr(32, 2), std::string("\x01\x00", 2));
}

}  // namespace
