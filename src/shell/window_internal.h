// window_internal.h: what the shell's command handlers and its window
// events share.
#pragma once
#include <cstdint>

namespace shell {

// "Rotate Image by Line" (298) runs as a line tool whose line is not drawn
// into the image: its id stands in `ActiveTool` while it waits.
inline constexpr int kReferenceLineTool = 298;
// At the release of the reference line (screen points): the previous tool
// comes back and the image is turned by the line's angle.
void FinishReferenceLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace shell
