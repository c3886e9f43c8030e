/*
 * Does the folder work that the Files layer leaves out, resolving paths against the door
 * directory. Only MakeFolder reports failure; listing, syncing and removing carry on silently.
 */
#include "tools/qpnet/folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qpnet {

std::string AbsolutePath(Context& c, const std::string& relative) {
  // An absolute path passes through unchanged.
  if (!relative.empty() && relative.front() == '/') return relative;
  return c.dir + "/" + relative;
}

void MakeFolder(Context& c, const std::string& relative) {
  std::error_code ec;
  fs::create_directories(AbsolutePath(c, relative), ec);
  if (ec) throw std::runtime_error("cannot make the folder " + relative + ": " + ec.message());
}

std::vector<std::string> ListFolder(Context& c, const std::string& relative) {
  std::vector<std::string> names;
  // With an error code the iterator does not throw on opening; a missing folder simply yields no
  // names.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(AbsolutePath(c, relative), ec))
    names.push_back(e.path().filename());
  return names;
}

void SyncFolder(Context& c, const std::string& relative) {
  const int fd = ::open(AbsolutePath(c, relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void RemoveFolder(Context& c, const std::string& relative) {
  // Files go first because fs::remove deletes only an empty directory. The names were collected
  // beforehand, so deleting does not disturb the iteration.
  for (const std::string& name : ListFolder(c, relative))
    c.files.Remove(relative + "/" + name, true);
  std::error_code ec;
  fs::remove(AbsolutePath(c, relative), ec);
}

}  // namespace qpnet
