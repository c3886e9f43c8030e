// A scratch directory for file tests, removed with everything in it.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qptest {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in place, so it needs a writable string of its own.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qp-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // A copy would remove the same directory a second time, while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once.
    std::ofstream(Join(name), std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string; use Exists to tell the two apart.
  std::string Read(const std::string& name) const {
    std::ifstream in(Join(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Join(name)); }
  unsigned Mode(const std::string& name) const {
    // Zeroed first, so that a missing file gives mode 0.
    struct stat st {};
    stat(Join(name).c_str(), &st);
    return st.st_mode & 0777;
  }

 private:
  std::string path_;
};

}  // namespace qptest
