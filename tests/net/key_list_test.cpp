// The coordinator's key list: a board that keeps only the coordinator's
// key by hand takes every other board's key from it, and a board taken
// off the list is refused again.
#include <gtest/gtest.h>

#include "shared/net/store.h"
#include "tests/net/board_fixture.h"
#include "tools/qpnet/crypto.h"
#include "tools/qpnet/listing.h"

namespace qptest {
namespace {

std::string ReadPath(const std::string& path) {
  platform::RealFiles root("/");
  return root.ReadAll(path);
}

struct KeyLists : ::testing::Test {
  NetBoard a, hub, c;
  void SetUp() override {
    a.Init("21:1/101", "Dark Star", {"21:1/100"});
    hub.Init("21:1/100", "The Hub", {"21:1/101", "21:1/103"});
    c.Init("21:1/103", "Blue Moon", {"21:1/100"});
    hub.Trust(a);
    hub.Trust(c);
    a.Trust(hub);
    c.Trust(hub);  // C knows the hub, the coordinator, and nobody else by hand
    a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
    a.EveryListingFull();
  }
  std::string Publish() {
    hub.now += 60;
    EXPECT_EQ(qpnet::PublishKeys(*hub.ctx), static_cast<int>(ParseKeys(hub.KeysText()).size()) + 1);
    return hub.LatestQueued("21:1/103", "qpk-");
  }
  // A's next listing through the hub to C.
  bool ListingReachesC() {
    a.now += 3600;
    qpnet::Export(*a.ctx);
    EXPECT_TRUE(hub.Import(a.Queued("21:1/100").back(), ParseAddress("21:1/101")));
    return c.Import(hub.LatestQueued("21:1/103", "qpn-"));
  }
};

TEST_F(KeyLists, ABoardKnownOnlyThroughTheListIsAcceptedAndOneTakenOffIsRefused) {
  EXPECT_FALSE(ListingReachesC());
  EXPECT_NE(c.log.back().find("unknown origin 21:1/101"), std::string::npos) << c.log.back();

  const std::string list = Publish();
  EXPECT_NE(list.find("/qpk-21.1.100-"), std::string::npos) << list;
  ASSERT_TRUE(c.Import(list)) << c.log.back();
  EXPECT_NE(c.log.back().find("accepted key list"), std::string::npos);
  EXPECT_NE(c.log.back().find("3 boards"), std::string::npos) << c.log.back();
  EXPECT_TRUE(ListingReachesC()) << c.log.back();
  EXPECT_EQ(LoadStore(c.h.files(), *ParseAddress("21:1/101"), nullptr)->header.members, 1);
  EXPECT_EQ(KnownBoards(c.h.files()).size(), 3u);
  EXPECT_NE(qpnet::Status(*c.ctx).find("21:1/101 Dark Star: listing"), std::string::npos);
  EXPECT_FALSE(c.Import(list)) << "a key list is not taken twice";

  // The coordinator takes A off the list: C refuses A's listings from then
  // on, however they come, and the door no longer counts A's store.
  hub.h.WriteFile(kNetKeysName, c.PublicLine());
  ASSERT_TRUE(c.Import(Publish())) << c.log.back();
  a.now += 3600;
  qpnet::Export(*a.ctx);
  EXPECT_FALSE(c.Import(a.Queued("21:1/100").back()));
  EXPECT_NE(c.log.back().find("unknown origin 21:1/101"), std::string::npos) << c.log.back();
  for (const BoardKey& k : KnownBoards(c.h.files())) EXPECT_NE(k.address.Text(), "21:1/101");
}

TEST_F(KeyLists, OnlyTheCoordinatorsOwnSignedListIsTaken) {
  const std::string good = ReadPath(Publish());
  std::string why;
  KeyList decoded = *DecodeKeyList(good, &why);
  auto signed_by = [](const KeyList& k, NetBoard& board) {
    const std::string body = EncodeKeyListBody(k);
    return body + Sign(body, *FromHex(board.h.ReadFile(kNetSecretKeyName).substr(0, 128)));
  };
  KeyList by_a = decoded;  // A would vouch for a key of its choosing
  by_a.sequence += 1;
  KeyList not_coordinator = decoded;
  not_coordinator.coordinator = *ParseAddress("21:1/101");
  KeyList other_net = decoded;
  other_net.network = "Other Net";
  other_net.sequence += 2;
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"signed by another board", signed_by(by_a, a), "bad signature"},
      {"of a board that is not the coordinator", signed_by(not_coordinator, a),
       "not this network's coordinator"},
      {"of another network", signed_by(other_net, hub), "of another network"},
      {"a flipped byte", flipped, "bad signature"},
      {"truncated", good.substr(0, good.size() - 10), "truncated"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.h.WriteFile("bad.qpl", k.bytes);
    EXPECT_FALSE(c.Import(c.h.dir() + "/bad.qpl"));
    EXPECT_NE(c.log.back().find(k.reason), std::string::npos) << c.log.back();
    EXPECT_FALSE(c.h.FileExists(kNetKeyListName));
  }
}

}  // namespace
}  // namespace qptest
