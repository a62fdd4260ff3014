// refine.cpp: the refinement switch (see refine.h).
#include "refine/refine.h"

namespace refine {

RefineState gRefineState;

void ResetRefineState() { gRefineState = RefineState{}; }

}  // namespace refine
