// Names found in another letter case while other processes (other nodes)
// create and remove files in the same directory: what a directory listing
// read earlier says must never hide what the disk says now.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesLookupTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qp-lookup-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // What another process does to the directory, behind the files' back.
  void Elsewhere(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  void RemovedElsewhere(const std::string& name) { fs::remove(dir_ + "/" + name); }
  int ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const DoorError& e) {
      return e.code();
    }
    return 0;
  }

  std::string dir_;
};

TEST_F(FilesLookupTest, WhatOthersDoAfterTheDirectoryWasReadIsSeen) {
  Elsewhere("QPPROF.JNL", "upper");
  RealFiles files(dir_);
  // Looking for missing names reads the directory.
  EXPECT_FALSE(files.Exists("maint.qp"));
  EXPECT_EQ(files.ReadAll("qpprof.jnl"), "upper");

  // Created under the exact name by another node: found at once.
  Elsewhere("maint.qp", "made elsewhere");
  EXPECT_TRUE(files.Exists("maint.qp"));
  EXPECT_EQ(files.ReadAll("maint.qp"), "made elsewhere");

  // The spelling the listing knew is gone and another has come.
  RemovedElsewhere("QPPROF.JNL");
  Elsewhere("Qpprof.Jnl", "mixed");
  EXPECT_EQ(files.ReadAll("qpprof.jnl"), "mixed");
  EXPECT_TRUE(files.Exists("QPPROF.JNL"));

  // Gone in every spelling: not found, with the classic code.
  RemovedElsewhere("Qpprof.Jnl");
  EXPECT_FALSE(files.Exists("qpprof.jnl"));
  EXPECT_EQ(files.IdentityOf("qpprof.jnl"), std::nullopt);
  EXPECT_EQ(ErrorOf([&] { files.Open("qpprof.jnl", OpenMode::kRead); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Remove("qpprof.jnl", true); }), 0);
}

// Each change this process makes is known afterwards under any spelling,
// although the directory was read before it.
TEST_F(FilesLookupTest, OwnChangesAreFoundInAnyCase) {
  RealFiles files(dir_);
  EXPECT_FALSE(files.Exists("nothing.qp"));

  files.WriteAll("made.qp", "m");
  EXPECT_EQ(files.ReadAll("MADE.QP"), "m");
  files.Rename("MADE.QP", "moved.qp");
  EXPECT_FALSE(files.Exists("Made.qp"));
  EXPECT_EQ(files.ReadAll("MOVED.QP"), "m");
  ASSERT_TRUE(files.Link("moved.qp", "second.qp"));
  EXPECT_EQ(files.IdentityOf("SECOND.QP"), files.IdentityOf("moved.qp"));
  files.Remove("Moved.Qp", false);
  EXPECT_FALSE(files.Exists("MOVED.QP"));
  EXPECT_EQ(ErrorOf([&] { files.Remove("moved.qp", false); }), kFileNotFound);
  EXPECT_EQ(files.ReadAll("second.qp"), "m");
  EXPECT_FALSE(fs::exists(dir_ + "/MADE.QP"));
}

// A rename or link onto a name that exists in another spelling replaces or
// meets that entry rather than adding a second one; where the exact name
// has come since the directory was read, it is that one.
TEST_F(FilesLookupTest, RenameReplacesTheEntryThereInAnySpelling) {
  Elsewhere("QPPROF.QP", "old");
  RealFiles files(dir_);
  files.WriteAll("qpprof.new", "new");
  files.Rename("qpprof.new", "qpprof.qp");
  EXPECT_EQ(files.ReadAll("qpprof.qp"), "new");
  EXPECT_FALSE(fs::exists(dir_ + "/qpprof.qp"));
  EXPECT_FALSE(fs::exists(dir_ + "/qpprof.new"));
  files.WriteAll("qpprof.new", "other");
  EXPECT_FALSE(files.Link("qpprof.new", "QpProf.Qp"));

  Elsewhere("qpprof.qp", "exact");
  files.Rename("qpprof.new", "qpprof.qp");
  EXPECT_EQ(files.ReadAll("qpprof.qp"), "other");
  std::ifstream upper(dir_ + "/QPPROF.QP");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(upper), {}), "new");
}

// A file that cannot be looked at is an error: taken for "no such file" it
// would make two names of one file look like two files.
TEST_F(FilesLookupTest, IdentityOfAnUnreadableEntryIsAnError) {
  ASSERT_EQ(::symlink("loop.qp", (dir_ + "/loop.qp").c_str()), 0);
  RealFiles files(dir_);
  EXPECT_EQ(ErrorOf([&] { files.IdentityOf("loop.qp"); }), kPathFileAccess);
  EXPECT_TRUE(files.Exists("loop.qp"));
  EXPECT_EQ(files.IdentityOf("no\\such\\dir.qp"), std::nullopt);
}

}  // namespace
}  // namespace platform
