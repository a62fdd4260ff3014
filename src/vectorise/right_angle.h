// right_angle.h: repairs of the thinned skeleton where strokes meet at a
// right angle, before tracking.
//
// Thinning leaves strokes that stop one pixel short of the stroke they run
// into, collinear pieces separated by a one- or two-pixel gap with a detour
// pixel beside it, and pixels sticking out diagonally at corners; tracking
// would turn each into short extra lines. Both passes change
// `gRasterImage` in place inside `gWorkWindow` and see their own earlier
// changes. They scan rows Top + 4 .. Bottom - 4 and columns Left + 4 ..
// Right - 4; every pixel they read or set outside the window counts as
// white and is left alone.
#pragma once

namespace vectorise {

// Works on the 3 x 3 neighbourhood of each skeleton pixel and a few pixels
// beyond: closes one-pixel gaps at T and L joints and pulls corner pixels
// back into their stroke.
void RightAnglePass1();

// Works along horizontal runs, measuring the horizontal and vertical runs
// that meet them (a run of 6 or more pixels is long): squares corners,
// joins long runs across one- and two-pixel gaps, straightens detours.
void RightAnglePass2();

}  // namespace vectorise
