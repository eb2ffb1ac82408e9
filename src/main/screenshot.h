// Numbered screenshots: BMP files of the frame buffer in the "snapshots"
// folder beside the program, and in play mode PNG files of the picture in
// the user's pictures folder.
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

// Play mode's screenshots: the picture (the frame buffer's 256 x 240, without
// the columns to its right: PictureWidth x PictureHeight) as PNG files in
// the pictures folder's "Farsk".
std::string PlayScreenshotFolder();  // with its trailing '/'
// The loaded (or last) cartridge's whole name before its extension;
// "Farsk" before any cartridge was loaded.
std::string PlayScreenshotBase();
// Writes the picture as NAME_N.png, N the lowest number whose name is free
// (always a new file: never over another file, never through a link),
// making the folders as needed, and returns its path. Raises
// platform::IoError.
std::string WritePlayScreenshot();
// F5 in play mode: WritePlayScreenshot, and the title says where for 2 s.
void TakePlayScreenshot();

}  // namespace front
