// scan_cleanup.cpp: specks and pin holes (see scan_cleanup.h).
#include "refine/scan_cleanup.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

#include "common/parallel.h"
#include "raster/raster_image.h"
#include "settings/settings.h"

namespace refine {

namespace {

// Coordinates fit 16 bits (images are at most 65535 pixels wide and
// high); the narrow fields keep an A1 sheet's millions of runs small.
struct Run {
  int32_t y;
  uint16_t x0, x1;  // inclusive
};

// Union-find over runs, with each root's pixel count and bounding box.
struct Components {
  std::vector<int32_t> parent;
  std::vector<int32_t> area;  // negated once counted
  std::vector<uint16_t> left, top, right, bottom;
  void Resize(size_t n) {
    parent.resize(n);
    area.resize(n);
    for (auto* v : {&left, &top, &right, &bottom}) v->resize(n);
  }
  // Node `id` as the run's own component.
  void Set(int32_t id, const Run& r) {
    parent[size_t(id)] = id;
    area[size_t(id)] = r.x1 - r.x0 + 1;
    left[size_t(id)] = r.x0;
    right[size_t(id)] = r.x1;
    top[size_t(id)] = uint16_t(r.y);
    bottom[size_t(id)] = uint16_t(r.y);
  }
  int32_t Find(int32_t i) {
    while (parent[size_t(i)] != i) {
      parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
      i = parent[size_t(i)];
    }
    return i;
  }
  void Join(int32_t a, int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (area[size_t(a)] < area[size_t(b)]) std::swap(a, b);
    parent[size_t(b)] = a;
    area[size_t(a)] = int32_t(std::min<int64_t>(INT32_MAX / 2, int64_t(area[size_t(a)]) + area[size_t(b)]));
    left[size_t(a)] = std::min(left[size_t(a)], left[size_t(b)]);
    right[size_t(a)] = std::max(right[size_t(a)], right[size_t(b)]);
    top[size_t(a)] = std::min(top[size_t(a)], top[size_t(b)]);
    bottom[size_t(a)] = std::max(bottom[size_t(a)], bottom[size_t(b)]);
  }
};

// The runs of pixels of one colour in row y of the window.
void RowRuns(int32_t y, bool black, std::vector<Run>& out) {
  const auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  const uint8_t* row = img.Bits.data() + size_t(y) * size_t(img.Stride);
  int32_t x = w.Left;
  while (x <= w.Right) {
    // Skip whole words, then whole bytes, of the other colour.
    if ((x & 63) == 0 && x + 63 <= w.Right) {
      uint64_t word;
      std::memcpy(&word, row + (x >> 3), 8);
      if (word == (black ? ~uint64_t(0) : uint64_t(0))) {
        x += 64;
        continue;
      }
    }
    if ((x & 7) == 0 && x + 7 <= w.Right && row[x >> 3] == (black ? 0xff : 0x00)) {
      x += 8;
      continue;
    }
    const bool isBlack = (row[x >> 3] & (0x80u >> (x & 7))) == 0;
    if (isBlack != black) {
      ++x;
      continue;
    }
    const int32_t x0 = x;
    while (x <= w.Right) {
      if ((x & 7) == 0 && x + 7 <= w.Right && row[x >> 3] == (black ? 0x00 : 0xff)) {
        x += 8;
        continue;
      }
      if (((row[x >> 3] & (0x80u >> (x & 7))) == 0) != black) break;
      ++x;
    }
    out.push_back({y, uint16_t(x0), uint16_t(x - 1)});
  }
}

// The runs of one colour in one band of kBandRows rows, row by row, each
// row sorted by x; `shortRuns` counts those of at most `longRun`
// pixels, and `firstId` / `firstNode` are where the band's runs and nodes
// begin in the window's.
struct Band {
  std::vector<Run> runs;
  size_t shortRuns = 0;
  size_t firstId = 0, firstNode = 0;
};

// Rows per band: enough that a band's start-up is nothing, few enough that
// every thread gets several.
constexpr int32_t kBandRows = 256;

// Components of one colour over the window; `diagonal` joins runs that
// touch at a corner (8-connected) as well. Runs are kept in `bands`, their
// component ids in `ids` (one after another over the bands' runs).
// Runs longer than `longRun` all share one node per band (the band's first,
// with an area no small component reaches, and reaching the window's left
// edge): only small components are wanted, and on paper most white runs
// are long.
// The bands are labelled on all worker threads, each on its own nodes (the
// image is only read); the seams between bands are joined afterwards. The
// components, so what is painted and counted, do not depend on the order
// of the joins.
constexpr int32_t kLongArea = INT32_MAX / 2;

// A sliver: an enclosed white component at most kSliverWidth pixels thick
// on average and at most kMaxSliver long, the slit binarising a JPEG
// leaves inside a thick stroke; thinned, it splits the stroke into a
// ladder of two centre lines and rungs.
constexpr int32_t kMaxSliver = 64;
constexpr int32_t kSliverWidth = 2;

// Joins the runs of row `cur` with those of the row above (`prev`), both
// sorted by x, when they touch.
void JoinRows(const Run* prev, size_t prevCount, const int32_t* prevIds, const Run* cur, size_t curCount,
              const int32_t* curIds, int32_t reach, Components& c) {
  size_t j = 0;
  for (size_t k = 0; k < curCount; ++k) {
    while (j < prevCount && prev[j].x1 + reach < cur[k].x0) ++j;
    for (size_t m = j; m < prevCount && prev[m].x0 - reach <= cur[k].x1; ++m) c.Join(curIds[k], prevIds[m]);
  }
}

void Label(bool black, bool diagonal, int32_t longRun, std::vector<Band>& bands, std::vector<int32_t>& ids,
           Components& c) {
  const auto& w = raster::gWorkWindow;
  const int32_t rows = w.Bottom - w.Top + 1;
  bands.assign(size_t((rows + kBandRows - 1) / kBandRows), Band{});
  const int32_t reach = diagonal ? 1 : 0;
  common::RunPieces(int32_t(bands.size()), [&](int32_t b) {
    Band& band = bands[size_t(b)];
    const int32_t y0 = w.Top + b * kBandRows, y1 = std::min(w.Bottom, y0 + kBandRows - 1);
    for (int32_t y = y0; y <= y1; ++y) RowRuns(y, black, band.runs);
    band.runs.shrink_to_fit();
    for (const Run& r : band.runs) band.shortRuns += r.x1 - r.x0 + 1 > longRun ? 0 : 1;
  });
  size_t runs = 0, nodes = 0;
  for (Band& b : bands) {
    b.firstId = runs;
    b.firstNode = nodes;
    runs += b.runs.size();
    nodes += b.shortRuns + 1;
  }
  ids.assign(runs, 0);
  c.Resize(nodes);
  common::RunPieces(int32_t(bands.size()), [&](int32_t b) {
    const Band& band = bands[size_t(b)];
    const int32_t longNode = int32_t(band.firstNode);
    c.Set(longNode, {w.Top + b * kBandRows, uint16_t(w.Left), uint16_t(w.Left)});
    c.area[size_t(longNode)] = kLongArea;
    int32_t next = longNode + 1;
    int32_t* bandIds = ids.data() + band.firstId;
    const std::vector<Run>& r = band.runs;
    size_t prevBegin = 0, prevCount = 0;
    for (size_t i = 0; i < r.size();) {
      const size_t begin = i;
      for (; i < r.size() && r[i].y == r[begin].y; ++i) {
        if (r[i].x1 - r[i].x0 + 1 > longRun) {
          bandIds[i] = longNode;
        } else {
          c.Set(next, r[i]);
          bandIds[i] = next++;
        }
      }
      // Rows without runs break the contact.
      if (prevCount > 0 && r[prevBegin].y != r[begin].y - 1) prevCount = 0;
      JoinRows(r.data() + prevBegin, prevCount, bandIds + prevBegin, r.data() + begin, i - begin, bandIds + begin,
               reach, c);
      prevBegin = begin;
      prevCount = i - begin;
    }
  });
  // The seams: each band's first row against the last row of the band
  // above, and the bands' long nodes as one.
  for (size_t b = 1; b < bands.size(); ++b) {
    c.Join(int32_t(bands[b].firstNode), int32_t(bands[0].firstNode));
    const Band& above = bands[b - 1];
    const Band& band = bands[b];
    if (above.runs.empty() || band.runs.empty() || above.runs.back().y != band.runs.front().y - 1) continue;
    size_t lastBegin = above.runs.size();
    while (lastBegin > 0 && above.runs[lastBegin - 1].y == above.runs.back().y) --lastBegin;
    size_t firstEnd = 0;
    while (firstEnd < band.runs.size() && band.runs[firstEnd].y == band.runs.front().y) ++firstEnd;
    JoinRows(above.runs.data() + lastBegin, above.runs.size() - lastBegin, ids.data() + above.firstId + lastBegin,
             band.runs.data(), firstEnd, ids.data() + band.firstId, reach, c);
  }
}

void Paint(const Run& r, bool black) {
  for (int32_t x = r.x0; x <= r.x1; ++x) {
    if (black)
      raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, r.y);
    else
      raster::MakeWhite(raster::gRasterImage, raster::gWorkWindow, x, r.y);
  }
}

// Paints every run of the components `chosen`(root) picks in colour
// `black`, band by band on all worker threads (a band's rows are its own),
// and returns how many components that is. Roots are found without
// shortening paths, so the threads only read the components.
template <class Chosen>
int64_t Repaint(const std::vector<Band>& bands, const std::vector<int32_t>& ids, const Components& c, bool black,
                Chosen&& chosen) {
  auto root = [&](int32_t i) {
    while (c.parent[size_t(i)] != i) i = c.parent[size_t(i)];
    return i;
  };
  common::RunPieces(int32_t(bands.size()), [&](int32_t b) {
    const Band& band = bands[size_t(b)];
    for (size_t i = 0; i < band.runs.size(); ++i)
      if (chosen(root(ids[band.firstId + i]))) Paint(band.runs[i], black);
  });
  int64_t count = 0;
  for (int32_t n = 0; n < int32_t(c.parent.size()); ++n)
    if (c.parent[size_t(n)] == n && chosen(n)) ++count;
  return count;
}

}  // namespace

double MeasureStrokeWidth(double fallback) {
  const auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  if (img.Bits.empty() || w.Right < w.Left || w.Bottom < w.Top) return fallback;
  std::vector<int32_t> lengths;
  std::vector<Run> runs;
  // Every 16th row and column: an A1 sheet still gives tens of thousands
  // of runs, and the walk stays a small part of the run.
  for (int32_t y = w.Top; y <= w.Bottom; y += 16) {
    runs.clear();
    RowRuns(y, true, runs);
    for (const Run& r : runs) lengths.push_back(r.x1 - r.x0 + 1);
  }
  // The columns are walked row by row, all at once: a column at a time
  // reads one byte of every row and was most of this function's time.
  // Only the median of the lengths is taken, so their order does not
  // matter.
  std::vector<int32_t> column(size_t((w.Right - w.Left) / 16 + 1), 0);
  for (int32_t y = w.Top; y <= w.Bottom + 1; ++y) {
    const uint8_t* row = y <= w.Bottom ? img.Bits.data() + size_t(y) * size_t(img.Stride) : nullptr;
    for (size_t k = 0; k < column.size(); ++k) {
      const int32_t x = w.Left + int32_t(k) * 16;
      if (row != nullptr && (row[x >> 3] & (0x80u >> (x & 7))) == 0) {
        ++column[k];
      } else if (column[k] > 0) {
        lengths.push_back(column[k]);
        column[k] = 0;
      }
    }
  }
  if (lengths.size() < 20) return fallback;
  std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
  return std::max(1, lengths[lengths.size() / 2]);
}

CleanStats CleanScan() {
  CleanStats s;
  const auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  if (img.Bits.empty() || w.Right < w.Left || w.Bottom < w.Top) return s;
  s.StrokeWidth = MeasureStrokeWidth(std::max(1, settings::gVectorSettings.RasterLineWidth));
  const double sw = s.StrokeWidth;
  const int64_t speckArea = std::max<int64_t>(kMinSpeck, int64_t(sw * sw / 2));
  const int32_t speckSide = std::max<int32_t>(2, int32_t(sw));
  const int64_t holeArea = std::max<int64_t>(kMinHole, int64_t(sw * sw / 4));
  {
    std::vector<Band> bands;
    std::vector<int32_t> ids;
    Components c;
    // A run longer than the speck's side is wider than a speck: its
    // component is none, so it needs no node of its own.
    Label(true, true, std::min<int32_t>(int32_t(std::min<int64_t>(speckArea, INT32_MAX)), speckSide), bands, ids,
          c);
    s.Specks = Repaint(bands, ids, c, false, [&](int32_t r) {
      return c.area[size_t(r)] <= speckArea && c.right[size_t(r)] - c.left[size_t(r)] < speckSide &&
             c.bottom[size_t(r)] - c.top[size_t(r)] < speckSide;
    });
  }
  {
    std::vector<Band> bands;
    std::vector<int32_t> ids;
    Components c;
    Label(false, true, std::max<int32_t>(int32_t(holeArea), kMaxSliver), bands, ids, c);
    s.Holes = Repaint(bands, ids, c, true, [&](int32_t r) {
      if (c.left[size_t(r)] <= w.Left || c.right[size_t(r)] >= w.Right || c.top[size_t(r)] <= w.Top ||
          c.bottom[size_t(r)] >= w.Bottom)
        return false;
      const int64_t area = c.area[size_t(r)];
      const int32_t length =
          std::max(c.right[size_t(r)] - c.left[size_t(r)], c.bottom[size_t(r)] - c.top[size_t(r)]) + 1;
      const bool sliver = length <= kMaxSliver && area <= kSliverWidth * length;
      return area <= holeArea || sliver;
    });
  }
  return s;
}

}  // namespace refine
