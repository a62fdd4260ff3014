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
  int32_t Add(const Run& r) {
    const int32_t id = int32_t(parent.size());
    parent.push_back(id);
    area.push_back(r.x1 - r.x0 + 1);
    left.push_back(r.x0);
    right.push_back(r.x1);
    top.push_back(uint16_t(r.y));
    bottom.push_back(uint16_t(r.y));
    return id;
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

// The runs of one colour in rows `top` .. `bottom`, row by row, each row
// sorted by x; `shortRuns` counts those of at most `longRun` pixels.
struct Band {
  std::vector<Run> runs;
  size_t shortRuns = 0;
};

// Rows per band of the parallel run search: enough that a band's start-up
// is nothing, few enough that every thread gets several.
constexpr int32_t kBandRows = 256;

// The runs of the window in bands of kBandRows rows, found on all worker
// threads (reading the image only). The bands come in row order, so their
// runs end to end are the window's runs row by row.
std::vector<Band> BandRuns(bool black, int32_t longRun) {
  const auto& w = raster::gWorkWindow;
  const int32_t rows = w.Bottom - w.Top + 1;
  std::vector<Band> bands(size_t((rows + kBandRows - 1) / kBandRows));
  common::RunPieces(int32_t(bands.size()), [&](int32_t b) {
    Band& band = bands[size_t(b)];
    const int32_t y0 = w.Top + b * kBandRows, y1 = std::min(w.Bottom, y0 + kBandRows - 1);
    for (int32_t y = y0; y <= y1; ++y) RowRuns(y, black, band.runs);
    band.runs.shrink_to_fit();
    for (const Run& r : band.runs) band.shortRuns += r.x1 - r.x0 + 1 > longRun ? 0 : 1;
  });
  return bands;
}

// Components of one colour over the window; `diagonal` joins runs that
// touch at a corner (8-connected) as well. Runs are kept in `bands`, their
// component ids in `ids` (one after another over the bands' runs).
// Runs longer than `longRun` all share one node (`kLongNode`, made first,
// with an area no small component reaches): only small components are
// wanted, and on paper most white runs are long.
constexpr int32_t kLongNode = 0;

// A sliver: an enclosed white component at most kSliverWidth pixels thick
// on average and at most kMaxSliver long, the slit binarising a JPEG
// leaves inside a thick stroke; thinned, it splits the stroke into a
// ladder of two centre lines and rungs.
constexpr int32_t kMaxSliver = 64;
constexpr int32_t kSliverWidth = 2;
void Label(bool black, bool diagonal, int32_t longRun, std::vector<Band>& bands,
           std::vector<int32_t>& ids, Components& c) {
  const auto& w = raster::gWorkWindow;
  bands = BandRuns(black, longRun);
  size_t total = 0, shortRuns = 0;
  for (const Band& b : bands) {
    total += b.runs.size();
    shortRuns += b.shortRuns;
  }
  ids.reserve(total);
  for (auto* v : {&c.parent, &c.area}) v->reserve(shortRuns + 1);
  for (auto* v : {&c.left, &c.top, &c.right, &c.bottom}) v->reserve(shortRuns + 1);
  c.Add({w.Top, uint16_t(w.Left), uint16_t(w.Left)});
  c.area[size_t(kLongNode)] = INT32_MAX / 2;
  const int32_t reach = diagonal ? 1 : 0;
  // The row above: its runs and the id of its first run.
  const Run* prev = nullptr;
  size_t prevCount = 0, prevId = 0;
  for (const Band& band : bands) {
    const std::vector<Run>& runs = band.runs;
    size_t i = 0;
    while (i < runs.size()) {
      const int32_t y = runs[i].y;
      const size_t rowBegin = i, rowId = ids.size();
      for (; i < runs.size() && runs[i].y == y; ++i)
        ids.push_back(runs[i].x1 - runs[i].x0 + 1 > longRun ? kLongNode : c.Add(runs[i]));
      // Runs of this row against the row above (both sorted by x); rows
      // without runs break the contact.
      if (prev == nullptr || prev->y != y - 1) prevCount = 0;
      size_t j = 0;
      for (size_t k = rowBegin; k < i; ++k) {
        const Run& r = runs[k];
        while (j < prevCount && prev[j].x1 + reach < r.x0) ++j;
        for (size_t m = j; m < prevCount && prev[m].x0 - reach <= r.x1; ++m)
          c.Join(ids[rowId + (k - rowBegin)], ids[prevId + m]);
      }
      prev = runs.data() + rowBegin;
      prevCount = i - rowBegin;
      prevId = rowId;
    }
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
    Label(true, true, int32_t(speckArea), bands, ids, c);
    size_t i = 0;
    for (const Band& band : bands)
      for (const Run& run : band.runs) {
        const int32_t r = c.Find(ids[i++]);
        if (c.area[size_t(r)] > speckArea || c.right[size_t(r)] - c.left[size_t(r)] >= speckSide ||
            c.bottom[size_t(r)] - c.top[size_t(r)] >= speckSide)
          continue;
        Paint(run, false);
        if (c.parent[size_t(r)] == r && c.area[size_t(r)] > 0) {
          ++s.Specks;
          c.area[size_t(r)] = -c.area[size_t(r)];  // counted once
        }
      }
  }
  {
    std::vector<Band> bands;
    std::vector<int32_t> ids;
    Components c;
    Label(false, true, std::max<int32_t>(int32_t(holeArea), kMaxSliver), bands, ids, c);
    size_t i = 0;
    for (const Band& band : bands)
      for (const Run& run : band.runs) {
        const int32_t r = c.Find(ids[i++]);
        const int64_t area = std::abs(int64_t(c.area[size_t(r)]));
        if (c.left[size_t(r)] <= w.Left || c.right[size_t(r)] >= w.Right ||
            c.top[size_t(r)] <= w.Top || c.bottom[size_t(r)] >= w.Bottom)
          continue;
        const int32_t length = std::max(c.right[size_t(r)] - c.left[size_t(r)],
                                        c.bottom[size_t(r)] - c.top[size_t(r)]) +
                               1;
        const bool sliver = length <= kMaxSliver && area <= kSliverWidth * length;
        if (area > holeArea && !sliver) continue;
        Paint(run, true);
        if (c.area[size_t(r)] > 0) {
          ++s.Holes;
          c.area[size_t(r)] = -c.area[size_t(r)];
        }
      }
  }
  return s;
}

}  // namespace refine
