#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qp-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Parent directories are made first because ofstream does not create them. An existing file is
  // emptied before the bytes go in.
  void Touch(const std::string& rel, const std::string& bytes = "") {
    fs::create_directories(fs::path(dir_ + "/" + rel).parent_path());
    std::ofstream(dir_ + "/" + rel, std::ios::binary) << bytes;
  }
  // Gives the code of the DoorError thrown by f, or 0 when f returns normally. An exception of
  // another type passes through and fails the test.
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

TEST(MapDosPathTest, DrivesSlashesAndRelativeNames) {
  // D is mapped while C and E are cleared, so settings of the machine running the test cannot
  // change the result. Unmapped C: becomes the root and E: becomes /mnt/e.
  setenv("QPDOOR_DRIVE_D", "/srv/bbs", 1);
  unsetenv("QPDOOR_DRIVE_C");
  unsetenv("QPDOOR_DRIVE_E");
  struct Case {
    const char* dos;
    const char* posix;
  };
  const Case cases[] = {
      {"C:\\BBS\\DORINFO1.DEF", "/BBS/DORINFO1.DEF"},
      {"c:\\", "/"},
      {"D:\\NODE1\\", "/srv/bbs/NODE1/"},
      {"d:callinfo.bbs", "/srv/bbs/callinfo.bbs"},
      {"E:\\PCB\\PCBOARD.SYS", "/mnt/e/PCB/PCBOARD.SYS"},
      {"\\HOME\\BBS\\", "/HOME/BBS/"},
      {"/var/bbs/x", "/var/bbs/x"},
      {"qpusers.qp", "/base/qpusers.qp"},
      {"SUB\\x.doc", "/base/SUB/x.doc"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapDosPath(c.dos, "/base"), c.posix) << c.dos;
  // With an empty base no slash is put in front, so the name stays relative.
  EXPECT_EQ(MapDosPath("qpusers.qp", ""), "qpusers.qp");
  unsetenv("QPDOOR_DRIVE_D");
}

TEST_F(FilesTest, ResolveFindsNamesIgnoringCase) {
  Touch("BBS/Node1/DORINFO1.DEF");
  // Drive X points at the temporary directory, so X:\BBS and the relative name bbs must lead to
  // the same folder.
  setenv("QPDOOR_DRIVE_X", dir_.c_str(), 1);
  RealFiles files(dir_);
  struct Case {
    const char* path;
    std::string resolved;
  };
  const Case cases[] = {
      {"X:\\BBS\\NODE1\\dorinfo1.def", dir_ + "/BBS/Node1/DORINFO1.DEF"},
      {"bbs/node1/DorInfo1.Def", dir_ + "/BBS/Node1/DORINFO1.DEF"},
      {"x:\\bbs\\node1\\", dir_ + "/BBS/Node1/"},
      // A new file keeps the name as given, in the directory found.
      {"x:\\bbs\\NODE1\\new.txt", dir_ + "/BBS/Node1/new.txt"},
      {"nowhere\\Sub\\f", dir_ + "/nowhere/Sub/f"},
  };
  for (const Case& c : cases) EXPECT_EQ(files.Resolve(c.path), c.resolved) << c.path;
  EXPECT_EQ(files.ReadAll("X:\\bbs\\NODE1\\DORINFO1.def"), "");
  unsetenv("QPDOOR_DRIVE_X");
}

// A mapping reads as the file does, whatever the spelling asked for, an
// empty file included; what cannot be mapped fails as the read would.
TEST_F(FilesTest, MapReadOnlyReadsAsTheFileDoes) {
  Touch("store/QPANSWER.QP", "abc");
  Touch("store/qpprof.qp");
  RealFiles files(dir_);
  struct Case {
    const char* path;
    std::string bytes;
  };
  const Case cases[] = {
      {"store/QPANSWER.QP", "abc"},
      {"store/qpanswer.qp", "abc"},
      {"store/qpprof.qp", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(files.MapReadOnly(c.path)->bytes(), c.bytes) << c.path;
  EXPECT_EQ(ErrorOf([&] { files.MapReadOnly("store/absent.qp"); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.MapReadOnly("store"); }), kPathFileAccess);
}

TEST_F(FilesTest, MissingFileAndMissingDirectoryHaveTheirCodes) {
  RealFiles files(dir_);
  EXPECT_EQ(ErrorOf([&] { files.Open("absent.qp", OpenMode::kRead); }), kFileNotFound);
  // A missing last name and a missing directory on the way are told apart, and creating a file
  // does not create its directory.
  EXPECT_EQ(ErrorOf([&] { files.Open("nodir\\absent.qp", OpenMode::kRead); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Open("nodir\\new.qp", OpenMode::kCreate); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Remove("absent.qp", false); }), kFileNotFound);
  // With true as second argument, removing a file that is not there is no error.
  EXPECT_EQ(ErrorOf([&] { files.Remove("absent.qp", true); }), 0);
  fs::create_directory(dir_ + "/adir");
  EXPECT_EQ(ErrorOf([&] { files.Open("adir", OpenMode::kRead); }), kPathFileAccess);
}

TEST_F(FilesTest, ErrorCarriesTheCallersLine) {
  RealFiles files(dir_);
  // The Open call must stay exactly two lines below this one, or the expected number no longer
  // matches.
  const int line = __LINE__ + 2;
  try {
    files.Open("absent.qp", OpenMode::kRead);
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.location(), line);
  }
}

// The classic line number alone is ambiguous: the error says which file it
// is in, from the tree's top folder on, whatever the build directory.
TEST_F(FilesTest, ErrorCarriesTheCallersFile) {
  RealFiles files(dir_);
  const int line = __LINE__ + 2;
  try {
    files.Open("absent.qp", OpenMode::kRead);
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(ProgramLocation(e), "tests/platform/files_test.cpp line " + std::to_string(line));
  }
}

TEST_F(FilesTest, RecordsRoundTripAndReadsStopAtTheEnd) {
  RealFiles files(dir_);
  auto f = files.Open("qpusers.qp", OpenMode::kReadWrite);
  const size_t len = 48;
  // Records are 48 bytes. Writing at 96 makes the file 144 bytes long, and bytes 48 to 95 are the
  // gap.
  f->WriteAt(2 * len, std::string(len, 'c'));  // record 3 first: the gap reads as zeros
  f->WriteAt(0, std::string(len, 'a'));
  EXPECT_EQ(f->Size(), 3 * len);
  EXPECT_EQ(f->ReadAt(len, len), std::string(len, '\0'));
  EXPECT_EQ(f->ReadAt(2 * len, len), std::string(len, 'c'));
  // Offset 136 leaves 8 of the 144 bytes, so the read comes back short. At 144 it is empty, not an
  // error.
  EXPECT_EQ(f->ReadAt(2 * len + 40, len), std::string(8, 'c'));
  EXPECT_EQ(f->ReadAt(3 * len, len), "");
  f->Truncate(len);
  EXPECT_EQ(f->Size(), len);

  // A second opening sees every change at once.
  auto g = files.Open("QPUSERS.QP", OpenMode::kRead);
  EXPECT_EQ(g->ReadAt(0, 2 * len), std::string(len, 'a'));
  EXPECT_EQ(f->Identity(), g->Identity());
  EXPECT_EQ(files.IdentityOf("qpusers.qp"), f->Identity());
  EXPECT_EQ(files.IdentityOf("other.qp"), std::nullopt);

  // A file put in its place under the same name is another file.
  files.WriteAll("qpusers.new", "new");
  files.Rename("qpusers.new", "qpusers.qp");
  EXPECT_NE(files.IdentityOf("qpusers.qp"), f->Identity());
  EXPECT_EQ(f->ReadAt(0, 1), "a");  // the open file is still the old one
}

TEST_F(FilesTest, OpenModes) {
  RealFiles files(dir_);
  files.WriteAll("log.txt", "one\r\n");
  files.AppendText("LOG.TXT", "two\r\n");
  EXPECT_EQ(files.ReadAll("log.txt"), "one\r\ntwo\r\n");
  EXPECT_FALSE(fs::exists(dir_ + "/LOG.TXT"));  // appended to the file there is

  files.Open("log.txt", OpenMode::kCreate);
  EXPECT_EQ(files.ReadAll("log.txt"), "");

  Touch("qpdoor.qp", "old");
  chmod((dir_ + "/qpdoor.qp").c_str(), 0644);
  // The file already exists with mode 0644, so this shows that the mode is tightened on an old
  // file too. The temporary File is closed at the end of the statement, before stat looks.
  files.Open("qpdoor.qp", OpenMode::kCreatePrivate)->WriteAt(0, "secret");
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/qpdoor.qp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(files.ReadAll("qpdoor.qp"), "secret");

  files.Rename("qpdoor.qp", "renamed.qp");
  EXPECT_FALSE(files.Exists("qpdoor.qp"));
  EXPECT_TRUE(files.Exists("RENAMED.QP"));
}

// With standard input, output and error closed (a door whose caller may be
// on standard I/O), a date-book file must not become one of them: a later
// write meant for the caller would land in the file.
TEST_F(FilesTest, FilesNeverTakeDescriptorsZeroToTwo) {
  Touch("qpusers.qp", "x");
  int saved[3];
  // The copies are numbered from 10 up, clear of the three about to be closed. A descriptor that
  // was not open gives -1 and is not restored later.
  for (int fd = 0; fd < 3; ++fd) saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  bool taken[3] = {};
  {
    // All three files stay open together in the vector, so each needs its own descriptor. The
    // block closes them before the saved descriptors return to 0 to 2.
    RealFiles files(dir_);
    std::vector<std::unique_ptr<File>> open;
    for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kAppend})
      open.push_back(files.Open("qpusers.qp", mode));
    for (int fd = 0; fd < 3; ++fd) taken[fd] = ::fcntl(fd, F_GETFD) != -1;
  }
  for (int fd = 0; fd < 3; ++fd) {
    if (saved[fd] >= 0) {
      ::dup2(saved[fd], fd);
      ::close(saved[fd]);
    }
  }
  // Checked only now, since a failure message needs standard output back in place.
  for (int fd = 0; fd < 3; ++fd) EXPECT_FALSE(taken[fd]) << "descriptor " << fd;
}

// Both openings are in one process, so the lock must belong to the opening. Classic POSIX record
// locks belong to the process and would let b in.
TEST_F(FilesTest, LockIsExclusiveBetweenTwoOpenings) {
  RealFiles files(dir_);
  auto a = files.Open("qpusers.qp", OpenMode::kReadWrite);
  auto b = files.Open("qpusers.qp", OpenMode::kReadWrite);
  a->Lock();
  EXPECT_FALSE(b->TryLock());
  a->Unlock();
  EXPECT_TRUE(b->TryLock());
  EXPECT_FALSE(a->TryLock());
  b.reset();  // closing gives the lock up
  EXPECT_TRUE(a->TryLock());
}

}  // namespace
}  // namespace platform
