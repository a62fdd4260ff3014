// reset_program.h: putting every module back into the program's start-up
// state, shared by the GoogleTest fixture (scripted_test.h) and the fuzz
// targets (tests/fuzz), so the two cannot drift apart. No GoogleTest here.
#pragma once

namespace testsupport {

// Resets the scripted platform, the menus, the allocation and write hooks
// and every module's program-wide records; the data folder is the build
// tree's share/drawmill.
void ResetProgram();

}  // namespace testsupport
