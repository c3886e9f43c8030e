// A directory read that fails (EIO on a failing disk, EOVERFLOW where a
// 32-bit build meets a large inode number) must not pass for the end of
// the directory: the file asked for in another letter case would be "not
// found", or a second, empty one created beside it.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/files.h"

namespace {

int fail_readdir_with = 0;

// The name <dirent.h> gives readdir in this build (readdir64 with large
// files on a 32-bit target).
#ifdef __USE_FILE_OFFSET64
constexpr const char* kReaddirSymbol = "readdir64";
#else
constexpr const char* kReaddirSymbol = "readdir";
#endif

}  // namespace

// Stands in for the C library's readdir in this program: the declaration
// in <dirent.h> gives this definition the same symbol.
extern "C" struct dirent* readdir(DIR* dir) {
  using Readdir = struct dirent* (*)(DIR*);
  static const Readdir real = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, kReaddirSymbol));
  if (fail_readdir_with != 0) {
    errno = fail_readdir_with;
    return nullptr;
  }
  return real(dir);
}

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(FilesReaddirTest, AFailingDirectoryReadIsAnErrorNotAMissingFile) {
  char tmpl[] = "/tmp/qp-readdir-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::ofstream(dir + "/DOOR32.SYS") << "2\n-1\n";

  struct Case {
    const char* what;
    std::function<void(RealFiles&)> run;
  };
  const Case cases[] = {
      {"open for reading", [](RealFiles& f) { f.Open("door32.sys", OpenMode::kRead); }},
      {"open for writing", [](RealFiles& f) { f.Open("door32.sys", OpenMode::kReadWrite); }},
      {"exists", [](RealFiles& f) { f.Exists("door32.sys"); }},
      {"identity", [](RealFiles& f) { f.IdentityOf("door32.sys"); }},
  };
  for (const auto& [err, code] : {std::pair{EIO, kDeviceIoError}, {EOVERFLOW, kPathFileAccess}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", errno " + std::to_string(err));
      RealFiles files(dir);
      int got = 0;
      fail_readdir_with = err;
      try {
        c.run(files);
      } catch (const DoorError& e) {
        got = e.code();
      }
      fail_readdir_with = 0;
      EXPECT_EQ(got, code);
      EXPECT_FALSE(fs::exists(dir + "/door32.sys"));
      // The failed read is not remembered as an empty directory.
      EXPECT_EQ(files.ReadAll("door32.sys"), "2\n-1\n");
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
