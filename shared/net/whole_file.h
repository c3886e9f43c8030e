// A whole file, read-only, for as long as the object lives. The remote
// stores are large and read once per session: on the real file system the
// file is mapped, so its bytes come straight from the page cache as they
// are touched, with no copy and no fresh memory to fault in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

class WholeFile {
 public:
  virtual ~WholeFile() = default;
  virtual std::string_view bytes() const = 0;
};

// Throws platform::DoorError as Files::Open does for a file that cannot be
// read. Other Files (the tests' fakes) and a file that cannot be mapped
// are read into memory instead. The file must not shrink while held:
// qpnet import never rewrites a store's file, it writes a new generation.
std::shared_ptr<const WholeFile> ReadOnlyWhole(platform::Files& files, const std::string& path);
