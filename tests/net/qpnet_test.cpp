// qpnet export and import between boards of one test network: what a
// listing carries, what a store holds, and every listing that must be
// refused without changing anything.
#include <gtest/gtest.h>

#include <filesystem>

#include "shared/net/store.h"
#include "tests/net/board_fixture.h"
#include "tests/support/faults.h"
#include "tools/qpcheck/check.h"
#include "tools/qpnet/crypto.h"
#include "tools/qpnet/listing.h"

namespace qptest {
namespace {

// Two leaves of one hub-less network: A exports, B imports.
struct Pair : ::testing::Test {
  NetBoard a, b;
  // Trust is set up both ways, though the imports in these tests all go into B.
  void SetUp() override {
    a.Init("21:1/101", "Dark Star", {"21:1/102"});
    b.Init("21:1/102", "Blue Moon", {"21:1/101"});
    a.Trust(b);
    b.Trust(a);
  }
  // A's export, as B's inbound would hold it.
  std::string Export() {
    // The check on the queue is an EXPECT because an ASSERT can't be used in a function that
    // returns a value. With nothing queued the test is marked failed and the empty path goes back,
    // so back() is not called on an empty list.
    const auto r = qpnet::Export(*a.ctx);
    const auto queued = a.Queued("21:1/102");
    EXPECT_FALSE(queued.empty());
    return queued.empty() ? "" : queued.back();
  }
  // Returns the absolute path, the form Import is given throughout. The root of RealFiles is "/"
  // so that such a path can be used unchanged.
  std::string Copy(const std::string& path, std::string_view bytes, std::string name) {
    const std::string to = b.h.dir() + "/" + name;
    platform::RealFiles root("/");
    root.WriteAll(to, bytes);
    (void)path;
    return to;
  }
  std::string Bytes(const std::string& path) {
    platform::RealFiles root("/");
    return root.ReadAll(path);
  }
  // Looks at the newest line alone, so a message left by an earlier import can't satisfy a check.
  // An empty log gives false.
  bool LastLogHas(NetBoard& board, std::string_view text) {
    return !board.log.empty() && board.log.back().find(text) != std::string::npos;
  }
};

// Six members are added and two arrive. The others each miss one condition: not listed,
// questionnaire not active, blank answers, or deleted. Mia shows that blank preferences do not
// keep a member back.
TEST_F(Pair, OnlyListedMembersLeaveTheBoardAndArriveInTheDateBookLayouts) {
  // Each string holds three questions of three letters, the answers first and then the
  // preferences: "B  C  AB " is B, then C, then A or B.
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true, kNewMemberStatus + 3,
        {"Likes long walks", "", "and jazz"});
  a.Add("Not Listed", "A  A  A  ", "A  A  A  ", false);
  // This status lacks kQuestionnaireActive, which Leo's has when he arrives.
  a.Add("Hidden Member", "A  A  A  ", "A  A  A  ", true, kAllowedToEnter);
  a.Add("Blank Answers", "         ", "A  A  A  ", true);
  a.Add("Mia Wong", "C  A  D  ", "         ", true);
  const int gone = a.Add("Gone Member", "A  A  A  ", "A  A  A  ", true);
  a.Delete(gone);

  ASSERT_TRUE(b.Import(Export()));
  std::string why;
  const auto store = LoadStore(b.h.files(), *ParseAddress("21:1/101"), &why);
  ASSERT_TRUE(store) << why;
  EXPECT_EQ(store->header.name, "Dark Star");
  EXPECT_EQ(store->header.members, 2);
  ASSERT_EQ(store->size(), 2u);
  EXPECT_EQ(store->User(0).TrimmedName(), "Leo Martin");
  // The 3 is the number of days since Leo was last on. It stays in the status and also gives the
  // absolute day checked below, today's day number less 3.
  EXPECT_EQ(store->User(0).user_status, kAllowedToEnter | kQuestionnaireActive | 3);
  EXPECT_EQ(store->User(1).TrimmedName(), "Mia Wong");
  // A member takes 18 bytes, nine of answers and nine of preferences, so Leo's start at 0 and
  // Mia's at 18.
  EXPECT_EQ(store->answers.substr(0, 18), "B  C  AB AB C  A  ");
  EXPECT_EQ(store->answers.substr(18, 18), "C  A  D           ");
  EXPECT_EQ(store->Extra(0).member_id.substr(0, 3), "id1");
  EXPECT_EQ(store->Extra(0).last_on_day, static_cast<uint32_t>(a.now / 86400 - 3));
  // The profile in qpprof.qp records, as the door's profile reader walks it.
  const std::string profiles = b.h.ReadFile(store->folder + "/qpprof.qp");
  // Leo's three lines make three records, the blank one included; Mia has no profile and adds
  // none.
  ASSERT_EQ(profiles.size(), 3u * kProfileRecordLength);
  const ProfileRecord first = ProfileRecord::Decode(profiles.substr(0, kProfileRecordLength));
  EXPECT_EQ(first.line_kind, 'B');
  // The count includes the record it stands in, so the first of three lines says 3.
  EXPECT_EQ(first.lines_left, 3);
  EXPECT_EQ(first.line_text.substr(0, 16), "Likes long walks");
  // Records are numbered from 1, which leaves 0 to mean no profile.
  EXPECT_EQ(store->User(0).profile_start, 1);
  EXPECT_EQ(store->User(1).profile_start, 0);
  EXPECT_TRUE(LastLogHas(b, "accepted listing"));
  EXPECT_TRUE(LastLogHas(b, ", 2 members"));
}

TEST_F(Pair, ANewListingReplacesTheStoreAndAMemberWhoTurnsListingOffIsGone) {
  const int leo = a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  a.Add("Mia Wong", "C  A  D  ", "         ", true);
  ASSERT_TRUE(b.Import(Export()));
  a.SetListed(leo, false);
  a.now += 86400;
  ASSERT_TRUE(b.Import(Export()));
  const auto store = LoadStore(b.h.files(), *ParseAddress("21:1/101"), nullptr);
  ASSERT_TRUE(store);
  ASSERT_EQ(store->size(), 1u);
  EXPECT_TRUE(LastLogHas(b, ", 1 member")) << b.log.back();
  EXPECT_EQ(store->User(0).TrimmedName(), "Mia Wong");
  // Only the current generation stays (a door reading the one replaced
  // finds the new pointer and reads again).
  EXPECT_EQ(b.ListGenerations(), 1u);
  // A further listing with no change in the members must also leave a single generation behind.
  a.now += 86400;
  ASSERT_TRUE(b.Import(Export()));
  EXPECT_EQ(b.ListGenerations(), 1u);
}

// A listing A signed with its own key but with one field changed to
// something no board of the network would send.
std::string SignedWith(const Listing& l, NetBoard& board) {
  // The body is encoded anew after the change and signed with the given board's own key. A listing
  // altered this way passes the signature check when that board is its origin, and so reaches the
  // check meant for the altered field.
  const std::string body = EncodeListingBody(l);
  // The key file is hex text: its first 128 digits are the 64 bytes used for signing.
  const auto secret = FromHex(board.h.ReadFile(kNetSecretKeyName).substr(0, 128));
  return body + Sign(body, *secret);
}

TEST_F(Pair, BadListingsAreRefusedWithTheirReasonAndChangeNothing) {
  // Without this the second export, 100 seconds after the first, would be a delta, and the cases
  // below need a full listing to decode and alter.
  a.EveryListingFull();
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  const std::string first = Export();
  ASSERT_TRUE(b.Import(first));
  const std::string first_bytes = Bytes(first);  // its queued copy goes with the next export
  a.now += 100;
  // This one is kept back from B until the end, so it stays newer than what B's store holds.
  const std::string good = Bytes(Export());
  std::string why;
  const Listing decoded = *DecodeListing(good, &why);

  NetBoard stranger;  // a board nobody trusts, and one of another questionnaire
  stranger.Init("21:1/199", "Stranger", {"21:1/102"});
  stranger.Add("Eve Forger", "A  A  A  ", "A  A  A  ", true);
  qpnet::Export(*stranger.ctx);
  const std::string unknown = Bytes(stranger.Queued("21:1/102").back());

  std::string forged = good;
  forged[forged.find("Leo Martin")] = 'T';  // "Teo Martin", same length, signature no longer fits
  Listing wrong_key = decoded;
  // The content still names A as its origin, so B checks it with A's key, which doesn't fit the
  // stranger's signature.
  std::string by_stranger = SignedWith(wrong_key, stranger);
  Listing bad_name = decoded;
  bad_name.members[0].name = "Leo\x07Martin";
  // The altered listings get sequences above the good one's. They can't be refused as repeated,
  // and if B recorded the sequence of a refused one, the good listing at the end would be turned
  // away as older.
  bad_name.sequence += 5;
  Listing bad_answer = decoded;
  // An answer may hold a space or a capital letter, so the small letter is out of range.
  bad_answer.members[0].answers[0] = 'a';
  bad_answer.sequence += 6;
  Listing other_quest = decoded;
  other_quest.digest[0] ^= 1;
  other_quest.sequence += 7;
  Listing other_net = decoded;
  other_net.network = "Other Net";
  other_net.sequence += 8;
  Listing older = decoded;
  // The signature is A's own and fits, which leaves the sequence as the one reason to refuse it.
  older.sequence -= 1000;
  Listing too_many_lines = decoded;
  too_many_lines.members[0].profile.assign(6, "x");
  too_many_lines.sequence += 9;

  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"forged", forged, "bad signature"},
      {"signed by another key", by_stranger, "bad signature"},
      {"unknown origin", unknown, "unknown origin 21:1/199"},
      {"replayed", first_bytes, "older or repeated"},
      {"older sequence", SignedWith(older, a), "older or repeated"},
      {"another questionnaire", SignedWith(other_quest, a), "another questionnaire"},
      {"another network", SignedWith(other_net, a), "another network"},
      {"name out of range", SignedWith(bad_name, a), "name out of range"},
      {"answers out of range", SignedWith(bad_answer, a), "answers out of range"},
      {"too many profile lines", SignedWith(too_many_lines, a), "more profile lines"},
      {"truncated by one byte", good.substr(0, good.size() - 1), "truncated"},
      {"truncated in the header", good.substr(0, 70), "truncated"},
      {"truncated to nothing", "", "not a Qupido listing"},
      {"with bytes after it", good + "extra", "oversized"},
      {"not a listing", "hello, world", "not a Qupido listing"},
  };
  const auto before = b.StoreFiles();
  // Without a store to begin with, the comparison in the loop could pass on two empty lists.
  ASSERT_FALSE(before.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(b.Import(Copy("", c.bytes, "bad.qpl")));
    EXPECT_TRUE(LastLogHas(b, "refused")) << (b.log.empty() ? "" : b.log.back());
    EXPECT_TRUE(LastLogHas(b, c.reason)) << (b.log.empty() ? "" : b.log.back());
    EXPECT_EQ(b.StoreFiles(), before);
  }
  // The log file has the same lines, for qpnet status.
  EXPECT_NE(qpnet::Status(*b.ctx).find("refused: not a Qupido listing"), std::string::npos);
  // And the good one still goes in afterwards.
  EXPECT_TRUE(b.Import(Copy("", good, "good.qpl")));
}

TEST_F(Pair, ABoardOfAnotherQuestionnaireOrOtherWidthsIsRefused) {
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  ASSERT_TRUE(b.Import(Export()));
  const auto before = b.StoreFiles();
  Configuration wider = NetBoardConfig();
  // The questionnaire text stays the same in this case; a different width is enough for the
  // listing to be refused.
  wider.max_preferences = 4;
  struct Other {
    const char* what;
    Configuration config;
    std::string questionnaire;
  } others[] = {
      {"another questionnaire", NetBoardConfig(),
       SmallQuestionnaire() + "? Do you dance\r\n1\r\nYes\r\nNo\r\n"},
      {"other widths", wider, SmallQuestionnaire()},
  };
  int node = 150;
  for (const Other& o : others) {
    SCOPED_TRACE(o.what);
    NetBoard other(o.config, o.questionnaire);
    // The boards become 21:1/150 and 21:1/151, so each is a new origin to B and neither meets a
    // stored sequence.
    const std::string address = "21:1/" + std::to_string(node++);
    other.Init(address, "Other Board", {"21:1/102"});
    // B must know the key, or the refusal would be for an unknown origin before the questionnaire
    // is compared.
    b.Trust(other);
    qpnet::Export(*other.ctx);
    EXPECT_FALSE(b.Import(other.Queued("21:1/102").back()));
    EXPECT_TRUE(LastLogHas(b, "listing of " + address + " is of another questionnaire"))
        << b.log.back();
    EXPECT_EQ(b.StoreFiles(), before);
  }
}

TEST_F(Pair, ADamagedStoreStillRefusesAReplayAndIsHealedByTheNextListing) {
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  const std::string first = Export();
  ASSERT_TRUE(b.Import(first));
  const auto store = LoadStore(b.h.files(), *ParseAddress("21:1/101"), nullptr);
  // With its header gone the store can't be loaded, yet the replay below is still refused as
  // repeated: the last sequence is not read from this header alone.
  b.h.files().Remove(store->folder + "/store.hdr", false);
  ASSERT_FALSE(LoadStore(b.h.files(), *ParseAddress("21:1/101"), nullptr));
  EXPECT_FALSE(b.Import(first));
  EXPECT_TRUE(LastLogHas(b, "older or repeated"));
  // A delta needs the store it builds on; the full listing of the week heals it.
  a.now += 60;
  EXPECT_FALSE(b.Import(Export()));
  EXPECT_TRUE(LastLogHas(b, "its base cannot be read")) << b.log.back();
  // Now a week and 60 seconds have passed since the first, full listing, so this export is full
  // again and needs no base.
  a.now += 7 * 86400;
  EXPECT_TRUE(b.Import(Export()));
  EXPECT_TRUE(LoadStore(b.h.files(), *ParseAddress("21:1/101"), nullptr));
}

TEST_F(Pair, StatusShowsEachKnownBoard) {
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  // Before the first listing B can show just the address; the name Dark Star comes with the
  // listing.
  EXPECT_NE(qpnet::Status(*b.ctx).find("  21:1/101: no listing yet\n"), std::string::npos)
      << qpnet::Status(*b.ctx);
  ASSERT_TRUE(b.Import(Export()));
  const std::string status = qpnet::Status(*b.ctx);
  EXPECT_NE(status.find("Network Test Net: this board is 21:1/102 Blue Moon\n"), std::string::npos)
      << status;
  EXPECT_NE(status.find("  21:1/101 Dark Star: listing 1800000000 of "), std::string::npos)
      << status;
  EXPECT_NE(status.find(", 1 member\n"), std::string::npos) << status;
  EXPECT_NE(status.find("Nothing refused."), std::string::npos) << status;
}

TEST_F(Pair, AnOversizedFileIsRefusedBeforeItIsRead) {
  const std::string path = b.h.dir() + "/huge.qpl";
  // The file begins as a listing does, so its size and not its first bytes must be what refuses
  // it.
  b.h.WriteFile("huge.qpl", "QPNL");
  std::filesystem::resize_file(path, kMaxListingBytes + 1);  // sparse: nothing is read
  EXPECT_FALSE(b.Import(path));
  EXPECT_TRUE(LastLogHas(b, "refused: oversized"));
  EXPECT_TRUE(b.StoreFiles().empty());
}

}  // namespace
}  // namespace qptest

namespace qptest {
namespace {

TEST_F(Pair, QpcheckChecksTheStoresToo) {
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true, kNewMemberStatus, {"Line one", "Line two"});
  // The byte C1 is the letter A with 128 added, the mark of a MUST MATCH preference. The clean
  // result below shows that qpcheck accepts it.
  a.Add("Mia Wong", "C  A  D  ", "\xC1  A  D  ", true);
  ASSERT_TRUE(b.Import(Export()));
  qpcheck::Result r = qpcheck::CheckInstallation(b.h.files());
  EXPECT_TRUE(r.clean()) << (r.faults.empty() ? r.unreadable : r.faults[0]);
  // B has no members of its own; the two counted are A's, held in the store.
  EXPECT_EQ(Summary(r), "qpcheck: clean, 0 members and 2 remote members in 1 board's store");

  const auto store = LoadStore(b.h.files(), *ParseAddress("21:1/101"), nullptr);
  const std::string answers = store->folder + "/qpanswer.qp";
  std::string bytes = b.h.ReadFile(answers);
  // Offset 20 is 18 + 2: past Leo's 18 bytes and two into Mia's, hence record 2, byte 3 in the
  // fault, which counts from 1.
  bytes[20] = 'a';
  b.h.WriteFile(answers, bytes);
  const std::string users = store->folder + "/qpusers.qp";
  std::string u = b.h.ReadFile(users);
  u[32] = 2;  // Leo's profile_start at his second line
  b.h.WriteFile(users, u);
  r = qpcheck::CheckInstallation(b.h.files());
  // Two changed bytes make four faults. The bad answer is one and the bad profile_start another;
  // since Leo no longer points at record 1, both of his profile records are also reported as
  // belonging to nobody.
  ASSERT_EQ(r.faults.size(), 4u) << Summary(r);
  EXPECT_NE(Summary(r).find(" faults in "), std::string::npos);
  EXPECT_NE(Summary(r).find(", with 2 remote members in 1 board's store"), std::string::npos)
      << Summary(r);
  const std::string folder = store->folder + "/";
  EXPECT_EQ(r.faults[0],
            folder + "qpusers.qp record 1: profile_start 2 is not the start of a profile");
  EXPECT_EQ(r.faults[1], folder + "qpanswer.qp record 2: byte 3 is neither a space nor A-Z");
  EXPECT_EQ(r.faults[2], folder + "qpprof.qp record 1: belongs to no member");
  EXPECT_EQ(r.faults[3], folder + "qpprof.qp record 2: belongs to no member");
}

}  // namespace
}  // namespace qptest
