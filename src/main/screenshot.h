// Numbered screenshots in the "snapshots" folder beside the program.
#pragma once
#include <string>

namespace front {

std::string SnapshotFolder();  // with its trailing '/'
bool FolderExists(const std::string& path);
void MakeSnapshotFolder();
void TakeScreenshot();

}  // namespace front
