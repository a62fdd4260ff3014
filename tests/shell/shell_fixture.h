// shell_fixture.h: the fixture of the shell and display tests: the program
// at start-up with the menus in their start state and a laid-out view, and
// small raster files made in code.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "display/drawing.h"
#include "display/view.h"
#include "platform/headless/script.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "support/scripted_test.h"

namespace shelltest {

// A client area whose view is `viewWidth` x `viewHeight` points (scroll
// bars 16 points thick).
inline constexpr int32_t kScrollBar = 16;
inline void LayOutView(int32_t viewWidth, int32_t viewHeight) {
  display::Layout(viewWidth + kScrollBar + 1,
                  viewHeight + display::kStatusBarHeight + display::kToolbarHeight + kScrollBar + 1,
                  kScrollBar, kScrollBar);
}

// Writes a 1-bit BMP of `width` x `height` with the listed pixels black.
void WriteBmp(const std::string& path, int32_t width, int32_t height,
              const std::vector<std::pair<int32_t, int32_t>>& black = {});

// Puts an all-white raster of the given size in the store as if loaded
// (no file), with the window on the whole image.
void OpenBlankRaster(int32_t width, int32_t height);

class ShellTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace shelltest
