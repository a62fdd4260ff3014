// optimise.h: the clean-up passes a batch of fitted lines goes through
// before it is written.
//
// Works on the `LineBatch` of line_batch.h in place: node n of line k is
// 2k - 1 or 2k, and the partner of a first (odd) node n is n + 1. A line is
// deleted by giving both its nodes type 5 (kTypeDeleted); a line whose
// first node has type 5 counts as deleted and is not written. Lines are
// connected when a node of one has exactly the point of a node of the
// other. The passes move nodes and retype lines; they never add or remove
// nodes, renumber them or touch `LineReversed`. Nothing carries over from
// one batch to the next.
//
// Before every pass the nodes are sorted by a key with a fixed exchange
// sort (gap halving, bubble sweeps per gap); which of two nodes with equal
// keys comes first decides what several passes do, so the order of equal
// keys is part of the behaviour. Every search around a sorted slot stays
// inside slots 1 .. `BatchCount`.
//
// The distances come from `gVectorSettings` (pixels): `PassThroSnap`,
// `CornerSnap`, `HVSnap`, and the flag `Orthogonality`. Pixels are read
// from the run's `PreparedCopy` (the skeleton) and its start copy (the
// raster as loaded), through `gWorkWindow`.
#pragma once
#include <cstdint>

#include "vectorise/line_batch.h"

namespace vectorise {

// The whole sequence on `batch`, in this order: carry snapped ends over to
// the lines that shared them (the only step for a sketch drawing);
// pass-through stubs; short links (pass-throughs, then corners twice);
// collinear joins of vertical, then horizontal lines; end snaps onto
// horizontal and vertical lines (with `HVSnap` above 0); diagonal merges;
// squaring of nearly orthogonal lines (with `Orthogonality`); corner joins
// of horizontal and vertical lines (with `CornerSnap` above 0). Each pass
// shows its StatusLine text. Empties `batch.Moves`.
void OptimiseBatch(LineBatch& batch);

// Points `gOptimiseBatch` at `OptimiseBatch`. The run driver calls it
// before tracking; a library's static initialiser would be dropped by the
// linker when nothing else references this file.
void RegisterOptimiser();

// The sort all passes use, exposed for its tests: sorts `order[1 .. n]`
// by ascending `key[1 .. n]` (both arrays are permuted together). Gap
// n / 2, halved down to 1; per gap, sweeps over i = 1 .. limit swap slots
// i and i + gap when key[i] > key[i + gap], the next sweep's limit being
// the last swapped i - gap, until a sweep swaps nothing.
void ExchangeSort(double* key, int32_t* order, int32_t n);

}  // namespace vectorise
