// toolbar.cpp: see toolbar.h.
#include "display/toolbar.h"

#include "display/view.h"

namespace display {

// Finds the button under a point by half-open bounds (where two touch, x = 58 belongs to button 2,
// not button 1), packs the strip's measurements for the platform, and disables or enables runs of
// buttons.
int ToolbarHitTest(int32_t x, int32_t y) {
  if (y >= kToolbarHeight) return -1;
  for (int i = 0; i < kButtonCount; ++i) {
    int32_t left = kButtonX[std::size_t(i)];
    if (x >= left && x < left + kButtonWidth && y >= kButtonY && y < kButtonY + kButtonHeight)
      return i;
  }
  return -1;
}

platform::ToolbarLayout MakeToolbarLayout() {
  platform::ToolbarLayout t;
  t.ButtonX.assign(kButtonX.begin(), kButtonX.end());
  t.ButtonY = kButtonY;
  t.ButtonWidth = kButtonWidth;
  t.ButtonHeight = kButtonHeight;
  t.GlyphX0 = kGlyphX0;
  t.GlyphStep = kGlyphStep;
  t.GlyphY = kGlyphY;
  t.Height = kToolbarHeight;
  t.StatusBarHeight = kStatusBarHeight;
  return t;
}

void DisableButtons(int first, int last) {
  for (int i = first; i <= last; ++i)
    platform::DrawToolbarButton(i, platform::ButtonState::Disabled);
}

// Only a disabled button is changed; one in another state keeps it and is not redrawn, so repeated
// calls do no harm.
void EnableButtons(int first, int last) {
  for (int i = first; i <= last; ++i)
    if (platform::ToolbarButton(i) == platform::ButtonState::Disabled)
      platform::DrawToolbarButton(i, platform::ButtonState::Released);
}

}  // namespace display
