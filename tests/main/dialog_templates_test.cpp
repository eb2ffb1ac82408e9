// The "Info" and "About" dialogs' templates: caption, place, size, font and
// style of each dialog, and the id, kind, position and size of every control,
// in dialog units. The expected tables are the dialogs' documented layout,
// written out here by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "main/front.h"
#include "platform/window.h"

namespace {

using platform::ControlKind;

// One control as it should be, in the column order of the tables below. Its text is not part of
// the row; the tests check texts separately through TextOf.
struct Expected {
  int Id;
  ControlKind Kind;
  int X, Y, Width, Height;
};

// Matches controls by id, so their order in the template does not matter. The equal counts,
// together with each listed id being found, leave no room for an extra control the table does not
// list.
void ExpectLayout(const platform::DialogTemplate& t, const std::vector<Expected>& controls) {
  ASSERT_EQ(t.Controls.size(), controls.size());
  for (const Expected& want : controls) {
    SCOPED_TRACE("control " + std::to_string(want.Id));
    const platform::DialogControl* found = nullptr;
    for (const platform::DialogControl& c : t.Controls) {
      if (c.Id == want.Id) {
        // Null at the first match; a second control with the same id finds it set and fails here.
        EXPECT_EQ(found, nullptr) << "the id is used twice";
        found = &c;
      }
    }
    // Stops before the null pointer is used below. It leaves this helper alone: the rest of the
    // table is skipped, but the calling test goes on with its text checks.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Kind, want.Kind);
    EXPECT_EQ(found->X, want.X);
    EXPECT_EQ(found->Y, want.Y);
    EXPECT_EQ(found->Width, want.Width);
    EXPECT_EQ(found->Height, want.Height);
  }
}

// The parameters are what differs between the two dialogs; place, font and style are shared and
// therefore fixed in here.
void ExpectFrame(const platform::DialogTemplate& t, int resource, const char* caption, int width, int height) {
  EXPECT_EQ(t.Resource, resource);
  EXPECT_EQ(t.Caption, caption);
  EXPECT_EQ(t.X, 10);
  EXPECT_EQ(t.Y, 10);
  EXPECT_EQ(t.Width, width);
  EXPECT_EQ(t.Height, height);
  EXPECT_EQ(t.FontFace, "MS Sans Serif");
  EXPECT_EQ(t.FontPoints, 8);
  EXPECT_EQ(t.FontWeight, 700);
  EXPECT_EQ(t.Style, 0x90C800C4u);
}

// For an unknown id the result is a sentence and not an empty string, so a failed comparison names
// the missing control.
std::string TextOf(const platform::DialogTemplate& t, int id) {
  for (const platform::DialogControl& c : t.Controls)
    if (c.Id == id) return c.Text;
  return "(no control " + std::to_string(id) + ")";
}

TEST(DialogTemplates, InfoHasItsLayoutAndTemplateTexts) {
  const platform::DialogTemplate& t = front::InfoDialogTemplate();
  ExpectFrame(t, 103, "Info", 122, 108);
  // The id -1 is looked up like any other, so a template can hold just one such control: the group
  // box here, a line of text in the About dialog. The rows fit inside the frame: the last text
  // ends at 74 + 8 = 82, the group box at 7 + 81 = 88, and the button runs from 92 to 104 of 108.
  ExpectLayout(t, {
                      {3000, ControlKind::PushButton, 40, 92, 40, 12},
                      {-1, ControlKind::GroupBox, 6, 7, 110, 81},
                      {7, ControlKind::Static, 12, 18, 100, 8},
                      {8, ControlKind::Static, 12, 28, 100, 8},
                      {9, ControlKind::Static, 12, 37, 100, 8},
                      {12, ControlKind::Static, 12, 46, 100, 8},
                      {13, ControlKind::Static, 12, 55, 100, 8},
                      {11, ControlKind::Static, 12, 65, 100, 8},
                      {10, ControlKind::Static, 12, 74, 100, 8},
                  });
  // Compared exactly, including the space that ends "Using Memory Mapper " and the missing colon
  // after "Vrom size".
  const std::vector<std::pair<int, std::string>> texts = {
      {3000, "Ok"},      {-1, "Rom Info"}, {7, "Rom size:"}, {8, "Vrom size"},       {9, "Using Memory Mapper "},
      {12, "Battery"}, {13, "Trainer"},  {11, "Mirroring"}, {10, "Four Screen :"},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(TextOf(t, id), text) << "control " << id;
}

TEST(DialogTemplates, AboutHasItsLayoutAndTexts) {
  const platform::DialogTemplate& t = front::AboutDialogTemplate();
  ExpectFrame(t, 100, "About Farsk", 135, 100);
  ExpectLayout(t, {
                      {1, ControlKind::GroupBox, 4, 0, 128, 80},
                      {2, ControlKind::CentredStatic, 8, 12, 88, 36},
                      {3, ControlKind::Static, 12, 52, 80, 8},
                      {-1, ControlKind::Static, 8, 68, 92, 8},
                      {1000, ControlKind::PushButton, 48, 84, 40, 12},
                  });
  EXPECT_EQ(TextOf(t, 1), "Farsk");
  EXPECT_EQ(TextOf(t, 1000), "OK");
  // The product's name with its version, the name with the year, a contact.
  const std::string version = TextOf(t, 2), copyright = TextOf(t, 3);
  EXPECT_NE(version.find("Farsk"), std::string::npos) << version;
  // Written out by hand, so a new version number in the template has to be entered here as well.
  EXPECT_NE(version.find("0.1.2"), std::string::npos) << version;
  EXPECT_NE(copyright.find("Farsk"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("1999"), std::string::npos) << copyright;
  EXPECT_FALSE(TextOf(t, -1).empty());
}

}  // namespace
