// mirror.h: what each platform does when the shared menu state changes.
// The headless platform does nothing; the desktop program updates its
// actions and toolbar.
#pragma once
#include "platform/platform.h"

namespace platform {
void MenuItemMirror(int id);
void DrawToolbarButtonMirror(int button, ButtonState state);
}  // namespace platform
