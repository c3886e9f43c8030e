// The network in the door: the N command and its menu line, and the other
// boards' members in S and M, ranked in one list with the local ones.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/commands/commands.h"
#include "door/program/logon.h"
#include "shared/net/listed.h"
#include "tests/matching/match_fixture.h"
#include "tests/net/board_fixture.h"
#include "tests/program/member_fixture.h"

namespace qptest {
namespace {

// Makes the harness's installation board 21:1/102 of the test network and
// gives it the store of board A (21:1/101, "Dark Star").
void JoinAndImport(Harness& h, NetBoard& a) {
  // The joining board's clock is set a minute past A's. The context's lambda holds now by
  // reference, which works because both live until this call returns.
  int64_t now = a.now + 60;
  qpnet::Context c{h.files(), h.dir(), [&] { return now; }, {}};
  NetConfig cfg;
  cfg.network = "Test Net";
  cfg.address = *ParseAddress("21:1/102");
  cfg.name = "Blue Moon";
  cfg.links.push_back({*ParseAddress("21:1/101")});
  qpnet::Init(c, cfg);
  h.WriteFile(kNetKeysName, a.PublicLine());
  // The export happens here, so A's members must be added before this helper is called. A must
  // also have 21:1/102 among its links, because back() takes the newest file queued for that
  // address and needs at least one.
  qpnet::Export(*a.ctx);
  // A failed ASSERT returns from this helper alone; the calling test would carry on without A's
  // store.
  ASSERT_TRUE(qpnet::Import(c, a.Queued("21:1/102").back(), std::nullopt));
}

TEST(NetworkMatches, RemoteMembersAreRankedWithTheLocalOnesAndCarryTheirBoard) {
  NetBoard a;
  a.Init("21:1/101", "Dark Star", {"21:1/102"});
  // Against Ann's preferences "A  A  A  ": 100, then 66.67, then 33.33.
  a.Add("Leo Martin", "A  A  A  ", "A  B     ", true, kNewMemberStatus, {"Likes long walks"});
  // Rob would match fully both ways, so his false listing flag is what keeps him out of the list.
  a.Add("Rob Quiet", "A  A  A  ", "A  A  A  ", false);
  a.Add("Sam Third", "B  B  A  ", "         ", true);
  MatchBook book;
  // Added before Also Full but expected below it, so a list left in order of entry would fail.
  book.Add("Two Thirds", "A  A  C  ");
  book.Add("Also Full", "A  A  A  ", "A  A  A  ");
  JoinAndImport(book.h, a);

  // The empty line at the threshold prompt lets even the 33.33 match through. Then 2 opens the
  // second row, Leo, and Q leaves the list.
  const std::string out =
      book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "2"}, {kBrowse, "Q"}});
  const size_t one =
      out.find("    1. Also Full                      Match to you: 100    You to them: 100\r\n");
  // Leo's answers meet all three of Ann's preferences: 100. He states two of his own, A and B, and
  // Ann's answers are all A, so one of two is met: 50. His blank third is not counted.
  const size_t two =
      out.find("    2. Leo Martin@Dark Star           Match to you: 100    You to them: 50\r\n");
  const size_t three = out.find("    3. Two Thirds                     Match to you: 66.67\r\n");
  // One of Sam's three answers is the A that Ann wants: 33.33. His preferences are blank, so the
  // row has no second figure.
  const size_t four = out.find("    4. Sam Third@Dark Star            Match to you: 33.33\r\n");
  EXPECT_NE(one, std::string::npos) << out;
  EXPECT_NE(two, std::string::npos) << out;
  EXPECT_NE(three, std::string::npos) << out;
  EXPECT_NE(four, std::string::npos) << out;
  // npos is the largest size_t, so a missing fourth row would still pass this comparison; the
  // separate checks above catch that.
  EXPECT_TRUE(one < two && two < three && three < four) << out;
  EXPECT_EQ(out.find("Rob Quiet"), std::string::npos) << "he did not choose to be listed";
  // The detail view: his answers, his profile, and where to write to him.
  const std::string detail = out.substr(four);
  // The searched text starts at the last row of the list, so Leo's own row above it cannot satisfy
  // these checks.
  EXPECT_NE(detail.find("Likes long walks"), std::string::npos) << detail;
  EXPECT_NE(detail.find("On Dark Star, 21:1/101: write by netmail to Leo Martin at 21:1/101\r\n"),
            std::string::npos)
      << detail;
  // Q gave Ann her own record back, and nothing was written on the way.
  EXPECT_FALSE(book.s->entry.remote_in_buffer);
  // Leo's preferences differ from Ann's, so his record left in the buffer, or written over hers,
  // would show in these comparisons.
  EXPECT_EQ(book.s->entry.answer_record, "A  A  A  A  A  A  ");
  EXPECT_EQ(book.StoredRecord(1), "A  A  A  A  A  A  ");
  EXPECT_EQ(book.s->entry.current_record, 1);
}

TEST(NetworkMatches, WithoutQpnetCfgTheStoresAreNotRead) {
  NetBoard a;
  a.Init("21:1/101", "Dark Star", {"21:1/102"});
  a.Add("Leo Martin", "A  A  A  ", "A  B     ", true);
  MatchBook book;
  book.Add("Also Full", "A  A  A  ", "A  A  A  ");
  JoinAndImport(book.h, a);
  // Leo's store is already on the disk by now, so it is the missing configuration that keeps him
  // out.
  book.h.files().Remove(kNetConfigName, false);
  const std::string out = book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_EQ(out.find("Leo Martin"), std::string::npos) << out;
  // Shows that the list was really made, without which Leo's absence would prove nothing.
  EXPECT_NE(out.find("1. Also Full"), std::string::npos) << out;
}

TEST(NetworkMatches, AStoreThatCannotBeReadIsLeftOutWithoutEndingTheSession) {
  NetBoard a;
  a.Init("21:1/101", "Dark Star", {"21:1/102"});
  a.Add("Leo Martin", "A  A  A  ", "A  B     ", true);
  MatchBook book;
  book.Add("Also Full", "A  A  A  ", "A  A  A  ");
  JoinAndImport(book.h, a);
  const std::string pointer = book.h.dir() + "/qpnet/21.1.101/current";
  // The file has to go first, since create_directory does not replace it. A directory under the
  // same name still exists, so this differs from a store that was never imported.
  std::filesystem::remove(pointer);
  std::filesystem::create_directory(pointer);  // reads fail with an I/O error
  const std::string out = book.Run(StartScan, {"S", "D"}, {{kThreshold, ""}, {kBrowse, "Q"}});
  EXPECT_EQ(out.find("Leo Martin"), std::string::npos) << out;
  EXPECT_NE(out.find("1. Also Full"), std::string::npos) << out;
  EXPECT_FALSE(book.h.FileExists("errors.qp"));
}

// Mary at the main prompt of a board on the network.
struct NetworkLoop {
  Harness h;
  // Each pair: a prompt and the line typed at it.
  std::string Type(std::initializer_list<std::pair<const char*, const char*>> lines,
                   bool guest = false) {
    Configuration c = SmallConfig();
    // Mary, stored below, fills the one place, so Gus comes in as a guest.
    if (guest) c.max_users = 1;
    h.Install(c);
    PutMember(h, Member().Answers(kSomeAnswers));
    h.WriteFile(kNetConfigName, "network Test Net\naddress 21:1/102\nname Blue Moon\n");
    if (guest) {
      RemoteCaller(h, "GUS", "GUEST", 50);
      h.Answer("Would you like instructions", "N\r");
    } else {
      RemoteCaller(h, "MARY", "JONES", 50);
    }
    for (const auto& [prompt, line] : lines) h.Answer(prompt, std::string(line) + "\r");
    // Y after the Q answers the confirmation in advance, as in "N Y". Callers leave the quit out
    // of their lines, since it is added here.
    h.Answer("Qupido Command ", "Q Y\r");
    EXPECT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();
    // A scripted prompt that never appeared would leave its step pending, so each line must have
    // been used.
    EXPECT_EQ(h.pending_steps(), 0u);
    return h.CallerReceived();
  }
  ListedRecord Listed() {
    // Mary is the one stored member and hers is the first record, so the read starts at offset 0.
    // Use this after a run that has turned listing on, since the file does not exist before.
    return ListedRecord::Decode(h.ReadFile(kListedFileName).substr(0, kListedRecordLength));
  }
};

TEST(NetworkCommand, MenuLineAndPromptOnlyOnANetwork) {
  NetworkLoop run;
  const std::string out = run.Type({});
  // The three literals join into one string, so N has to stand directly between M and P.
  EXPECT_NE(out.find("   M - Make Matches and View Matching Questionnaires\r\n"
                     "   N - Network: show me on other BBSes\r\n"
                     "   P - Edit your Preferences (What you're LOOKING for)\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Qupido Command <?,C,E,I,M,N,P,Q,S,H>? "), std::string::npos) << out;
  EXPECT_FALSE(run.h.FileExists(kListedFileName))
      << "nothing written until a member turns listing on";
}

TEST(NetworkCommand, ListingIsOffUntilTheMemberTurnsItOnAndOffAgain) {
  NetworkLoop run;
  // Enter at the question counts as yes: off becomes on. The second command carries its own Y and
  // turns it off again.
  const std::string out = run.Type(
      {{"Qupido Command ", "N"}, {"Do you wish to change it", ""}, {"Qupido Command ", "N Y"}});
  // Asked first: told what leaves the board, and said yes.
  EXPECT_NE(out.find("You are currently not shown on the other BBSes of Test Net."),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find("When you are, your name, questionnaire, preferences, profile and the day you\r\n"
               "were last on go to every BBS of Test Net with the next listing, until you\r\n"
               "turn it off again.\r\n"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("You will be taken off the other BBSes with the next listing."),
            std::string::npos)
      << out;
  const ListedRecord after = run.Listed();
  // Turning listing off clears the flag but leaves the record in place, with name and member id.
  EXPECT_FALSE(after.listed);
  EXPECT_TRUE(after.user_name.starts_with("Mary Jones"));
  EXPECT_NE(after.member_id, std::string(kMemberIdLength, '\0'));
  // The flag ends as it began, so the log is what proves that it was on in between.
  EXPECT_NE(run.h.ReadFile("qpdoor.log").find("Network listing on"), std::string::npos);
  EXPECT_NE(run.h.ReadFile("qpdoor.log").find("Network listing off"), std::string::npos);
}

TEST(NetworkCommand, TheFlagCountsOnlyForTheMemberWhoseNameItCarries) {
  NetworkLoop run;
  run.Type({{"Qupido Command ", "N Y"}});
  const ListedRecord on = run.Listed();
  EXPECT_TRUE(on.ListsMember(UserRecord::Make("Mary Jones", 0).user_name));
  // The same record, flag still on, must not list another name, such as that of a later member in
  // the same place.
  EXPECT_FALSE(on.ListsMember(UserRecord::Make("Mark Newcomer", 0).user_name));
  EXPECT_NE(on.member_id, std::string(kMemberIdLength, '\0'));
}

TEST(NetworkCommand, AGuestCannotBeListed) {
  NetworkLoop run;
  // The Y would accept the change if the question were put to a guest, so the absent file shows
  // that he was turned away before anything was stored.
  const std::string out = run.Type({{"Qupido Command ", "N Y"}}, true);
  EXPECT_NE(out.find("Guests can't be shown on other BBSes."), std::string::npos) << out;
  EXPECT_FALSE(run.h.FileExists(kListedFileName));
}

}  // namespace
}  // namespace qptest
