// line_batch.h: the records line fitting fills and the optimisation passes
// clean up: the current path's segments, their corner marks, and the batch
// of fitted lines waiting to be written.
//
// Owns `gPathSegments`, `gCornerMarks` and `gLineBatch` (line_fitting.cpp
// defines them). Invariants:
//   - every array is numbered from 1; slot 0 is unused, and the node arrays
//     carry two spare slots past the last node (n + 1, n + 2) so a sort that
//     peeks one slot beyond the batch stays inside the array;
//   - line k of the batch owns nodes 2k - 1 (first end) and 2k (second end),
//     so `BatchCount` is always even;
//   - coordinates are raster pixels (x to the right, y downwards) held as
//     int32: images may be up to 65535 pixels wide, beyond a 16-bit field.
#pragma once
#include <array>
#include <cstdint>

namespace vectorise {

// Capacities. A path longer than kMaxPathSegments steps is fitted in pieces
// (`AppendSegment` fits the pending ones and starts again). A batch that
// reaches kMaxBatchNodes nodes (kMaxBatchLines lines) is flushed to the work
// file at once. Snap moves past kMaxSnapMoves in one batch are not recorded:
// the end is still snapped, but connected nodes are not carried along.
inline constexpr int32_t kMaxPathSegments = 4000;
inline constexpr int32_t kMaxBatchLines = 4000;
inline constexpr int32_t kMaxBatchNodes = 2 * kMaxBatchLines;
inline constexpr int32_t kMaxSnapMoves = 2000;

// Segment flags.
inline constexpr int16_t kSegRemoved = 0, kSegKept = 1, kSegRunHead = 2;
// Corner marks.
inline constexpr int16_t kNoCorner = 0, kRunEndBeforeCorner = 1, kRunStartAfterCorner = 2;

// Line types (`NodeType`).
inline constexpr int16_t kTypePoint = 0;             // both ends equal
inline constexpr int16_t kTypeHorizontal = 1;        // y1 = y2
inline constexpr int16_t kTypeVertical = 2;          // x1 = x2
inline constexpr int16_t kTypeDiagonalOpposite = 3;  // x and y lengths of opposite signs
inline constexpr int16_t kTypeDiagonalSame = 4;      // x and y lengths of the same sign
inline constexpr int16_t kTypeDeleted = 5;  // set by the optimisation passes; never written

// Signed inclusive length from a to b: (b - a) + 1 when b >= a, else
// (b - a) - 1. A single pixel has length 1, one step right 2, left -2.
inline constexpr int32_t SignedLength(int32_t a, int32_t b) {
  return b >= a ? (b - a) + 1 : (b - a) - 1;
}

// The segments of the current path, 1 .. `Count`.
struct PathSegments {
  int32_t Count = 0;
  std::array<int16_t, kMaxPathSegments + 2> SegFlag{};         // kSegRemoved, kSegKept, kSegRunHead
  std::array<int32_t, kMaxPathSegments + 2> SegX1{}, SegY1{};  // start pixel
  std::array<int32_t, kMaxPathSegments + 2> SegX2{}, SegY2{};  // end pixel
  std::array<int32_t, kMaxPathSegments + 2> SegLenX{}, SegLenY{};  // `SignedLength` of x and y
};

// One mark per segment number (kNoCorner, kRunEndBeforeCorner,
// kRunStartAfterCorner).
struct CornerMarks {
  std::array<int16_t, kMaxPathSegments + 2> Mark{};
};

// End-point moves recorded when an end is snapped, 1 .. `Count`.
struct SnapMoves {
  int32_t Count = 0;
  std::array<int32_t, kMaxSnapMoves + 2> OldX{}, OldY{}, NewX{}, NewY{};
};

// The fitted lines of the run not yet written, nodes 1 .. `BatchCount`.
struct LineBatch {
  int32_t BatchCount = 0;  // nodes in use (2 per line)
  int32_t FinalFlush = 0;  // 1: the next `StoreLine` adds nothing and flushes
  std::array<int32_t, kMaxBatchNodes + 3> NodeX{}, NodeY{};  // end point, pixels
  std::array<int16_t, kMaxBatchNodes + 3> NodeType{};        // type of the node's line
  std::array<int32_t, kMaxBatchNodes + 3> NodeId{};          // the node's own number
  std::array<int32_t, kMaxBatchNodes + 3> NodeLength{};      // max(|dx| + 1, |dy| + 1) of the line
  std::array<uint8_t, kMaxBatchLines + 2> LineReversed{};    // per line: stored with ends swapped
  SnapMoves Moves;                                           // the batch's end moves
};

extern PathSegments gPathSegments;
extern CornerMarks gCornerMarks;
extern LineBatch gLineBatch;

// The optimisation passes run on a batch before it is written (scanline
// drawings excepted). nullptr (the default) writes the batch as fitted. The
// optimisation module sets it; the flush calls it once per batch after
// counting the batch in `gRunState.SnapShotCount`. The passes may move
// nodes, retype lines (type 5 deletes) and must leave `BatchCount`, the
// node numbering and `LineReversed` as they found them; the flush empties
// `Moves`' count afterwards in any case.
using OptimiseBatchHook = void (*)(LineBatch& batch);
extern OptimiseBatchHook gOptimiseBatch;

// Empties the segments, the marks, the batch and its moves (start of a run,
// tests).
void ResetLineBatch();

}  // namespace vectorise
