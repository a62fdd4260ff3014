// refine.h: the refinement switch.
//
// Owns `gRefineState`. With refinement off a conversion follows the
// classic rules only and writes the classic DXF byte for byte; with it on
// (the program's start-up state) the run adds the stages of this folder:
// scan clean-up before thinning, and the vector refits after the classic
// stages. The switch is kept outside the settings, defaults and batch
// files, whose formats do not change: drawmill-cli takes `--classic`, the
// desktop program keeps it in its own configuration file.
#pragma once
#include <cstdint>

namespace refine {

struct RefineState {
  int32_t Enabled = 1;  // 1: refined run (default), 0: classic run
};
extern RefineState gRefineState;

inline bool RefinementOn() { return gRefineState.Enabled != 0; }

// Start-up state: refinement on.
void ResetRefineState();

}  // namespace refine
