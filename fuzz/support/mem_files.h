// Files kept in memory, for fuzz targets that run door code which reads or
// appends files: fast, and nothing reaches the disk.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/files.h"

namespace qpfuzz {

class MemFiles : public platform::Files {
 public:
  std::map<std::string, std::shared_ptr<std::string>> contents;

  std::unique_ptr<platform::File> Open(std::string_view path, platform::OpenMode mode,
                                       platform::Where where = platform::Where::current()) override;
  bool Exists(std::string_view path) override { return contents.count(std::string(path)) > 0; }
  void Remove(std::string_view path, bool missing_ok,
              platform::Where where = platform::Where::current()) override;
  void Rename(std::string_view from, std::string_view to,
              platform::Where where = platform::Where::current()) override;
  bool Link(std::string_view existing, std::string_view second,
            platform::Where where = platform::Where::current()) override;
  std::optional<std::pair<uint64_t, uint64_t>> IdentityOf(std::string_view path) override;
  void SyncDirectory(std::string_view, platform::Where = platform::Where::current()) override {}
  std::string Resolve(std::string_view path) override { return std::string(path); }
};

// One open file over a text in memory.
std::unique_ptr<platform::File> MemFile(std::shared_ptr<std::string> bytes);

}  // namespace qpfuzz
