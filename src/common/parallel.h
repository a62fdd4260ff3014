// parallel.h: running independent pieces of one job on several threads.
//
// The engine's data-parallel stages (thinning, the right-angle passes) cut
// their work into pieces that touch disjoint rows and hand them to
// `RunPieces`. Nothing here calls the platform: the pieces must not either
// (progress and messages stay on the calling thread).
#pragma once
#include <cstdint>
#include <functional>

namespace common {

// Threads a stage may use: the processors this process may run on (its
// affinity mask, so `taskset -c 0` means 1), or the value of the
// environment variable DRAWMILL_THREADS when that is a number from 1 to 256.
int32_t WorkerThreads();

// Calls `piece`(i) once for every i in 0 .. count - 1, on up to
// `WorkerThreads()` threads (the calling one among them, the others kept
// waiting between calls), and returns when all have returned. Pieces are
// taken in ascending order as threads come free. With one thread or one
// piece, or while another call is running (a piece calling this), every
// piece runs on the caller.
void RunPieces(int32_t count, const std::function<void(int32_t)>& piece);

}  // namespace common
