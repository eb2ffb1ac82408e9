// The file layer every reader and writer of the program goes through: only
// regular files are read, never with a blocking open; a file is replaced
// through a new temporary file of its own name, never through a link,
// keeping its mode; a link to it stays a link.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "as_user.h"
#include "file_state.h"
#include "frame_stopper.h"
#include "main/settings.h"
#include "nes/areas.h"
#include "nes/rom.h"
#include "nes/savestate.h"
#include "robust/fault_folders.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using farsk_test::FileNames;
using farsk_test::FileState;
using farsk_test::ReadBytes;
using farsk_test::StateOf;
using farsk_test::TempFolder;
using farsk_test::WriteBytes;
using farsk_test::WriteText;

const std::vector<uint8_t> OldBytes = {'o', 'l', 'd', 0, 1, 2};
const std::vector<uint8_t> NewBytes = {'n', 'e', 'w', 0xFF, 0xFE, 0xFD, 0xFC};

class Files : public ::testing::Test {
 protected:
  void SetUp() override { savedUmask_ = ::umask(022); }
  void TearDown() override { ::umask(savedUmask_); }
  // A file of these bytes and mode.
  static void MakeFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    WriteBytes(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

 private:
  mode_t savedUmask_ = 0;
};

// A reader that blocks in open() or read() ends the test program after a
// while instead of hanging the suite.
struct HangGuard {
  explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
  ~HangGuard() { ::alarm(0); }
};

// The program's three writers: the battery file when a cartridge is freed,
// the state file, the settings file. Whatever stands at the old fixed
// temporary name beside the file (a link to a file of the user, a link to
// nothing, a file of the user's own) is left exactly as it was, and the
// new file is written all the same.
TEST_F(Files, TheTemporaryFileIsNeverOpenedThroughALinkNorIsAUsersFileOfItsNameTouched) {
  struct Writer {
    const char* Name;
    const char* Target;
    size_t Size;  // of the written file; 0: a settings text
    std::function<void(const TempFolder&)> Write;
  };
  farsk_test::FrameStopper emulator;
  const Writer writers[] = {
      {"battery file", "Game.sav", nes::AreaSize,
       [&emulator](const TempFolder& folder) {
         fs::copy_file(std::string(FARSK_CART_DIR) + "/battery.nes", folder / "Game.nes");
         emulator.Open(folder / "Game.nes");
         nes::CloseCartridge();
       }},
      {"state file", "Game.st", 3 * nes::AreaSize,
       [](const TempFolder& folder) {
         nes::RomFolder = folder.Path();
         nes::RomFileName = "Game.nes";
         nes::SaveState();
       }},
      {"settings file", "Farsk.ini", 0,
       [](const TempFolder& folder) {
         std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
         ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
         front::LoadSettings();
         front::SaveSettings();
         if (saved.empty()) ::unsetenv("XDG_CONFIG_HOME");
         else ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
       }},
  };
  enum class Plant { LinkToUsersFile, LinkToNothing, UsersOwnFile };
  const std::pair<Plant, const char*> plants[] = {{Plant::LinkToUsersFile, "a link to a file of the user"},
                                                  {Plant::LinkToNothing, "a link to nothing"},
                                                  {Plant::UsersOwnFile, "the user's own file of that name"}};
  for (const Writer& writer : writers) {
    for (const auto& [plant, plantName] : plants) {
      SCOPED_TRACE(std::string(writer.Name) + ", " + plantName);
      TempFolder folder, home;
      const std::string temp = folder / (std::string(writer.Target) + ".tmp");
      const std::string victim = home / ".bashrc";
      const std::string nothing = home / "made-by-nobody";
      MakeFile(victim, OldBytes, 0600);
      if (plant == Plant::LinkToUsersFile) fs::create_symlink(victim, temp);
      if (plant == Plant::LinkToNothing) fs::create_symlink(nothing, temp);
      if (plant == Plant::UsersOwnFile) MakeFile(temp, OldBytes, 0640);
      const FileState tempBefore = StateOf(temp), victimBefore = StateOf(victim);

      writer.Write(folder);

      EXPECT_EQ(StateOf(temp), tempBefore);
      EXPECT_EQ(StateOf(victim), victimBefore);
      EXPECT_EQ(StateOf(nothing).Kind, "missing");
      FileState written = StateOf(folder / writer.Target);
      EXPECT_EQ(written.Kind, "file");
      EXPECT_EQ(written.Mode, 0644u);
      if (writer.Size) {
        EXPECT_EQ(written.Bytes.size(), writer.Size);
      } else {
        EXPECT_NE(std::string(written.Bytes.begin(), written.Bytes.end()).find("[Farsk]\nFrameRate=0\n"),
                  std::string::npos);
      }
      // Nothing else is left in the folder.
      std::vector<std::string> names = FileNames(folder.Path());
      std::erase(names, "Game.nes");
      std::vector<std::string> expected{writer.Target, std::string(writer.Target) + ".tmp"};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names, expected);
    }
  }
}

TEST_F(Files, AReplacedFileKeepsItsModeAndANewOneGets0644UnderTheUmask) {
  struct Case {
    int Existing;  // the old file's mode, or -1: none
    mode_t Umask;
    unsigned Expected;
  };
  const Case cases[] = {{-1, 022, 0644}, {-1, 077, 0600}, {-1, 002, 0644}, {-1, 0, 0644},
                        {0600, 022, 0600}, {0640, 077, 0640}, {0755, 022, 0755}, {0666, 022, 0666},
                        {02640, 022, 02640}};  // the set-group bit too
  for (const Case& c : cases) {
    SCOPED_TRACE("old mode " + std::to_string(c.Existing) + ", umask " + std::to_string(c.Umask));
    TempFolder folder;
    const std::string path = folder / "Game.sav";
    if (c.Existing >= 0) MakeFile(path, OldBytes, static_cast<mode_t>(c.Existing));
    ::umask(c.Umask);
    platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size());
    ::umask(022);
    FileState after = StateOf(path);
    EXPECT_EQ(after.Kind, "file");
    EXPECT_EQ(after.Mode, c.Expected);
    EXPECT_EQ(after.Bytes, NewBytes);
    EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"Game.sav"});
  }
}

// A file reached through links (saves kept in another folder, a dotfile
// manager's links) is replaced where it lies; every link stays as it was.
TEST_F(Files, ALinkedFileIsReplacedWhereItLiesAndTheLinksStay) {
  struct Case {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links;  // link (in the folder) -> text
    std::string File;                                        // where the bytes land, in the folder
    bool Exists;
  };
  const Case cases[] = {
      {"relative link", {{"Game.sav", "saves/Game.sav"}}, "saves/Game.sav", true},
      {"absolute link", {{"Game.sav", "@/saves/kept.sav"}}, "saves/kept.sav", true},
      {"chain of links", {{"Game.sav", "saves/hop"}, {"saves/hop", "kept.sav"}}, "saves/kept.sav", true},
      {"link to a file not made yet", {{"Game.sav", "saves/new.sav"}}, "saves/new.sav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    fs::create_directory(folder / "saves");
    std::vector<FileState> linksBefore;
    for (const auto& [link, text] : c.Links) {
      std::string target = text[0] == '@' ? folder / text.substr(2) : text;
      fs::create_symlink(target, folder / link);
      linksBefore.push_back(StateOf(folder / link));
    }
    if (c.Exists) MakeFile(folder / c.File, OldBytes, 0640);

    platform::WriteFileReplacing(folder / "Game.sav", NewBytes.data(), NewBytes.size());

    for (size_t i = 0; i < c.Links.size(); ++i) EXPECT_EQ(StateOf(folder / c.Links[i].first), linksBefore[i]);
    FileState file = StateOf(folder / c.File);
    EXPECT_EQ(file.Kind, "file");
    EXPECT_EQ(file.Bytes, NewBytes);
    EXPECT_EQ(file.Mode, c.Exists ? 0640u : 0644u);
    std::vector<std::string> saves = FileNames(folder / "saves");
    std::erase(saves, "hop");
    EXPECT_EQ(saves, std::vector<std::string>{fs::path(c.File).filename().string()});
  }
}

// A FIFO, a device or a folder where a file is expected: reading and
// replacing both refuse it at once with "not a regular file", and it stays
// as it was. A FIFO without a writer is the case that would wait forever.
TEST_F(Files, WhatIsNotARegularFileIsRefusedAtOnceAndLeftAsItIs) {
  struct Case {
    const char* Name;
    std::function<void(const std::string& path, const TempFolder& folder)> Make;
  };
  const Case cases[] = {
      {"FIFO", [](const std::string& path, const TempFolder&) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
      {"folder", [](const std::string& path, const TempFolder&) { fs::create_directory(path); }},
      {"link to a FIFO",
       [](const std::string& path, const TempFolder& folder) {
         ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
         fs::create_symlink(folder / "fifo", path);
       }},
      {"link to a device", [](const std::string& path, const TempFolder&) { fs::create_symlink("/dev/zero", path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    const std::string path = folder / "Game.sav";
    c.Make(path, folder);
    const FileState before = StateOf(path);
    std::vector<std::string> namesBefore = FileNames(folder.Path());
    HangGuard guard(20);

    auto expectRefused = [&](const std::function<void()>& operation, const char* what) {
      try {
        operation();
        ADD_FAILURE() << what << ": no error raised";
      } catch (const platform::IoError& e) {
        EXPECT_EQ(e.File(), path) << what;
        EXPECT_EQ(e.Reason(), "not a regular file") << what;
      }
    };
    expectRefused([&] { platform::File file(path); }, "reading");
    expectRefused([&] { platform::File::OpenIfExists(path); }, "reading what may be missing");
    expectRefused([&] { platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size()); }, "replacing");
    EXPECT_EQ(StateOf(path), before);
    EXPECT_EQ(FileNames(folder.Path()), namesBefore) << "a temporary file was left";
  }
}

TEST_F(Files, AMissingFileRaisesForAReaderAndIsNoneForOneThatMayFindNone) {
  TempFolder folder;
  fs::create_symlink(folder / "nowhere", folder / "dangling");
  for (const char* name : {"missing", "dangling"}) {
    SCOPED_TRACE(name);
    const std::string path = folder / name;
    EXPECT_EQ(platform::File::OpenIfExists(path), nullptr);
    try {
      platform::File file(path);
      ADD_FAILURE() << "no error raised";
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.File(), path);
      EXPECT_EQ(e.Reason(), std::strerror(ENOENT));
    }
  }
  MakeFile(folder / "there", OldBytes, 0644);
  auto file = platform::File::OpenIfExists(folder / "there");
  ASSERT_NE(file, nullptr);
  uint8_t first[2];
  ASSERT_EQ(file->Read(first, 2), 2u);
  EXPECT_EQ(file->ReadToEnd(), std::vector<uint8_t>(OldBytes.begin() + 2, OldBytes.end()));
  EXPECT_EQ(file->Read(first, 2), 0u);
}

// A file closed and then dropped closes nothing else the program holds: not
// a descriptor opened since (which gets the file's old number), nor 0.
TEST_F(Files, AClosedFileClosesNoOtherDescriptorWhenItGoes) {
  TempFolder folder;
  MakeFile(folder / "there", OldBytes, 0644);
  const int zero = ::dup(0);
  if (zero < 0) GTEST_SKIP() << "descriptor 0 is not open: " << std::strerror(errno);
  int since = -1;
  {
    platform::File file(folder / "there");
    file.Close();
    since = ::open((folder / "there").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(since, 0) << std::strerror(errno);
  }
  const bool zeroOpen = ::fcntl(0, F_GETFD) != -1, sinceOpen = ::fcntl(since, F_GETFD) != -1;
  if (!zeroOpen) ::dup2(zero, 0);
  ::close(zero);
  if (sinceOpen) ::close(since);
  EXPECT_TRUE(zeroOpen);
  EXPECT_TRUE(sinceOpen);
}

// A file created new: a name that is taken, by a file or by a link (to a
// file of the user or to nothing), is refused and nothing is written
// through it; a free name gets the bytes, mode 0644 under the umask.
TEST_F(Files, ANewFileIsNeverWrittenOverNorThroughALink) {
  TempFolder folder;
  MakeFile(folder / "users", OldBytes, 0600);
  MakeFile(folder / "taken", OldBytes, 0644);
  fs::create_symlink(folder / "users", folder / "to-users");
  fs::create_symlink(folder / "made-through-link", folder / "dangling");
  const std::vector<std::string> names = {"taken", "to-users", "dangling"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const FileState users = StateOf(folder / "users");
    EXPECT_FALSE(platform::WriteFileNew(folder / name, NewBytes.data(), NewBytes.size()));
    EXPECT_EQ(StateOf(folder / "users"), users);
  }
  EXPECT_FALSE(fs::exists(folder / "made-through-link"));
  EXPECT_EQ(ReadBytes(folder / "taken"), OldBytes);
  ASSERT_TRUE(platform::WriteFileNew(folder / "free", NewBytes.data(), NewBytes.size()));
  EXPECT_EQ(ReadBytes(folder / "free"), NewBytes);
  struct stat st {};
  ASSERT_EQ(::stat((folder / "free").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  try {
    platform::WriteFileNew(folder / "no-such-folder/file", NewBytes.data(), NewBytes.size());
    ADD_FAILURE() << "no error raised";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.File(), folder / "no-such-folder/file");
    EXPECT_EQ(e.Reason(), std::strerror(ENOENT));
  }
}


// The battery and state files lie in folders of any origin (a cartridge
// folder unpacked from an archive may ship links): a link there is followed
// only to an existing regular file of the link's own name. Any other link,
// and one that names nothing, is refused by every reader and writer, and
// the link and whatever it names stay as they were.
TEST_F(Files, ASaveLinkIsFollowedOnlyToAnExistingFileOfItsOwnName) {
  struct Case {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links;  // link (in the folder) -> text
    std::string Target;  // what the links lead to, in the folder ("" : nothing is made there)
    const char* Refused;  // the reason, or nullptr: followed
  };
  const Case cases[] = {
      {"a link to a file of its own name (a synced folder)", {{"Game.sav", "saves/Game.sav"}}, "saves/Game.sav", nullptr},
      {"a chain that ends in a file of its own name", {{"Game.sav", "hop"}, {"hop", "saves/Game.sav"}}, "saves/Game.sav",
       nullptr},
      {"a link to the user's .bashrc", {{"Game.sav", "../home/.bashrc"}}, "../home/.bashrc", platform::LinkToOtherName},
      {"a chain that ends in another name", {{"Game.sav", "saves/Game.sav"}, {"saves/Game.sav", "key"}}, "saves/key",
       platform::LinkToOtherName},
      {"a link to nothing (authorized_keys)", {{"Game.sav", "../home/.ssh/authorized_keys"}}, "", platform::LinkToNothing},
      {"a link to nothing of its own name", {{"Game.sav", "saves/Game.sav"}}, "", platform::LinkToNothing},
      {"a link to a folder of its own name", {{"Game.sav", "saves/Game.sav"}}, "@folder", platform::NotRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder root;
    const std::string folder = root / "roms/";
    fs::create_directories(folder + "saves");
    fs::create_directories(root / "home/.ssh");
    std::string target;
    if (std::string(c.Target) == "@folder") {
      fs::create_directory(folder + "saves/Game.sav");
    } else if (!c.Target.empty()) {
      target = folder + c.Target;
      MakeFile(target, OldBytes, 0600);
    }
    for (const auto& [link, text] : c.Links) fs::create_symlink(text, folder + link);
    auto everything = [&] {
      std::vector<FileState> states;
      for (const auto& entry : fs::recursive_directory_iterator(root.Path())) states.push_back(StateOf(entry.path()));
      return states;
    };
    const std::vector<FileState> before = everything();
    const std::string path = folder + "Game.sav";
    const auto links = platform::Links::SameNameOnly;

    if (!c.Refused) {
      platform::File file(path, links);
      std::vector<uint8_t> read = file.ReadToEnd();
      EXPECT_EQ(read, OldBytes);
      ASSERT_NE(platform::File::OpenIfExists(path, links), nullptr);
      platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size(), links);
      EXPECT_EQ(ReadBytes(target), NewBytes);
      for (const auto& [link, text] : c.Links) EXPECT_EQ(StateOf(folder + link).Kind, "link") << link;
      continue;
    }
    auto expectRefused = [&](const std::function<void()>& operation, const char* what) {
      try {
        operation();
        ADD_FAILURE() << what << ": no error raised";
      } catch (const platform::IoError& e) {
        EXPECT_EQ(e.File(), path) << what;
        EXPECT_EQ(e.Reason(), c.Refused) << what;
      }
    };
    expectRefused([&] { platform::File file(path, links); }, "reading");
    expectRefused([&] { platform::File::OpenIfExists(path, links); }, "reading what may be missing");
    expectRefused([&] { platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size(), links); }, "replacing");
    EXPECT_EQ(everything(), before) << "something was made, changed or removed";
  }
}

// A save the user may write, in a folder the user may not write (no new
// temporary file can be made beside it): the file is written where it
// lies, keeping its inode and mode, and shortened to the new length. A
// write-protected file there, or one that is not there yet, is still
// refused. Run as an ordinary user: permission bits do not stop root.
TEST_F(Files, AWritableFileInAFolderThatMayNotBeWrittenIsWrittenInPlace) {
  const std::vector<uint8_t> longOld(100, 'o');
  FileState before;
  auto prepare = [&](const std::string& folder) {
    uid_t uid = 0;
    gid_t gid = 0;
    farsk_test::WhyNoOrdinaryUser(uid, gid);
    const std::string saves = folder + "saves/";
    fs::create_directory(saves);
    MakeFile(saves + "Game.sav", longOld, 0640);
    MakeFile(saves + "Kept.sav", longOld, 0444);
    for (const std::string& p : {saves, saves + "Game.sav", saves + "Kept.sav"}) ASSERT_EQ(::chown(p.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(saves.c_str(), 0555), 0);
    before = StateOf(saves + "Game.sav");
  };
  auto act = [](const std::string& folder) {
    const std::string saves = folder + "saves/";
    platform::WriteFileReplacing(saves + "Game.sav", NewBytes.data(), NewBytes.size(), platform::Links::SameNameOnly);
    for (const char* name : {"Kept.sav", "New.sav"}) {
      try {
        platform::WriteFileReplacing(saves + name, NewBytes.data(), NewBytes.size());
        ADD_FAILURE() << name << ": no error raised";
      } catch (const platform::IoError& e) {
        EXPECT_EQ(e.Reason(), std::strerror(EACCES)) << name;
      }
    }
    if (::testing::Test::HasFailure()) std::exit(1);
  };
  auto check = [&](const std::string& folder) {
    const std::string saves = folder + "saves/";
    FileState after = StateOf(saves + "Game.sav");
    EXPECT_EQ(after.Bytes, NewBytes);
    EXPECT_EQ(after.Inode, before.Inode);
    EXPECT_EQ(after.Mode, 0640u);
    EXPECT_EQ(ReadBytes(saves + "Kept.sav"), longOld);
    EXPECT_EQ(FileNames(saves), (std::vector<std::string>{"Game.sav", "Kept.sav"}));
    ::chmod(saves.c_str(), 0755);
  };
  farsk_test::RunAsOrdinaryUser(prepare, act, check);
}

// A disk that reports a lost write only when the file is closed (as a
// network file system may): each writer raises the close's reason, naming
// the file. A replace leaves the old file as it was and no temporary file;
// a new file is not left half written. Run as an ordinary user, so that a
// folder that may not be written sends the first file down the in-place
// path.
TEST_F(Files, AFailedCloseIsReportedByEveryWriter) {
  const std::vector<uint8_t> longOld(100, 'o');
  auto prepare = [&](const std::string& folder) {
    uid_t uid = 0;
    gid_t gid = 0;
    farsk_test::WhyNoOrdinaryUser(uid, gid);
    for (const char* sub : {"closed/", "open/"}) {
      const std::string saves = folder + sub;
      fs::create_directory(saves);
      ASSERT_EQ(::chown(saves.c_str(), uid, gid), 0);
    }
    MakeFile(folder + "closed/Broken.sav", longOld, 0640);
    MakeFile(folder + "open/Broken.st", longOld, 0640);
    for (const char* p : {"closed/Broken.sav", "open/Broken.st"}) ASSERT_EQ(::chown((folder + p).c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod((folder + "closed/").c_str(), 0555), 0);
  };
  auto act = [](const std::string& folder) {
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writers = {
        {folder + "closed/Broken.sav",
         [](const std::string& path) { platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size()); }},
        {folder + "open/Broken.st",
         [](const std::string& path) { platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size()); }},
        {folder + "open/Broken.bmp",
         [](const std::string& path) { platform::WriteFileNew(path, NewBytes.data(), NewBytes.size()); }},
    };
    for (const auto& [path, write] : writers) {
      try {
        write(path);
        ADD_FAILURE() << path << ": no error raised";
      } catch (const platform::IoError& e) {
        EXPECT_EQ(e.File(), path);
        EXPECT_EQ(e.Reason(), std::strerror(EIO)) << path;
      }
    }
    if (::testing::Test::HasFailure()) std::exit(1);
  };
  auto check = [&](const std::string& folder) {
    // Written in place before the close failed.
    EXPECT_EQ(ReadBytes(folder + "closed/Broken.sav"), NewBytes);
    EXPECT_EQ(ReadBytes(folder + "open/Broken.st"), longOld);
    EXPECT_EQ(FileNames(folder + "open/"), std::vector<std::string>{"Broken.st"});
    EXPECT_EQ(FileNames(folder + "closed/"), std::vector<std::string>{"Broken.sav"});
    ::chmod((folder + "closed/").c_str(), 0755);
  };
  farsk_test::RunAsOrdinaryUser(prepare, act, check,
                                {std::string("LD_PRELOAD=") + FARSK_FAIL_CLOSE_LIBRARY, "FARSK_FAIL_CLOSE=Broken",
                                 "ASAN_OPTIONS=verify_asan_link_order=0"});
}

// Run as root (under sudo), replacing a user's save keeps it the user's:
// owner, group and mode.
TEST_F(Files, AFileReplacedAsRootKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const passwd* user = ::getpwnam("nobody");
  if (!user) GTEST_SKIP() << "there is no user \"nobody\" to own the file";
  TempFolder folder;
  const std::string path = folder / "Game.sav";
  MakeFile(path, OldBytes, 0600);
  ASSERT_EQ(::chown(path.c_str(), user->pw_uid, user->pw_gid), 0);
  platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size(), platform::Links::SameNameOnly);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user->pw_uid);
  EXPECT_EQ(st.st_gid, user->pw_gid);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadBytes(path), NewBytes);
}

// Temporary files that a program killed while writing left beside a file
// are removed when the file is written next: only regular files of exactly
// the file's own temporary names, of the file's owner, over a minute old.
TEST_F(Files, WritingAFileRemovesItsOwnOldLeftoverTemporaryFiles) {
  const std::string longName = std::string(230, 'x') + ".sav";
  struct Plant {
    std::string Name;
    const char* Kind;  // "file", "link", "folder"
    bool Old;
    bool Removed;
  };
  const std::vector<Plant> plants = {
      {"Game.sav.Ab12Cd34.tmp", "file", true, true},
      {"Game.sav.zzzzzzzz.tmp", "file", true, true},
      {"Game.sav.Zz99Yy88.tmp", "file", false, false},  // another program may be writing it now
      {"Game.sav.Ab12Cd3.tmp", "file", true, false},    // seven letters
      {"Game.sav.Ab12-d34.tmp", "file", true, false},
      {"Game.sav.Ab12Cd34.tmp.bak", "file", true, false},
      {"Game.sav.tmp", "file", true, false},
      {"Other.sav.Ab12Cd34.tmp", "file", true, false},
      {"Game.sav.Qq11Ww22.tmp", "link", true, false},
      {"Game.sav.Ee33Rr44.tmp", "folder", true, false},
      {longName.substr(0, 200) + ".Ab12Cd34.tmp", "file", true, false},  // the long file's, not Game.sav's
  };
  TempFolder folder, home;
  MakeFile(home / "victim", OldBytes, 0600);
  const timespec oldTimes[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  for (const Plant& p : plants) {
    const std::string path = folder / p.Name;
    if (std::string(p.Kind) == "file") MakeFile(path, OldBytes, 0644);
    if (std::string(p.Kind) == "link") fs::create_symlink(home / "victim", path);
    if (std::string(p.Kind) == "folder") fs::create_directory(path);
    if (p.Old) {
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), oldTimes, AT_SYMLINK_NOFOLLOW), 0) << p.Name;
    }
  }
  platform::WriteFileReplacing(folder / "Game.sav", NewBytes.data(), NewBytes.size());
  for (const Plant& p : plants) EXPECT_EQ(platform::EntryExists(folder / p.Name), !p.Removed) << p.Name;
  EXPECT_EQ(ReadBytes(home / "victim"), OldBytes);
  // The long name's own leftover goes when that file is written.
  platform::WriteFileReplacing(folder / longName, NewBytes.data(), NewBytes.size());
  EXPECT_FALSE(platform::EntryExists(folder / (longName.substr(0, 200) + ".Ab12Cd34.tmp")));

  // Another user's leftover stays, however old (only root can make one).
  if (::geteuid() == 0) {
    if (const passwd* user = ::getpwnam("nobody")) {
      const std::string theirs = folder / "Game.sav.Tt55Yy66.tmp";
      MakeFile(theirs, OldBytes, 0644);
      ASSERT_EQ(::chown(theirs.c_str(), user->pw_uid, user->pw_gid), 0);
      ASSERT_EQ(::utimensat(AT_FDCWD, theirs.c_str(), oldTimes, 0), 0);
      platform::WriteFileReplacing(folder / "Game.sav", NewBytes.data(), NewBytes.size());
      EXPECT_TRUE(platform::EntryExists(theirs));
    }
  }
}

// A writer killed part way through leaves its temporary file behind: here
// a child process whose file size limit ends it (SIGXFSZ) in the middle of
// writing. The next write of the same file, a minute later, recognises the
// name the killed writer chose and removes it.
TEST_F(Files, TheTemporaryFileOfAKilledWriterIsRemovedByTheNextWrite) {
  TempFolder folder;
  const std::string path = folder / "Game.sav";
  MakeFile(path, OldBytes, 0644);
  const std::vector<uint8_t> large(64 * 1024, 0x5A);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    const rlimit noCore{0, 0}, small{4096, 4096};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
    ::setrlimit(RLIMIT_FSIZE, &small);
    try {
      platform::WriteFileReplacing(path, large.data(), large.size());
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not killed part way: " << status;
  std::vector<std::string> names = FileNames(folder.Path());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u) << "the killed writer left no temporary file";
  ASSERT_EQ(names[0], "Game.sav");
  const std::string leftover = names[1];
  EXPECT_EQ(leftover.rfind("Game.sav.", 0), 0u) << leftover;
  EXPECT_EQ(ReadBytes(path), OldBytes);

  // Written again at once, the leftover stays: it might be another
  // program's, being written now.
  platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size());
  EXPECT_TRUE(platform::EntryExists(folder / leftover));
  const timespec oldTimes[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / leftover).c_str(), oldTimes, AT_SYMLINK_NOFOLLOW), 0);
  platform::WriteFileReplacing(path, OldBytes.data(), OldBytes.size());
  EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"Game.sav"}) << "left: " << leftover;
  EXPECT_EQ(ReadBytes(path), OldBytes);
}

// After the new file is renamed into place, its folder is flushed too, so
// that a power loss keeps the new name: the program's own battery write,
// watched through an interposer that records the renames and the flushes of
// folders.
TEST(FilesOnDisk, TheFolderIsFlushedAfterTheRename) {
  TempFolder folder;
  const std::string log = folder / "sync.log";
  fs::copy_file(std::string(FARSK_CART_DIR) + "/battery.nes", folder / "Game.nes");
  fs::copy_file(std::string(FARSK_CART_DIR) + "/battery.nes", folder / "Next.nes");
  const std::string command = "LD_PRELOAD=" + std::string(FARSK_LOG_SYNC_LIBRARY) + " FARSK_SYNC_LOG='" + log +
                              "' ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 " + FARSK_RUN + " '" +
                              (folder / "Game.nes") + "' --frames 2 --then '" + (folder / "Next.nes") + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string canonical = fs::canonical(folder.Path()).string();
  auto at = std::find(lines.begin(), lines.end(), "rename " + (folder / "Game.sav"));
  ASSERT_NE(at, lines.end()) << "the battery file was not renamed into place";
  EXPECT_NE(std::find(at, lines.end(), "fsync-folder " + canonical), lines.end()) << "its folder was not flushed after it";
}

// The tests that run a part as an ordinary user make their folder where
// that user can reach it, also when the temporary folder ($TMPDIR) is a
// private one (mode 700), and tell the part to make its own there.
TEST(OrdinaryUser, RunsAlsoWhenTheTemporaryFolderIsPrivate) {
  if (!std::getenv(farsk_test::UserFolderVariable)) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (::geteuid() != 0) GTEST_SKIP() << "an ordinary user can reach a private folder of its own";
    std::string why = farsk_test::WhyNoOrdinaryUser(uid, gid);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  TempFolder privateTemp;
  ::chmod(privateTemp.Path().c_str(), 0700);
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved ? saved : "";
  if (!std::getenv(farsk_test::UserFolderVariable)) ::setenv("TMPDIR", privateTemp.Path().c_str(), 1);
  farsk_test::RunAsOrdinaryUser([](const std::string&) {},
                                [](const std::string& folder) {
                                  TempFolder own;  // made in the temporary folder the part was given
                                  std::ofstream(folder + "ran") << own.Path();
                                },
                                [](const std::string& folder) {
                                  EXPECT_TRUE(fs::exists(folder + "ran")) << "the part did not run";
                                });
  if (saved) {
    ::setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// A file whose name is as long as a folder entry allows is replaced all the
// same: the temporary file beside it takes a shortened form of the name.
TEST_F(Files, AFileWithTheLongestNameIsReplaced) {
  TempFolder folder;
  const std::string path = folder / (std::string(251, 'g') + ".sav");  // 255 bytes
  MakeFile(path, OldBytes, 0644);
  platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size());
  EXPECT_EQ(ReadBytes(path), NewBytes);
  EXPECT_EQ(FileNames(folder.Path()).size(), 1u);
}

// A replace that fails at the last step, the rename over the file (the file
// is append-only, which allows it to be opened for writing but not to be
// replaced), raises the rename's reason, and leaves the file as it was and
// no temporary file beside it.
TEST_F(Files, AFailedRenameIsReportedAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder / "Game.sav";
  MakeFile(path, OldBytes, 0644);
  struct AppendOnly {
    std::string Path;
    bool Set = false;
    explicit AppendOnly(std::string p) : Path(std::move(p)) { Set = Change(FS_APPEND_FL); }
    ~AppendOnly() {
      if (Set) Change(0);
    }
    bool Change(int flags) const {
      const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return false;
      int old = 0;
      bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &old) == 0;
      int now = (old & ~FS_APPEND_FL) | flags;
      ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
      ::close(fd);
      return ok;
    }
  } appendOnly(path);
  if (!appendOnly.Set) GTEST_SKIP() << "no file can be made append-only here: " << std::strerror(errno);
  const FileState before = StateOf(path);
  try {
    platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size());
    ADD_FAILURE() << "no error raised";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.File(), path);
    EXPECT_EQ(e.Reason(), std::strerror(EPERM));
  }
  EXPECT_EQ(StateOf(path), before);
  EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"Game.sav"});
}

// A file system mounted read-only: a new file cannot even be begun, and the
// error says so (the reason of the failed create, not of a later step).
TEST_F(Files, ANewFileOnAReadOnlyFileSystemGivesThatReason) {
  farsk_test::FaultFolder folder(64);
  if (!folder.Mounted()) GTEST_SKIP() << folder.WhyNotMounted();
  ASSERT_TRUE(folder.MakeReadOnly()) << folder.WhyNot();
  const std::string path = folder / "Game.st";
  try {
    platform::WriteFileReplacing(path, NewBytes.data(), NewBytes.size());
    ADD_FAILURE() << "no error raised";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.File(), path);
    EXPECT_EQ(e.Reason(), std::strerror(EROFS));
  }
  EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{});
}

}  // namespace
