// navigation_test.cpp: the coordinate field, dropped files and the
// standard shortcuts, through the shell's window events.
#include <filesystem>
#include <string>

#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "shell/file_commands.h"
#include "shell/file_names.h"
#include "shell/navigation.h"
#include "shell_fixture.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::EventKind;
using platform::script::EventsOf;

// Exercises what reaches the shell from its window other than menus and the mouse: the coordinate
// text for a point, a dropped file, and the save shortcut. Set-up writes a 100 x 50 bitmap but
// opens nothing, so a test opens it itself by dropping it. The outcome is read from the global
// raster, vector and file name state and from the recorded questions, dialogs and status texts.
class Navigation : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    dir_ = testsupport::ScratchDir();
    site_ = dir_ + "/Site.BMP";
    shelltest::WriteBmp(site_, 100, 50, {{3, 3}});
  }
  std::string dir_, site_;
};

TEST_F(Navigation, CoordinatesInPixelsAndDrawingUnits) {
  ASSERT_TRUE(shell::OpenDroppedFile(site_));
  // 100 x 50 in an 800 x 600 view: 8 points per pixel.
  const int32_t top = display::kToolbarHeight;
  // The extra 3 points land inside the 8-point cell: 83 / 8 and 163 / 8 both round down, to pixel
  // 10, 20.
  EXPECT_EQ(shell::CoordinateText(8 * 10 + 3, top + 8 * 20 + 3), "10, 20 px");
  // Up to here only pixels are shown. With a scale and a unit set, the drawing position follows:
  // 10 * 0.5 = 5.000 across and 30 * 0.5 = 15.000 up.
  vectors::gDxfScale = 0.5;
  vectors::gVectorScale.Units = vectors::kMillimetres;
  // y turns upwards as in the DXF: (50 - 20) * 0.5.
  EXPECT_EQ(shell::CoordinateText(8 * 10 + 3, top + 8 * 20 + 3),
            "10, 20 px   5.000, 15.000 mm");
  // Point 805 is column 100, one past the last column 99, so the text is empty.
  EXPECT_EQ(shell::CoordinateText(8 * 100 + 5, top + 10), "") << "right of the picture";
}

TEST_F(Navigation, DroppedFilesOpenByTheirExtension) {
  struct Case {
    const char* why;
    const char* name;
    bool taken;
  };
  constexpr Case kCases[] = {
      {"a scan, extension in capitals", "Site.BMP", true},
      {"a text file", "notes.txt", false},
      {"no extension", "README", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string path = dir_ + "/" + c.name;
    // Site.BMP already exists from set-up and must keep its real contents; only the other names
    // get a dummy byte.
    if (!std::filesystem::exists(path)) testsupport::WriteFileBytes(path, "x");
    EXPECT_EQ(shell::OpenDroppedFile(path), c.taken);
  }
  EXPECT_TRUE(raster::gRasterImage.RasterOpen);
  // A DXF written here opens as the drawing.
  ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
  // Queued before the save command, which asks for the name of the new drawing.
  platform::script::QueueFileChoice(dir_ + "/Roof.dxf");
  shell::Dispatch(shell::kSaveDxfAsCommand);
  shell::Dispatch(shell::kCloseVectorCommand);
  EXPECT_TRUE(shell::OpenDroppedFile(dir_ + "/Roof.dxf"));
  EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);
  EXPECT_EQ(shell::gFileNames.VectorPath, dir_ + "/Roof.dxf");
  // The newest file stands at the front of the recent list.
  EXPECT_EQ(shell::gFileNames.RecentFiles.front(), dir_ + "/Roof.dxf");
}

TEST_F(Navigation, ADropOverEditsAsksFirst) {
  ASSERT_TRUE(shell::OpenDroppedFile(site_));
  raster::gRasterImage.RasterChanged = true;
  platform::script::QueueChoice(platform::Choice::Cancel);
  // True means the shell recognised the file and dealt with the drop, not that it was loaded; here
  // Cancel stopped the loading.
  EXPECT_TRUE(shell::OpenDroppedFile(site_)) << "taken, and answered";
  EXPECT_TRUE(raster::gRasterImage.RasterChanged) << "Cancel kept the edits";
  EXPECT_EQ(EventsOf(EventKind::Question).size(), 1u);
}

TEST_F(Navigation, CtrlSSavesWhatIsOpen) {
  const platform::WindowEvents e = shell::MakeWindowEvents();
  ASSERT_TRUE(shell::OpenDroppedFile(site_));
  // The same shortcut saves a different file depending on what is open: the raster when it is
  // alone, the drawing once there is one.
  e.Command(shell::kSaveShortcutCommand);  // only a raster: Save Raster
  EXPECT_EQ(EventsOf(EventKind::Status).back().text, "Raster file saved");
  ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
  platform::script::QueueFileChoice(dir_ + "/Site.dxf");
  e.Command(shell::kSaveShortcutCommand);  // an untitled drawing: its name is asked
  EXPECT_EQ(EventsOf(EventKind::FileDialog).back().title, "Save As Vector File");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Site.dxf"));
  // The shortcut keys are on keys the table leaves free.
  for (const auto& k : shell::StandardShortcuts())
    for (const auto& t : shell::AcceleratorTable())
      EXPECT_FALSE(t.Key == k.Key && t.Modifiers == k.Modifiers) << "key " << k.Key;
}

}  // namespace
