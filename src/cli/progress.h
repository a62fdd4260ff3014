// progress.h: the command line's progress display on stderr, fed by the
// same `StatusLine` and `ProgressBar` calls the engine makes. On a terminal
// one line is redrawn in place ("[####      ] Reading Raster File .."); on
// anything else each new status text is one plain line.
#pragma once

namespace cli {

void StartProgressDisplay(bool quiet);
void EndProgressDisplay();  // finishes the terminal line

}  // namespace cli
