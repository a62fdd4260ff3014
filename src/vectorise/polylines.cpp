// polylines.cpp: polylines made from and turned back into lines (see
// polylines.h).
//
// `MakePolylines` walks the range once. At record i it grows a chain
// forward: each following line that starts where the chain ends (after
// the line in hand was turned round when both share a start) becomes a
// `Link` 2 segment; a deleted record or a point is stepped over without
// ending the walk, any other live record ends it. A line that began no
// chain may still join the latest chain from the front, when it starts
// where that chain starts.
#include "vectorise/polylines.h"

#include <algorithm>

#include "platform/platform.h"
#include "vectorise/record_cache.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace vectorise {

namespace {

using vectors::VectorRecord;

// Advances the bar every `step` items after the first advance at the start.
struct Progress {
  int32_t step = 1;
  void Begin(int32_t total) {
    step = std::max<int32_t>(1, (total + 10) / 10);
    platform::ProgressBar(0);
    platform::ProgressBar(1);
  }
  void Item(int32_t k) const {
    if (k > 0 && k % step == 0) platform::ProgressBar(1);
  }
  static void End() {
    platform::ProgressBar(2);
    platform::ProgressBar(0);
  }
};

// The records of the pass, read once (see record_cache.h).
RecordCache gRecords;

void Write(int32_t index, const VectorRecord& r) { gRecords.Write(index, r); }

// The two points exchanged exactly. (Truncating the new end point to whole
// pixels, as an older form of this pass did, moves the ends of lines read
// from a drawing file by up to a pixel and then misses the very join the
// reversal was made for; run output holds whole pixels either way.)
void Reverse(VectorRecord& r) {
  std::swap(r.X1, r.X2);
  std::swap(r.Y1, r.Y2);
}

bool IsLine(const VectorRecord& r) { return r.Kind == vectors::kLine; }
bool IsChainSegment(const VectorRecord& r) {
  return r.Kind == vectors::kPolySegment && r.Link == 2;
}

// The latest chain of the pass: where it lies and how its first segment
// starts.
struct Chain {
  bool made = false;
  int32_t start = 0, last = 0;  // record numbers of its first and last segment
  VectorRecord first;           // its first segment
};

// Grows a chain forward from record `i` (held in `a`). Returns the record
// the walk ended on (the last A) and its number in `aPos`.
VectorRecord GrowChain(int32_t i, VectorRecord a, int32_t count, Chain& chain, int32_t& aPos) {
  aPos = i;
  for (int32_t j = i + 1; j < count; ++j) {
    VectorRecord n;
    if (!gRecords.Read(j, n)) break;
    if (IsLine(n) && ((a.X1 == n.X1 && a.Y1 == n.Y1) || (a.X2 == n.X2 && a.Y2 == n.Y2))) {
      if (IsLine(a)) {
        Reverse(a);
        Write(aPos, a);
      } else {
        Reverse(n);  // in hand only; written below if it joins
      }
    }
    if (IsLine(n) && (IsLine(a) || IsChainSegment(a))) {
      if (a.X2 != n.X1 || a.Y2 != n.Y1) break;
      if (IsLine(a)) {
        a.Kind = vectors::kPolySegment;
        a.Link = 1;
        Write(aPos, a);
        chain.made = true;
        chain.start = aPos;
        chain.first = a;
        chain.last = aPos;
      }
      n.Kind = vectors::kPolySegment;
      n.Link = 2;
      Write(j, n);
      // An older polyline grown at its end is not the latest chain.
      if (chain.made && chain.last == aPos) chain.last = j;
    } else if (n.Kind > 0 && n.Kind != vectors::kPoint) {
      break;
    }
    a = n;
    aPos = j;
  }
  return a;
}

// Puts line `a` (record `i`, after the chain) reversed in front of the
// chain. The records from the chain's start to the one before `i` move one
// slot along, the former first segment becoming a `Link` 2 segment; `a`
// goes into the chain's start slot. Order is kept, nothing is lost.
void Prepend(int32_t i, VectorRecord a, Chain& chain) {
  for (int32_t k = i - 1; k >= chain.start; --k) {
    VectorRecord r;
    if (!gRecords.Read(k, r)) return;  // cannot happen below the count
    if (k == chain.start) r.Link = 2;
    Write(k + 1, r);
  }
  Reverse(a);
  a.Kind = vectors::kPolySegment;
  a.Link = 1;
  Write(chain.start, a);
  chain.last += 1;
  // The polyline now begins at the far end of `a`: a later line may join
  // it only there (joining at the old first point would leave a gap that
  // the DXF writer draws as a segment nobody traced).
  chain.first = a;
}

}  // namespace

void MakePolylines() {
  auto& run = gRunState;
  if (run.ArcStartMark - run.VectorUndoMark < 2) return;
  platform::StatusLine("Making PolyLines .. ");
  Progress progress;
  progress.Begin(run.ArcStartMark - run.VectorUndoMark);

  const int32_t first = std::max<int32_t>(0, run.VectorUndoMark);
  gRecords.Load(first);
  Chain chain;
  for (int32_t i = first; i < vectors::gVectorsWorkFile.RecordCount; ++i) {
    progress.Item(i - first);
    VectorRecord a;
    if (!gRecords.Read(i, a)) break;
    // Only a line or a chain's segment can grow or join a chain; walking
    // on from anything else reads records and changes none.
    if (!IsLine(a) && !IsChainSegment(a)) continue;
    int32_t aPos = i;
    a = GrowChain(i, a, vectors::gVectorsWorkFile.RecordCount, chain, aPos);
    if (IsLine(a) && aPos == i && chain.made && chain.start < i && chain.first.X1 == a.X1 &&
        chain.first.Y1 == a.Y1)
      Prepend(i, a, chain);
  }
  gRecords = RecordCache{};
  vectors::Flush();
  Progress::End();
}

void UnmakePolylines() {
  auto& file = vectors::gVectorsWorkFile;
  if (file.RecordCount == 1) return;
  platform::StatusLine("UnMaking PolyLines .. ");
  Progress progress;
  progress.Begin(file.RecordCount);
  gRecords.Load(0);
  for (int32_t i = 0; i < file.RecordCount; ++i) {
    progress.Item(i);
    VectorRecord r;
    if (!gRecords.Read(i, r)) break;
    if (r.Kind != vectors::kPolySegment) continue;
    r.Kind = vectors::kLine;
    r.Link = 1;
    Write(i, r);
  }
  gRecords = RecordCache{};
  vectors::Flush();
  Progress::End();
}

void MakePolylinesCommand() {
  gRunState.VectorUndoMark = 0;
  gRunState.ArcStartMark = vectors::gVectorsWorkFile.RecordCount;
  MakePolylines();
  platform::RepaintWindow();
}

void UnmakePolylinesCommand() {
  gRunState.VectorUndoMark = 0;
  gRunState.ArcStartMark = vectors::gVectorsWorkFile.RecordCount;
  UnmakePolylines();
  platform::RepaintWindow();
}

}  // namespace vectorise
