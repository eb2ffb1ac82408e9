// Numbered screenshots in the "snapshots" folder beside the program.
#pragma once
#include <string>

namespace front {

// The folder of the running program, with its trailing '/'. Tests and tools
// may point it elsewhere; an empty folder restores the program's own.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);

std::string SnapshotFolder();  // with its trailing '/'
bool FolderExists(const std::string& path);
void MakeSnapshotFolder();
// The name the next screenshot gets: the lowest number without a file.
std::string NextScreenshotPath();
void TakeScreenshot();

}  // namespace front
