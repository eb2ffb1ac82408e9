// `cmake --install` into a staging folder (DESTDIR): the program, its icon
// and a desktop entry that starts play mode on a cartridge and offers
// Farsk for iNES files.
#include "desktop_harness.h"

namespace desktop {
namespace {

// cmake --install writes its list of installed files into the build
// folder; the one there before (if any) comes back afterwards.
class KeptFile {
 public:
  explicit KeptFile(std::string path) : path_(std::move(path)), existed_(fs::exists(path_)) {
    if (existed_) text_ = farsk_test::ReadText(path_);
  }
  ~KeptFile() {
    if (existed_) {
      farsk_test::WriteText(path_, text_);
    } else {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }

 private:
  std::string path_;
  bool existed_;
  std::string text_;
};

TEST(Install, DestdirHoldsTheProgramAndAPlayModeDesktopEntry) {
  farsk_test::TempFolder stage;
  KeptFile manifest(std::string(FARSK_BUILD_DIR) + "/install_manifest.txt");
  std::string command = "DESTDIR='" + stage.Path() + "' '" + std::string(FARSK_CMAKE) + "' --install '" +
                        FARSK_BUILD_DIR + "' --prefix /usr >'" + stage / "install.log" + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << farsk_test::ReadText(stage / "install.log");
  const std::string root = stage / "usr";
  struct stat st {};
  ASSERT_EQ(::stat((root + "/bin/farsk").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_TRUE(fs::exists(root + "/share/icons/hicolor/32x32/apps/farsk.png"));
  std::vector<std::string> entry = Lines(farsk_test::ReadText(root + "/share/applications/farsk.desktop"));
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(entry[0], "[Desktop Entry]");
  auto has = [&](const std::string& line) { return std::find(entry.begin(), entry.end(), line) != entry.end(); };
  EXPECT_TRUE(has("Exec=farsk %f"));
  EXPECT_TRUE(has("MimeType=application/x-nes-rom;"));
  EXPECT_TRUE(has("Type=Application"));
}

}  // namespace
}  // namespace desktop
