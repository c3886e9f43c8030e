// How listings wait in the links' outboxes: one stored file however many
// links, a newer listing of a board in place of every older one still
// queued, names that cannot collide, and other files left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/net/board_fixture.h"

namespace qptest {
namespace {

std::string ReadPath(const std::string& path) {
  platform::RealFiles root("/");
  return root.ReadAll(path);
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  if (!std::filesystem::exists(folder)) return 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file();
  return n;
}

// A hub of three leaves; A's listings reach it.
struct HubOfThree : ::testing::Test {
  NetBoard a, hub, c, d;
  void SetUp() override {
    a.Init("21:1/101", "Dark Star", {"21:1/100", "21:1/102"});
    hub.Init("21:1/100", "The Hub", {"21:1/101", "21:1/103", "21:1/104"});
    c.Init("21:1/103", "Blue Moon", {"21:1/100"});
    d.Init("21:1/104", "Red Sun", {"21:1/100"});
    hub.Trust(a);
    a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  }
  // A's next listing as the hub's inbound holds it, under a name binkd
  // gives a second file of one name.
  std::string NextListing(const std::string& inbound_name) {
    a.now += 3600;
    qpnet::Export(*a.ctx);
    const std::string to = hub.h.dir() + "/" + inbound_name;
    platform::RealFiles root("/");
    root.WriteAll(to, ReadPath(a.Queued("21:1/100").back()));
    return to;
  }
};

TEST_F(HubOfThree, AListingPassedOnIsStoredOnceUnderItsOwnName) {
  ASSERT_TRUE(hub.Import(NextListing("qpn-21.1.101.qpl.1"), ParseAddress("21:1/101")));
  const auto to_c = hub.Queued("21:1/103"), to_d = hub.Queued("21:1/104");
  ASSERT_EQ(to_c.size(), 1u);
  ASSERT_EQ(to_d.size(), 1u);
  const std::string name = "qpn-21.1.101-" + std::to_string(a.now) + ".qpl";
  EXPECT_EQ(std::filesystem::path(to_c[0]).filename(), name);
  EXPECT_EQ(std::filesystem::path(to_d[0]).filename(), name);
  // Both queues name one file on the disk, which is also the hub's kept
  // copy for a board that joins later: three names, one file.
  const struct stat sc = StatOf(to_c[0]), sd = StatOf(to_d[0]);
  EXPECT_EQ(sc.st_ino, sd.st_ino);
  EXPECT_EQ(sc.st_nlink, 3u);
  EXPECT_EQ(FilesIn(hub.h.dir() + "/qpnet/out"), 0u) << "nothing but the links' folders";
  EXPECT_TRUE(hub.Queued("21:1/101").empty());
  EXPECT_NE(
      hub.h.ReadFile(kNetLogName).find("passed on to 2 links as " + name + ": 21:1/103 21:1/104"),
      std::string::npos);
  // binkd sends it to C and removes C's copy: D's is still whole.
  std::filesystem::remove(to_c[0]);
  EXPECT_EQ(ReadPath(to_d[0]), ReadPath(a.Queued("21:1/100").back()));
}

TEST_F(HubOfThree, TenListingsOfABoardLeaveOneQueuedForEachLink) {
  // Another file in D's outbox stays where it is.
  std::filesystem::create_directories(hub.Outbox("21:1/104"));
  platform::RealFiles root("/");
  root.WriteAll(hub.Outbox("21:1/104") + "/netmail.pkt", "a packet\n");
  // A full listing and eight deltas on it: every one waits, since each
  // builds on the one before.
  for (int i = 0; i < 9; ++i)
    ASSERT_TRUE(hub.Import(NextListing("listing.qpl"), ParseAddress("21:1/101")));
  EXPECT_EQ(hub.Queued("21:1/103").size(), 9u);
  // binkd sends C the first five of them.
  for (int i = 0; i < 5; ++i) std::filesystem::remove(hub.Queued("21:1/103").front());
  // A week later the tenth is a full listing again, in place of them all.
  a.now += 7 * 86400;
  ASSERT_TRUE(hub.Import(NextListing("listing.qpl"), ParseAddress("21:1/101")));
  const std::string latest = "qpn-21.1.101-" + std::to_string(a.now) + ".qpl";
  for (const char* link : {"21:1/103", "21:1/104"}) {
    SCOPED_TRACE(link);
    std::vector<std::string> ours;
    for (const std::string& q : hub.Queued(link))
      if (q.find("/qpn-") != std::string::npos) ours.push_back(q);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(std::filesystem::path(ours[0]).filename(), latest);
  }
  EXPECT_EQ(FilesIn(hub.Outbox("21:1/103")), 1u);
  EXPECT_EQ(FilesIn(hub.Outbox("21:1/104")), 2u);
  EXPECT_EQ(root.ReadAll(hub.Outbox("21:1/104") + "/netmail.pkt"), "a packet\n");
  // The hub keeps the latest only, for a board that joins later.
  EXPECT_EQ(FilesIn(hub.h.dir() + "/qpnet/keep/21.1.101"), 1u);
  // And at the origin: ten exports, one listing waiting for each of its
  // links; with every export full, the same.
  a.EveryListingFull();
  for (int i = 0; i < 10; ++i) NextListing("listing.qpl");
  for (const char* link : {"21:1/100", "21:1/102"}) EXPECT_EQ(a.Queued(link).size(), 1u) << link;
  EXPECT_EQ(FilesIn(a.h.dir() + "/qpnet/keep/21.1.101"), 1u);
}

TEST_F(HubOfThree, ALinkWhoseOutboxCannotTakeItIsLoggedAndTheOthersGetIt) {
  // Something that is not a folder where C's outbox should be.
  platform::RealFiles root("/");
  std::filesystem::remove(hub.Outbox("21:1/103"));
  root.WriteAll(hub.Outbox("21:1/103"), "not a folder\n");
  ASSERT_TRUE(hub.Import(NextListing("listing.qpl"), ParseAddress("21:1/101")));
  EXPECT_EQ(hub.Queued("21:1/104").size(), 1u);
  EXPECT_NE(hub.h.ReadFile(kNetLogName).find("could not pass it on to 21:1/103"),
            std::string::npos);
  EXPECT_NE(hub.h.ReadFile(kNetLogName).find("passed on to 21:1/104 as qpn-21.1.101-"),
            std::string::npos);
  // binkd's outbound is none of qpnet's business: no .flo, no busy flag.
  for (const auto& e : std::filesystem::recursive_directory_iterator(hub.h.dir())) {
    const std::string ext = e.path().extension();
    EXPECT_TRUE(ext != ".flo" && ext != ".bsy") << e.path();
  }
}

}  // namespace
}  // namespace qptest
