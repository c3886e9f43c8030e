// Folders of the door directory, which the Files layer does not make:
// created, listed, synced and removed here (the files in them go through
// the Files layer, so that fault tests see every change).
#pragma once

#include <string>
#include <vector>

#include "tools/qpnet/board.h"

namespace qpnet {

void MakeFolder(Context& c, const std::string& relative);
// Names in a folder (none when it does not exist).
std::vector<std::string> ListFolder(Context& c, const std::string& relative);
// fsync of the folder itself, so that a rename or a new entry in it lasts.
void SyncFolder(Context& c, const std::string& relative);
// Removes the files of a folder, then the folder.
void RemoveFolder(Context& c, const std::string& relative);
std::string AbsolutePath(Context& c, const std::string& relative);

}  // namespace qpnet
