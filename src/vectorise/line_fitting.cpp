// line_fitting.cpp: from one-pixel steps to straight lines (see
// line_fitting.h), and the line batch's way to the work file.
#include "vectorise/line_fitting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace vectorise {

PathSegments gPathSegments;
CornerMarks gCornerMarks;
LineBatch gLineBatch;
OptimiseBatchHook gOptimiseBatch = nullptr;

namespace {

// Bounding boxes start empty with minima above any coordinate and maxima
// at 0. The sentinel is past every int32 pixel, not a 16-bit value, so a
// path far right on a wide image still widens the box.
constexpr int32_t kEmptyBoxMin = std::numeric_limits<int32_t>::max();
// `LineDeviation` below 1: lines grow without a length limit.
constexpr int32_t kNoLengthLimit = std::numeric_limits<int32_t>::max();

// Snap margin of the orthogonal fit, pixels: the outline route's skeleton
// is its own reference, every other drawing is checked against the raster
// as loaded, whose strokes are wider.
constexpr int32_t kOutlineMargin = 1, kLoadedRasterMargin = 3;

PathSegments& Seg() { return gPathSegments; }

void SetSegment(int32_t i, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto& s = Seg();
  s.SegX1[i] = x1;
  s.SegY1[i] = y1;
  s.SegX2[i] = x2;
  s.SegY2[i] = y2;
  s.SegLenX[i] = SignedLength(x1, x2);
  s.SegLenY[i] = SignedLength(y1, y2);
}

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

void RecordMove(int32_t oldX, int32_t oldY, int32_t newX, int32_t newY) {
  auto& m = gLineBatch.Moves;
  if (m.Count >= kMaxSnapMoves) return;  // the snap happens; the move is not carried along
  ++m.Count;
  m.OldX[m.Count] = oldX;
  m.OldY[m.Count] = oldY;
  m.NewX[m.Count] = newX;
  m.NewY[m.Count] = newY;
}

// Keeps the segments with a flag other than 0, in order, renumbered from 1.
void Compact() {
  auto& s = Seg();
  int32_t n = 0;
  for (int32_t i = 1; i <= s.Count; ++i) {
    if (s.SegFlag[i] == kSegRemoved) continue;
    ++n;
    if (n != i) {
      s.SegFlag[n] = s.SegFlag[i];
      s.SegX1[n] = s.SegX1[i];
      s.SegY1[n] = s.SegY1[i];
      s.SegX2[n] = s.SegX2[i];
      s.SegY2[n] = s.SegY2[i];
      s.SegLenX[n] = s.SegLenX[i];
      s.SegLenY[n] = s.SegLenY[i];
    }
  }
  s.Count = n;
}

// Horizontal run through (a, b) in `r`: left over black pixels from (a, b)
// itself, not past Left + 1; right from (a + 1, b), not past Right - 1.
int32_t HorizontalRunLength(const RasterRef& r, int32_t a, int32_t b) {
  int32_t x = a;
  while (x >= r.Window.Left + 1 && RefIsBlack(r, x, b)) --x;
  const int32_t first = x + 1;
  x = a + 1;
  while (x <= r.Window.Right - 1 && RefIsBlack(r, x, b)) ++x;
  return (x - 1) - first + 1;
}

// --- Zigzags, runs ---------------------------------------------------------

struct PathShape {
  int32_t W = 0, H = 0, D = 0;  // box width, height, diagonal
  int32_t Steps = 0;            // segments taken into the box
};

// Two diagonal steps that together go two pixels along a column or a row
// become two straight steps: the bend moves one pixel from the start of the
// first towards the end of the second. Measures the path's box on the way.
PathShape StraightenZigzags() {
  auto& s = Seg();
  const int32_t c = s.Count;
  int32_t minX = kEmptyBoxMin, minY = kEmptyBoxMin, maxX = 0, maxY = 0;
  PathShape shape;
  int32_t i = 1;
  while (i < c - 1) {
    const bool column = s.SegLenX[i] + s.SegLenX[i + 1] == 0 && std::abs(s.SegLenY[i]) > 1 &&
                        std::abs(s.SegLenY[i + 1]) > 1;
    const bool row = s.SegLenY[i] + s.SegLenY[i + 1] == 0 && std::abs(s.SegLenX[i]) > 1 &&
                     std::abs(s.SegLenX[i + 1]) > 1;
    if (column || row) {
      const int32_t sx = s.SegX1[i], sy = s.SegY1[i];
      const int32_t ex = s.SegX2[i + 1], ey = s.SegY2[i + 1];
      int32_t bx = sx, by = sy;
      if (sx == ex)
        by = sy + Sign(ey - sy);
      else
        bx = sx + Sign(ex - sx);
      SetSegment(i, sx, sy, bx, by);
      SetSegment(i + 1, bx, by, ex, ey);
      i += 2;
    } else {
      i += 1;
    }
    minX = std::min({minX, s.SegX1[i], s.SegX2[i]});
    maxX = std::max({maxX, s.SegX1[i], s.SegX2[i]});
    minY = std::min({minY, s.SegY1[i], s.SegY2[i]});
    maxY = std::max({maxY, s.SegY1[i], s.SegY2[i]});
    ++shape.Steps;
  }
  // maxX >= 0 and minX <= INT32_MAX: the difference fits (an empty box
  // gives a large negative width and height).
  shape.W = int32_t(int64_t(maxX) - minX);
  shape.H = int32_t(int64_t(maxY) - minY);
  // An empty box has no diagonal: its hypot (about 3.04e9) does not fit an
  // int32. The fit below must not take such a path, so the diagonal is
  // INT32_MIN there (what the x86 conversion of the overflowed value gave,
  // now without the undefined conversion), which no step count is below.
  const double d = std::hypot(double(shape.W) + 1, double(shape.H) + 1);
  shape.D = d < 2147483647.0 ? int32_t(d) : std::numeric_limits<int32_t>::min();
  return shape;
}

// Single pixels are dropped; a step followed by equal steps absorbs them
// and becomes a run head reaching to the end of the last.
void MarkRuns() {
  auto& s = Seg();
  const int32_t c = s.Count;
  for (int32_t i = 1; i <= c; ++i) s.SegFlag[i] = kSegKept;
  int32_t i = 1;
  while (i <= c - 1) {
    const int32_t lx = s.SegLenX[i], ly = s.SegLenY[i];
    if (lx == 1 && ly == 1) {
      s.SegFlag[i] = kSegRemoved;
      ++i;
      continue;
    }
    int32_t j = i + 1;
    while (j <= c && s.SegLenX[j] == lx && s.SegLenY[j] == ly) {
      s.SegFlag[j] = kSegRemoved;
      ++j;
    }
    if (j > i + 1) {
      SetSegment(i, s.SegX1[i], s.SegY1[i], s.SegX2[j - 1], s.SegY2[j - 1]);
      s.SegFlag[i] = kSegRunHead;
    }
    i = j;
  }
}

// --- General merge ---------------------------------------------------------

void GeneralMerge(int32_t s0, int32_t s1) {
  auto& s = Seg();
  auto& marks = gCornerMarks.Mark;
  const auto& vs = settings::gVectorSettings;
  const RasterRef prepared = RunRaster(raster::gRasterBuffers.PreparedCopy);
  const int32_t limitL = vs.LineDeviation < 1 ? kNoLengthLimit : vs.LineDeviation;

  for (int32_t i = s0; i <= s1; ++i) marks[i] = kNoCorner;

  // The stroke's width at the path's start: a wide start counts as a long
  // horizontal run, so a vertical run soon after it makes a corner.
  enum class Axis { None, Horizontal, Vertical };
  Axis prevAxis = Axis::None;
  int32_t prevLength = 0, prevHead = 0;
  const int32_t w = HorizontalRunLength(prepared, s.SegX1[s0], s.SegY1[s0]);
  if (w >= 3) {
    prevAxis = Axis::Horizontal;
    prevLength = w;
    prevHead = s0;
    marks[s0] = kRunEndBeforeCorner;
  }

  // Corners: a long horizontal run after a long vertical one (or the other
  // way round) within a few segments.
  for (int32_t i = s0; i <= s1; ++i) {
    if (s.SegFlag[i] != kSegRunHead) continue;
    const int32_t ax = std::abs(s.SegLenX[i]), ay = std::abs(s.SegLenY[i]);
    if (ay == 1 && ax > 2) {
      if (prevAxis == Axis::Vertical && ax + prevLength > 6) {
        const int32_t p = prevHead + std::abs(s.SegLenY[prevHead]) - 1;
        if (std::abs(p - i) <= 5) {
          if (p >= 1 && p <= kMaxPathSegments + 1) marks[p] = kRunEndBeforeCorner;
          marks[i] = kRunStartAfterCorner;
        }
      }
      prevAxis = Axis::Horizontal;
      prevLength = ax;
      prevHead = i;
    } else if (ax == 1 && ay > 2) {
      if (prevAxis == Axis::Horizontal && ay + prevLength > 6) {
        const int32_t p = prevHead + std::abs(s.SegLenX[prevHead]) - 1;
        if (std::abs(p - i) <= 5) {
          if (p >= 1 && p <= kMaxPathSegments + 1) marks[p] = kRunEndBeforeCorner;
          marks[i] = kRunStartAfterCorner;
        }
      }
      prevAxis = Axis::Vertical;
      prevLength = ay;
      prevHead = i;
    }
  }

  // Back to single steps.
  for (int32_t i = s0; i <= s1; ++i) {
    if (s.SegFlag[i] == kSegRemoved) {
      s.SegFlag[i] = kSegKept;
    } else if (s.SegFlag[i] == kSegRunHead) {
      // A head is never the last segment, so i + 1 exists.
      s.SegX2[i] = s.SegX1[i + 1];
      s.SegY2[i] = s.SegY1[i + 1];
      s.SegLenX[i] = s.SegLenX[i + 1];
      s.SegLenY[i] = s.SegLenY[i + 1];
      s.SegFlag[i] = kSegKept;
    }
  }

  // Grow each line by the next step while it stays on the skeleton.
  for (int32_t i = s0; i <= s1 - 1; ++i) {
    if (marks[i + 1] != kNoCorner) continue;
    if (std::max(std::abs(s.SegLenX[i]), std::abs(s.SegLenY[i])) > limitL) continue;
    const int32_t xa = s.SegX1[i], ya = s.SegY1[i];
    const int32_t xb = s.SegX2[i + 1], yb = s.SegY2[i + 1];
    int32_t d = int32_t(std::abs(std::hypot(double(xa) - xb + 1, double(ya) - yb + 1))) / 10;
    const int32_t m = CountMisses(xa, ya, xb, yb, prepared, 1, d + 1, 0);
    if (d < 2) d = 1;
    if (m <= d) {
      s.SegFlag[i] = kSegRemoved;
      SetSegment(i + 1, xa, ya, xb, yb);
    }
  }
}

// --- Orthogonal fit --------------------------------------------------------

struct RunSums {
  int32_t V = 0, Hs = 0, DPlus = 0, DMinus = 0, T = 0;
  int32_t firstV = 0, lastV = 0, longestV = 0, longestVLen = 0;
  int32_t firstH = 0, lastH = 0, longestH = 0, longestHLen = 0;
  int32_t minX = kEmptyBoxMin, minY = kEmptyBoxMin, maxX = 0, maxY = 0;
  int32_t F = 0, Z = 0;
};

RunSums SumRuns(int32_t s0, int32_t s1) {
  const auto& s = Seg();
  RunSums r;
  for (int32_t i = s0; i <= s1; ++i) {
    if (s.SegFlag[i] == kSegRemoved) continue;
    const int32_t ax = std::abs(s.SegLenX[i]), ay = std::abs(s.SegLenY[i]);
    if (ax == 1) {
      r.V += ay;
      if (r.firstV == 0) r.firstV = i;
      r.lastV = i;
      if (ay > r.longestVLen) r.longestVLen = ay, r.longestV = i;
    } else if (ay == 1) {
      r.Hs += ax;
      if (r.firstH == 0) r.firstH = i;
      r.lastH = i;
      if (ax > r.longestHLen) r.longestHLen = ax, r.longestH = i;
    } else if ((s.SegLenX[i] > 0) == (s.SegLenY[i] > 0)) {
      r.DPlus += std::max(ax, ay);
    } else {
      r.DMinus += std::max(ax, ay);
    }
    r.minX = std::min({r.minX, s.SegX1[i], s.SegX2[i]});
    r.maxX = std::max({r.maxX, s.SegX1[i], s.SegX2[i]});
    r.minY = std::min({r.minY, s.SegY1[i], s.SegY2[i]});
    r.maxY = std::max({r.maxY, s.SegY1[i], s.SegY2[i]});
    if (r.F == 0) r.F = i;
    r.Z = i;
  }
  r.T = r.V + r.Hs + r.DPlus + r.DMinus;
  return r;
}

void StoreClassified(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int16_t type = ClassifyLine(x1, y1, x2, y2, 0);
  StoreLine(x1, y1, x2, y2, type, 1, 1);
}

bool FitVertical(const RunSums& r, const RasterRef& ref, int32_t a) {
  const auto& s = Seg();
  auto clear = [&](int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    return CountMisses(xa, ya, xb, yb, ref, 1, 1, 0) == 0;
  };
  const int32_t X0 = s.SegX1[r.longestV], Lv = r.longestVLen;
  const int32_t F = r.F, Z = r.Z, d = r.firstV, o = r.lastV, lg = r.longestV;
  const int32_t xs = s.SegX1[F], ys = s.SegY1[F], xe = s.SegX2[Z], ye = s.SegY2[Z];

  auto oneLine = [&] {
    if (xs != X0) RecordMove(xs, ys, X0, ys);
    if (xe != X0) RecordMove(xe, ye, X0, ye);
    StoreLine(X0, ys, X0, ye, kTypeVertical, 1, 1);
  };
  if (int64_t(r.maxX) - r.minX < a && std::abs(int64_t(r.minX) - X0) < a &&
      std::abs(int64_t(r.maxX) - X0) < a && Lv > a) {
    oneLine();
    return true;
  }
  if (std::abs(xs - X0) < 10 && clear(xs, ys, X0, ys) && clear(X0, ye, xe, ye) &&
      clear(X0, ys, X0, s.SegY1[lg]) && clear(X0, s.SegY2[lg], X0, ye)) {
    oneLine();
    return true;
  }
  if (clear(X0, s.SegY1[d], X0, s.SegY2[o])) {
    if (F != d) {
      StoreClassified(xs, ys, X0, s.SegY1[d]);
    } else if (xs != X0) {
      RecordMove(xs, ys, X0, s.SegY1[d]);
    }
    StoreLine(X0, s.SegY1[d], X0, s.SegY2[o], kTypeVertical, 1, 1);
    if (Z != o) {
      StoreClassified(X0, s.SegY2[o], xe, ye);
    } else if (xe != X0) {
      RecordMove(xe, ye, X0, s.SegY2[o]);
    }
    return true;
  }
  return false;
}

bool FitHorizontal(const RunSums& r, const RasterRef& ref, int32_t a) {
  const auto& s = Seg();
  auto clear = [&](int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    return CountMisses(xa, ya, xb, yb, ref, 1, 1, 0) == 0;
  };
  const int32_t Y0 = s.SegY1[r.longestH], Lh = r.longestHLen;
  const int32_t F = r.F, Z = r.Z, w = r.firstH, b = r.lastH, lg = r.longestH;
  const int32_t xs = s.SegX1[F], ys = s.SegY1[F], xe = s.SegX2[Z], ye = s.SegY2[Z];

  auto oneLine = [&] {
    if (ys != Y0) RecordMove(xs, ys, xs, Y0);
    if (ye != Y0) RecordMove(xe, ye, xe, Y0);
    StoreLine(xs, Y0, xe, Y0, kTypeHorizontal, 1, 1);
  };
  if (int64_t(r.maxY) - r.minY < a && std::abs(int64_t(r.minY) - Y0) < a &&
      std::abs(int64_t(r.maxY) - Y0) < a && Lh > a) {
    oneLine();
    return true;
  }
  if (std::abs(ys - Y0) < 10 && clear(xs, ys, xs, Y0) && clear(xe, Y0, xe, ye) &&
      clear(xs, Y0, s.SegX1[lg], Y0) && clear(s.SegX2[lg], Y0, xe, Y0)) {
    oneLine();
    return true;
  }
  const bool mostly = r.T > 0 && double(Lh) / double(r.T) >= 0.7;
  if ((mostly || clear(s.SegX1[w], Y0, s.SegX2[b], Y0)) && clear(xs, ys, s.SegX1[w], Y0)) {
    if (F != w) {
      StoreClassified(xs, ys, s.SegX1[w], Y0);
    } else if (ys != Y0) {
      RecordMove(xs, ys, s.SegX1[w], Y0);
    }
    StoreLine(s.SegX1[w], Y0, s.SegX2[b], Y0, kTypeHorizontal, 1, 1);
    if (Z != b) {
      StoreClassified(s.SegX2[b], Y0, xe, ye);
    } else if (ye != Y0) {
      RecordMove(xe, ye, s.SegX2[b], Y0);
    }
    return true;
  }
  return false;
}

// Snaps a nearly vertical or nearly horizontal path onto one column or row.
// True when the path's lines were stored.
bool OrthogonalFit(int32_t s0, int32_t s1, const RasterRef& ref, int32_t a) {
  const RunSums r = SumRuns(s0, s1);
  if (r.F == 0) return false;
  const int32_t Dm = std::max(r.DPlus, r.DMinus);
  bool vertical = false, horizontal = false;
  if (Dm < std::max(r.V, r.Hs)) {
    vertical = r.V >= r.Hs;
    horizontal = !vertical;
  } else if (r.V == Dm) {
    vertical = true;
  } else if (r.Hs == Dm) {
    horizontal = true;
  } else {
    return false;
  }
  if (vertical) {
    if (r.longestV != 0 && FitVertical(r, ref, a)) return true;
    if (!(r.Hs >= Dm && r.firstH != 0)) return false;
    horizontal = true;
  }
  if (horizontal && r.longestH != 0) return FitHorizontal(r, ref, a);
  return false;
}

}  // namespace

bool RefIsBlack(const RasterRef& r, int32_t x, int32_t y) {
  if (!raster::InWindow(r.Window, x, y) || r.Bits == nullptr || x < 0 || y < 0) return false;
  const std::size_t at = std::size_t(y) * std::size_t(r.Stride) + std::size_t(x / 8);
  if (at >= r.Bits->size()) return false;
  return ((*r.Bits)[at] & (0x80u >> (x % 8))) == 0;
}

int32_t CountMisses(int32_t xa, int32_t ya, int32_t xb, int32_t yb, const RasterRef& raster,
                    int tolerant, int32_t limit, int32_t maxSteps) {
  const int64_t dx = int64_t(xb) - xa, dy = int64_t(yb) - ya;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const int64_t n = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  int64_t e = 2 * minor - n;
  int32_t x = xa, y = ya, misses = 0;
  for (int64_t k = 0; k <= n; ++k) {
    if (maxSteps != 0 && k >= maxSteps) break;
    bool hit = RefIsBlack(raster, x, y);
    if (!hit && tolerant == 1) {
      hit = xMajor ? (RefIsBlack(raster, x, y - 1) || RefIsBlack(raster, x, y + 1))
                   : (RefIsBlack(raster, x - 1, y) || RefIsBlack(raster, x + 1, y));
    }
    if (!hit) {
      ++misses;
      if (tolerant != 1 && misses > limit) return misses;
    }
    if (xMajor)
      x += sx;
    else
      y += sy;
    if (e >= 0) {
      if (xMajor)
        y += sy;
      else
        x += sx;
      e += 2 * minor - 2 * n;
    } else {
      e += 2 * minor;
    }
  }
  return misses;
}

int16_t ClassifyLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int snap) {
  if (x1 == x2 && y1 == y2) return kTypePoint;
  if (y1 == y2) return kTypeHorizontal;
  if (x1 == x2) return kTypeVertical;
  const double r = double(SignedLength(x1, x2)) / double(SignedLength(y1, y2));
  if (std::fabs(r) > 5 && snap == 1) {
    const int32_t y = y1 + (y2 - y1) / 2;
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    RecordMove(x1, y1, x1, y);
    RecordMove(x2, y2, x2, y);
    y1 = y2 = y;
    return kTypeHorizontal;
  }
  if (std::fabs(r) < 0.2 && snap == 1) {
    const int32_t x = x1 + (x2 - x1) / 2;
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    RecordMove(x1, y1, x, y1);
    RecordMove(x2, y2, x, y2);
    x1 = x2 = x;
    return kTypeVertical;
  }
  return r >= 0 ? kTypeDiagonalSame : kTypeDiagonalOpposite;
}

int AppendSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto& s = Seg();
  ++s.Count;
  SetSegment(s.Count, x1, y1, x2, y2);
  if (s.Count < kMaxPathSegments) return kSegmentAdded;
  platform::ProgressBar(2);
  platform::ProgressBar(0);
  ProcessPath();
  s.Count = 0;
  return kSegmentsFitted;
}

void ProcessPath() {
  auto& s = Seg();
  const auto& vs = settings::gVectorSettings;
  const int32_t c = s.Count;
  if (c <= 0) return;
  if (c == 1) {
    int32_t x1 = s.SegX1[1], y1 = s.SegY1[1], x2 = s.SegX2[1], y2 = s.SegY2[1];
    const int16_t type = ClassifyLine(x1, y1, x2, y2, vs.Orthogonality == 1 ? 1 : 0);
    StoreLine(x1, y1, x2, y2, type, 1, 1);
    return;
  }

  const bool outline = settings::gPresets.OutlineType == 1;
  const RasterRef ref =
      RunRaster(outline ? raster::gRasterBuffers.PreparedCopy : raster::gRasterBuffers.UndoCopy);
  const int32_t a = outline ? kOutlineMargin : kLoadedRasterMargin;

  const PathShape shape = StraightenZigzags();
  MarkRuns();

  if (vs.LineDeviation == 1) {
    Compact();
  } else {
    if (vs.Orthogonality == 1 && (shape.W <= 2 * a || shape.H <= 2 * a) &&
        double(shape.Steps) < 1.5 * double(shape.D)) {
      if (OrthogonalFit(1, c, ref, a)) return;
    }
    GeneralMerge(1, c);
    Compact();
  }

  const int32_t n = s.Count;
  for (int32_t j = 1; j <= n; ++j) {
    int32_t x1 = s.SegX1[j], y1 = s.SegY1[j], x2 = s.SegX2[j], y2 = s.SegY2[j];
    const int16_t type = ClassifyLine(x1, y1, x2, y2, 0);
    StoreLine(x1, y1, x2, y2, type, j == 1, j == n);
  }
}

void StoreLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t type, int first, int last) {
  (void)first;
  (void)last;
  auto& b = gLineBatch;
  if (b.FinalFlush != 0) {
    FlushBatch();
    return;
  }
  if (b.BatchCount == 0) {
    platform::StatusLine("Vectorising .. ");
    platform::ProgressBar(0);
    platform::ProgressBar(1);
  }
  bool swap = false;
  if (type == kTypeHorizontal)
    swap = x1 > x2;
  else if (type == kTypeVertical || type == kTypeDiagonalOpposite || type == kTypeDiagonalSame)
    swap = y1 > y2;
  if (swap) std::swap(x1, x2), std::swap(y1, y2);
  const int32_t line = b.BatchCount / 2 + 1;
  const int32_t n1 = b.BatchCount + 1, n2 = b.BatchCount + 2;
  const int32_t length =
      int32_t(std::max(std::abs(int64_t(x2) - x1) + 1, std::abs(int64_t(y2) - y1) + 1));
  b.NodeX[n1] = x1;
  b.NodeY[n1] = y1;
  b.NodeX[n2] = x2;
  b.NodeY[n2] = y2;
  b.NodeType[n1] = b.NodeType[n2] = type;
  b.NodeId[n1] = n1;
  b.NodeId[n2] = n2;
  b.NodeLength[n1] = b.NodeLength[n2] = length;
  b.LineReversed[line] = swap ? 1 : 0;
  b.BatchCount = n2;
  if (b.BatchCount >= kMaxBatchNodes) FlushBatch();
}

void FlushBatch() {
  auto& b = gLineBatch;
  gRunState.SnapShotCount += 1;
  if (settings::gPresets.ScanLineType != 1 && gOptimiseBatch != nullptr) gOptimiseBatch(b);
  vectors::SeekEnd();
  const int32_t lines = b.BatchCount / 2;
  for (int32_t k = 1; k <= lines; ++k) {
    const int32_t n1 = 2 * k - 1, n2 = 2 * k;
    if (b.NodeType[n1] == kTypeDeleted) continue;
    int32_t x1 = b.NodeX[n1], y1 = b.NodeY[n1], x2 = b.NodeX[n2], y2 = b.NodeY[n2];
    if (x1 == x2 && y1 == y2) continue;
    if (b.LineReversed[k] == 1) std::swap(x1, x2), std::swap(y1, y2);
    vectors::AppendRecord(vectors::kLine, x1, y1, x2, y2, 1);
  }
  b.BatchCount = 0;
  b.FinalFlush = 0;
  b.Moves.Count = 0;
  platform::ProgressBar(2);
  platform::ProgressBar(0);
}

void FinishBatch() {
  auto& b = gLineBatch;
  if (gRunState.AbortFlag != 0 || b.BatchCount == 0) return;
  b.FinalFlush = 1;
  StoreLine(0, 0, 0, 0, kTypePoint, 0, 0);
}

void ResetLineBatch() {
  gPathSegments.Count = 0;
  gCornerMarks.Mark.fill(kNoCorner);
  gLineBatch.BatchCount = 0;
  gLineBatch.FinalFlush = 0;
  gLineBatch.Moves.Count = 0;
}

}  // namespace vectorise
