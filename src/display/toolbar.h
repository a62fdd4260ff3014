// toolbar.h: the toolbar strip's layout: where the 31 buttons lie, where
// their glyphs lie in the "BUTTONS" bitmap, and which button a point hits.
// The platform draws the buttons in the state the shell gives each one.
#pragma once
#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace display {

inline constexpr int kButtonCount = 31;
inline constexpr int32_t kButtonWidth = 24, kButtonHeight = 22, kButtonY = 5;
// Left edges, client points; the gaps group the buttons.
inline constexpr std::array<int32_t, kButtonCount> kButtonX = {
    4,   34,  58,  82,  106, 130, 154, 184, 208, 234, 258, 284, 308, 332, 356, 380,
    404, 428, 452, 476, 500, 526, 550, 574, 598, 622, 646, 670, 700, 724, 748};
static_assert(kButtonX.size() == kButtonCount);
// Glyph i is the 16 x 15 piece at (kGlyphX0 + kGlyphStep * i, kGlyphY).
inline constexpr int32_t kGlyphWidth = 16, kGlyphHeight = 15, kGlyphX0 = 4, kGlyphStep = 24,
                         kGlyphY = 3;

// The button under a client point, or -1.
int ToolbarHitTest(int32_t x, int32_t y);
// The layout for the platform.
platform::ToolbarLayout MakeToolbarLayout();
// Buttons a..b (inclusive): disable (which also releases them), enable
// (released), or redraw in the state they have.
void DisableButtons(int first, int last);
void EnableButtons(int first, int last);

}  // namespace display
