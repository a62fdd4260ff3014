// path_tracking.h: follows the one-pixel skeleton in the raster and cuts it
// into paths for line fitting.
//
// Owns `gJunctionList`. Tracking walks the skeleton pixel by pixel inside
// the inner rectangle of `gWorkWindow` (two pixels in from every side),
// hands every step to `AppendSegment` and calls `ProcessPath` when a path
// ends at an end point, a junction or a corner. Every pixel it passes is
// made white, so each is tracked once; junctions are kept in the list and
// tracked again until none of their branches is left. Invariants:
//   - nodes are numbered 1 .. `Count`; entry 0 is a zero sentinel;
//   - `Current` <= `Count`; nodes after `Current` have not been current.
// After `TrackPaths` every pixel of the inner rectangle is white.
#pragma once
#include <array>
#include <cstdint>

namespace vectorise {

// A push into a full list moves the current node and the pending nodes
// after it to the front; when all of them are still pending the pixel is
// not recorded (its branches stay black and are found by the raster scan).
inline constexpr int32_t kMaxJunctions = 3998;

// Node states.
inline constexpr int16_t kNodeDone = 0, kNodePending = 1, kNodeQuiet = -1;

// Direction codes clockwise from up-left: 0 up-left, 1 up, 2 up-right,
// 3 right, 4 down-right, 5 down, 6 down-left, 7 left. ORDER DIRECTION
inline constexpr int32_t kDirDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
inline constexpr int32_t kDirDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

struct JunctionList {
  int32_t Count = 0;    // highest node number in use
  int32_t Current = 0;  // node whose branches are being tracked
  std::array<int32_t, kMaxJunctions + 1> JunctionX{}, JunctionY{};  // node pixel
  std::array<int16_t, kMaxJunctions + 1> JunctionState{};    // kNodePending, kNodeQuiet, kNodeDone
  std::array<int16_t, kMaxJunctions + 1> JunctionSkipDir{};  // direction not taken first, or -1
};
extern JunctionList gJunctionList;

// Figures of the last `TrackPaths`, for tests and the benchmark.
struct TrackingStats {
  int64_t Paths = 0;          // paths ended (`ProcessPath` calls by the end of a path)
  int64_t Segments = 0;       // steps handed to `AppendSegment`
  int64_t Restarts = 0;       // junction list restarts
  int64_t RefusedPushes = 0;  // pixels not recorded because the list was full
  int64_t Rescans = 0;        // extra raster scans for pixels left behind
  int64_t RetiredNodes = 0;   // resumed nodes retired because nothing changed
  int64_t DroppedNodes = 0;   // nodes dropped when the resume budget ran out
};
extern TrackingStats gTrackingStats;

// Where tracking hands its steps: nullptr (the default) is line fitting's
// `AppendSegment`. Tests set it to watch the steps themselves.
using SegmentSink = int (*)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
extern SegmentSink gSegmentSink;

// Tracks every black pixel of the inner rectangle of `gWorkWindow` in
// `gRasterImage`, feeding line fitting. Leaves the inner rectangle white.
void TrackPaths();

// Start-up state.
void ResetPathTracking();

}  // namespace vectorise
