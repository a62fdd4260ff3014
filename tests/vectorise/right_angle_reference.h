// right_angle_reference.h: the earlier implementation of
// `vectorise::RightAnglePass1` and `RightAnglePass2`, kept for the
// differential test.
#pragma once

namespace reference {

void ReferenceRightAnglePass1();
void ReferenceRightAnglePass2();

}  // namespace reference
