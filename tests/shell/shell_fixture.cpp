// shell_fixture.cpp: see shell_fixture.h.
#include "shell_fixture.h"

#include <cstdlib>

#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "vectors/vector_scale.h"

namespace shelltest {

// Builds the global raster, window and shell state that the tests start from. OpenBlankRaster sets
// the image sizes before AllocateImage and resets the window and derived view values after it.
// WriteBmp draws and saves through that same global store and then resets it, so it replaces a
// raster that was open. SetUp resets the shell before it lays out the view, and TearDown empties
// the tool hooks.
void OpenBlankRaster(int32_t width, int32_t height) {
  auto& img = raster::gRasterImage;
  img.Width = width;
  img.Height = height;
  img.Stride = raster::StrideFor(width);
  img.FileRowBytes = img.Stride;
  img.ImageBytes = int64_t(img.Stride) * height;
  img.Planes = img.BitsPerPixel = 1;
  ASSERT_EQ(raster::AllocateImage(), raster::kOk);
  img.RasterOpen = true;
  raster::ResetWorkWindow();
  display::RefreshDerived();
}

void WriteBmp(const std::string& path, int32_t width, int32_t height,
              const std::vector<std::pair<int32_t, int32_t>>& black) {
  OpenBlankRaster(width, height);
  for (auto [x, y] : black) raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, y);
  ASSERT_EQ(raster::SaveRaster(path, raster::kSaveBmp), raster::kOk);
  raster::ResetRasterStore();
}

void ShellTest::SetUp() {
  testsupport::ScriptedTest::SetUp();
  // Exit writes the session file to the configuration folder: a folder of
  // the test's own, never the home of whoever runs the tests.
  static const std::string config = testsupport::ScratchDir() + "/config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  vectors::ResetVectorScale();
  shell::ResetShell();
  shell::ApplyStartState();
  LayOutView(800, 600);
  // Cleared after the start-up calls, so that the log holds just what the test itself draws.
  platform::script::ClearDrawLog();
  platform::script::SetCursorPosition(false);
  platform::script::ClearTranscript();
}

void ShellTest::TearDown() {
  testsupport::ScriptedTest::TearDown();
  shell::gRasterToolHooks = {};
  shell::gVectorToolHooks = {};
}

}  // namespace shelltest
