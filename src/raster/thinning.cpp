// thinning.cpp: thinning, ortho thinning, outline and the Edit Raster
// commands built on them (see thinning.h).
#include "raster/thinning.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/parallel.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/raster_tools.h"
#include "raster/row_scan.h"
#include "settings/settings.h"
#include "vectorise/preparation.h"
#include "vectorise/right_angle.h"
#include "vectorise/run.h"

namespace raster {

ThinSettings gThinSettings;

namespace {

// The neighbourhood code of pixel (x, y): nine bits, 1 for black, one
// octal digit per row:
//   0400 (x-1, y-1)  0200 (x, y-1)  0100 (x+1, y-1)
//   040  (x-1, y)    020  (x, y)    010  (x+1, y)
//   04   (x-1, y+1)  02   (x, y+1)  01   (x+1, y+1)
// The codes whose centre may be removed. Every one has the centre (020)
// set; end points and the points of one-pixel lines are not among them.
constexpr uint16_t kDeletableCodes[] = {
    0023, 0026, 0027, 0031, 0032, 0033, 0036, 0037, 0062, 0063, 0064, 0066, 0067, 0072, 0073, 0076,
    0077, 0130, 0131, 0132, 0133, 0136, 0137, 0172, 0173, 0176, 0177, 0230, 0231, 0232, 0233, 0236,
    0237, 0260, 0262, 0263, 0264, 0266, 0267, 0270, 0271, 0272, 0273, 0274, 0275, 0276, 0277, 0320,
    0330, 0331, 0332, 0333, 0336, 0337, 0360, 0362, 0363, 0364, 0366, 0367, 0370, 0371, 0372, 0373,
    0374, 0375, 0376, 0377, 0460, 0462, 0463, 0464, 0466, 0467, 0472, 0473, 0476, 0477, 0572, 0573,
    0576, 0577, 0620, 0630, 0631, 0632, 0633, 0636, 0637, 0660, 0662, 0663, 0664, 0666, 0667, 0670,
    0671, 0672, 0673, 0674, 0675, 0676, 0677, 0720, 0730, 0731, 0732, 0733, 0736, 0737, 0760, 0762,
    0763, 0764, 0766, 0767, 0770, 0771, 0772, 0773, 0774, 0775, 0776, 0777};
static_assert(std::size(kDeletableCodes) == 124);

constexpr std::array<uint8_t, 512> MakeDeletionTable() {
  std::array<uint8_t, 512> t{};
  for (uint16_t code : kDeletableCodes) t[code] = 1;
  return t;
}
constexpr std::array<uint8_t, 512> kDeletionTable = MakeDeletionTable();
static_assert(kDeletionTable[0020] == 0 && kDeletionTable[0777] == 1);

// Sub-pass masks in order: a pixel is removed in a sub-pass only when its
// neighbour on that side is white: north, south, west, east.
constexpr uint16_t kDirectionMasks[4] = {0200, 02, 040, 010};

void NoMemoryMessage() {
  platform::MessageBox(
      common::Lower(gRasterImage.RasterPath) + " \nUnable to allocate Image memory",
      "Raster File Error", platform::Icon::Warning);
}

// The latched Escape poll before a pass: true (and `AbortFlag` 1) to stop.
bool EscapeStops() {
  const bool esc = platform::EscapePressed();
  vectorise::gRunState.AbortFlag = esc ? 1 : 0;
  return esc;
}

std::string PassStatus(int32_t p, int32_t n) {
  return common::FormatC("Image Pass %2d of %2d ..  ", p, n);
}

// Window rows as padded byte copies: byte 0 and the last byte are white
// padding, byte 1 + i holds image byte `b0` + i, and every bit outside the
// window columns is white, so neighbourhoods can be read one pixel past
// either side without a test. Rows outside the window are all white.
class WindowRows {
 public:
  WindowRows() : img_(gRasterImage), w_(gWorkWindow) {
    b0_ = w_.Left >> 3;
    b1_ = w_.Right >> 3;
    bytes_ = b1_ - b0_ + 1 + 2;
    firstMask_ = uint8_t(0xFFu << (8 - (w_.Left & 7)));  // bits left of Left
    lastMask_ = uint8_t(0xFFu >> ((w_.Right & 7) + 1));  // bits right of Right
  }
  int32_t Bytes() const { return bytes_; }

  void Load(int32_t y, uint8_t* out) const {
    std::memset(out, 0xFF, std::size_t(bytes_));
    if (y < w_.Top || y > w_.Bottom) return;
    const uint8_t* row = img_.Bits.data() + std::size_t(y) * img_.Stride;
    std::memcpy(out + 1, row + b0_, std::size_t(b1_ - b0_ + 1));
    out[1] |= firstMask_;
    out[bytes_ - 2] |= lastMask_;
  }
  // The window byte (padded index) that holds column x.
  int32_t IndexOf(int32_t x) const { return (x >> 3) - b0_ + 1; }
  int32_t FirstColumnOf(int32_t index) const { return (index - 1 + b0_) * 8; }

 private:
  const RasterImage& img_;
  const WorkWindow w_;
  int32_t b0_ = 0, b1_ = 0, bytes_ = 0;
  uint8_t firstMask_ = 0, lastMask_ = 0;
};

inline bool AllWhite8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v == ~uint64_t(0);
}

// Bytes i - 1, i, i + 1 of a padded row, complemented so 1 is black.
inline uint32_t Window3(const uint8_t* row, int32_t i) {
  return ~((uint32_t(row[i - 1]) << 16) | (uint32_t(row[i]) << 8) | row[i + 1]) & 0xFFFFFFu;
}

// --- The deletion table as a decision graph, evaluated on 64 pixels --------

// The eight neighbours in the order the graph tests them (the order with
// the fewest nodes): N, W, NW, NE, SW, SE, E, S.
constexpr int kNeighbours = 8;
constexpr uint16_t kNeighbourBits[kNeighbours] = {0200, 040, 0400, 0100, 04, 01, 010, 02};

// A reduced, ordered decision graph of "the centre may go" for a black
// centre. Ids 0 and 1 are the answers no and yes, node k is id k + 2 and
// tests neighbour `Var`: `Hi` when it is black, `Lo` when white. Children
// come before their parents.
struct DecisionNode {
  uint8_t Var = 0, Lo = 0, Hi = 0;
};
struct DecisionGraph {
  std::array<DecisionNode, 96> Nodes{};
  int Count = 0, Root = 0;
};

constexpr int AddDecisions(DecisionGraph& g, int depth, uint16_t code) {
  if (depth == kNeighbours) return kDeletionTable[code | 020];
  const int lo = AddDecisions(g, depth + 1, code);
  const int hi = AddDecisions(g, depth + 1, uint16_t(code | kNeighbourBits[depth]));
  if (lo == hi) return lo;
  for (int k = 0; k < g.Count; ++k)
    if (g.Nodes[k].Var == depth && g.Nodes[k].Lo == lo && g.Nodes[k].Hi == hi) return k + 2;
  g.Nodes[g.Count] = {uint8_t(depth), uint8_t(lo), uint8_t(hi)};
  return 2 + g.Count++;
}
constexpr DecisionGraph MakeDecisionGraph() {
  DecisionGraph g;
  g.Root = AddDecisions(g, 0, 0);
  return g;
}
constexpr DecisionGraph kDecisions = MakeDecisionGraph();
static_assert(kDecisions.Count > 0 && kDecisions.Count <= 96);

// Lane i of the result is the graph's answer for lane i of `v` (one word
// per neighbour, in `kNeighbourBits` order). Unrolled at compile time, so
// every node is three word operations.
template <std::size_t... I>
inline uint64_t Decide(const uint64_t (&v)[kNeighbours], std::index_sequence<I...>) {
  uint64_t val[kDecisions.Count + 2];
  val[0] = 0;
  val[1] = ~uint64_t(0);
  ((val[I + 2] = val[kDecisions.Nodes[I].Lo] ^
                 (v[kDecisions.Nodes[I].Var] &
                  (val[kDecisions.Nodes[I].Hi] ^ val[kDecisions.Nodes[I].Lo]))),
   ...);
  return val[kDecisions.Root];
}

// Window rows as 64-bit words, 1 for black: word k (1 .. Words()) holds
// columns X0 + 64 (k - 1) .. + 63, the first column in the top bit, where
// X0 is the window's left edge rounded down to a byte. Words 0 and
// Words() + 1 and every bit outside the window are 0, so neighbours can be
// read one word past either side. Rows outside the window are all 0.
class WordRows {
 public:
  WordRows() : img_(gRasterImage), w_(gWorkWindow) {
    b0_ = w_.Left >> 3;
    b1_ = w_.Right >> 3;
    const int32_t x0 = b0_ * 8;
    words_ = (w_.Right - x0) / 64 + 1;
    firstMask_ = ~uint64_t(0) >> (w_.Left - x0);
    lastMask_ = ~uint64_t(0) << (63 - (w_.Right - x0) % 64);
  }
  int32_t Words() const { return words_; }
  int32_t Padded() const { return words_ + 2; }

  void Load(int32_t y, uint64_t* out) const {
    std::fill(out, out + Padded(), uint64_t(0));
    if (y < w_.Top || y > w_.Bottom) return;
    const uint8_t* row = img_.Bits.data() + std::size_t(y) * img_.Stride + b0_;
    const int32_t bytes = b1_ - b0_ + 1;
    int32_t k = 1, at = 0;
    for (; at + 8 <= bytes; at += 8, ++k) {
      uint64_t v;
      std::memcpy(&v, row + at, 8);
      out[k] = ~__builtin_bswap64(v);
    }
    if (at < bytes) {
      uint64_t v = 0;
      for (int32_t j = 0; j < 8; ++j)
        v = (v << 8) | (at + j < bytes ? uint8_t(~row[at + j]) : 0u);
      out[k] = v;
    }
    out[1] &= firstMask_;
    out[words_] &= lastMask_;
  }

  // Turns the pixels set in `gone` (the word layout of `Load`) white in row y.
  void Whiten(int32_t y, int32_t k, uint64_t gone) const {
    uint8_t* row = gRasterImage.Bits.data() + std::size_t(y) * img_.Stride + b0_;
    const int32_t at = (k - 1) * 8, bytes = b1_ - b0_ + 1;
    if (at + 8 <= bytes) {
      uint64_t v;
      std::memcpy(&v, row + at, 8);
      v |= __builtin_bswap64(gone);
      std::memcpy(row + at, &v, 8);
      return;
    }
    for (int32_t j = 0; at + j < bytes; ++j) row[at + j] |= uint8_t(gone >> (56 - 8 * j));
  }

 private:
  const RasterImage& img_;
  const WorkWindow w_;
  int32_t b0_ = 0, b1_ = 0, words_ = 0;
  uint64_t firstMask_ = 0, lastMask_ = 0;
};

// The pixels of word k of `C` (the row between `U` and `D`) that one
// sub-pass removes: black, white on the side `mask` names, and
// deletable by the table.
inline uint64_t Deletions(const uint64_t* U, const uint64_t* C, const uint64_t* D, int32_t k,
                          uint16_t mask) {
  const uint64_t c = C[k];
  // Neighbour words: the west neighbour of a pixel is one bit higher.
  const uint64_t n = U[k], s = D[k];
  const uint64_t w = (c >> 1) | (C[k - 1] << 63), e = (c << 1) | (C[k + 1] >> 63);
  const uint64_t nw = (n >> 1) | (U[k - 1] << 63), ne = (n << 1) | (U[k + 1] >> 63);
  const uint64_t sw = (s >> 1) | (D[k - 1] << 63), se = (s << 1) | (D[k + 1] >> 63);
  const uint64_t side = mask == 0200 ? n : mask == 02 ? s : mask == 040 ? w : e;
  const uint64_t v[kNeighbours] = {n, w, nw, ne, sw, se, e, s};
  return c & ~side & Decide(v, std::make_index_sequence<std::size_t(kDecisions.Count)>{});
}

struct Band {
  int32_t First, Last;
};

// Bands from the rows flagged by the previous pass; clears the flags.
std::vector<Band> BuildBands(std::vector<uint8_t>& changed, int32_t top, int32_t bottom) {
  for (int32_t y = top; y <= bottom - 1; ++y) {
    if (changed[y]) continue;
    if (y == top) {
      if (changed[y + 1]) changed[y] = 1;
    } else if (changed[y - 1] && changed[y + 1]) {
      changed[y] = 1;
    }
  }
  std::vector<Band> bands;
  for (int32_t y = top; y <= bottom; ++y) {
    if (!changed[y]) continue;
    int32_t r1 = y;
    while (r1 + 1 <= bottom && changed[r1 + 1]) ++r1;
    bands.push_back({std::max(y - 2, top), std::min(r1 + 2, bottom)});
    y = r1;
  }
  for (int32_t y = top; y <= bottom; ++y) changed[y] = 0;
  return bands;
}

class Thinner {
 public:
  bool Allocate() {
    const int32_t n = rows_.Bytes();
    return common::TryAllocate(up_, std::size_t(n), 0xFF) &&
           common::TryAllocate(cur_, std::size_t(n), 0xFF) &&
           common::TryAllocate(down_, std::size_t(n), 0xFF) &&
           common::TryAllocate(changed_, std::size_t(gRasterImage.Height), 0);
  }

  std::vector<uint8_t>& Changed() { return changed_; }

  // One sub-pass over the eligible rows First + 2 .. Last - 2 of every
  // band. Every decision reads the picture as it stood when the sub-pass
  // began, so the rows are cut into pieces that run on several threads: a
  // piece reads its own rows before it changes them, and the rows just
  // outside it from copies taken before any piece starts. (The bands'
  // eligible rows lie at least two rows apart, so no other row read is
  // written in the sub-pass.) Returns the pixels removed; `rowsDone`
  // grows by the rows visited.
  int32_t SubPass(const std::vector<Band>& bands, uint16_t mask, int64_t& rowsDone) {
    std::vector<Band> segments;
    int64_t total = 0;
    for (const auto& b : bands)
      if (b.First + 2 <= b.Last - 2) {
        segments.push_back({b.First + 2, b.Last - 2});
        total += b.Last - 4 - b.First + 1;
      }
    rowsDone += total;
    if (total == 0) return 0;
    constexpr int64_t kMinRowsPerPiece = 8;
    const int64_t pieces = std::clamp<int64_t>(
        std::min<int64_t>(int64_t(common::WorkerThreads()) * 4, total / kMinRowsPerPiece), 1,
        total);
    const int64_t perPiece = (total + pieces - 1) / pieces;
    // Each piece: its parts (row ranges) in order.
    std::vector<std::vector<Band>> parts;
    {
      std::vector<Band> piece;
      int64_t left = perPiece;
      for (Band seg : segments) {
        while (seg.First <= seg.Last) {
          const int32_t take = int32_t(std::min<int64_t>(left, seg.Last - seg.First + 1));
          piece.push_back({seg.First, seg.First + take - 1});
          seg.First += take;
          left -= take;
          if (left == 0) {
            parts.push_back(std::move(piece));
            piece.clear();
            left = perPiece;
          }
        }
      }
      if (!piece.empty()) parts.push_back(std::move(piece));
    }
    const int32_t n = int32_t(parts.size()), padded = words_.Padded();
    std::vector<uint64_t> edges(std::size_t(n) * 2 * std::size_t(padded));
    auto edgeRow = [&](int32_t p, int side) {
      return edges.data() + (std::size_t(p) * 2 + std::size_t(side)) * std::size_t(padded);
    };
    for (int32_t p = 0; p < n; ++p) {
      words_.Load(parts[std::size_t(p)].front().First - 1, edgeRow(p, 0));
      words_.Load(parts[std::size_t(p)].back().Last + 1, edgeRow(p, 1));
    }
    std::vector<int32_t> removed(std::size_t(n), 0);
    common::RunPieces(n, [&](int32_t p) {
      std::vector<uint64_t> buffer(3 * std::size_t(padded));
      uint64_t* U = buffer.data();
      uint64_t* C = U + padded;
      uint64_t* D = C + padded;
      const auto& list = parts[std::size_t(p)];
      const int32_t words = words_.Words();
      int32_t count = 0;
      for (std::size_t q = 0; q < list.size(); ++q) {
        const Band part = list[q];
        if (q == 0)
          std::copy(edgeRow(p, 0), edgeRow(p, 0) + padded, U);
        else
          words_.Load(part.First - 1, U);
        words_.Load(part.First, C);
        for (int32_t y = part.First; y <= part.Last; ++y) {
          if (y == part.Last && q + 1 == list.size())
            std::copy(edgeRow(p, 1), edgeRow(p, 1) + padded, D);
          else
            words_.Load(y + 1, D);
          bool rowChanged = false;
          for (int32_t k = 1; k <= words; ++k) {
            if (C[k] == 0) continue;  // paper
            const uint64_t gone = Deletions(U, C, D, k, mask);
            if (gone == 0) continue;
            words_.Whiten(y, k, gone);
            count += raster::CountBits(gone);
            rowChanged = true;
          }
          if (rowChanged) changed_[std::size_t(y)] = 1;
          uint64_t* t = U;
          U = C;
          C = D;
          D = t;
        }
      }
      removed[std::size_t(p)] = count;
    });
    int32_t sum = 0;
    for (int32_t r : removed) sum += r;
    return sum;
  }

  // The interior pass: black pixels with four black side neighbours become
  // white; with `finalFlag` the border pixels become white in `PreparedCopy`.
  // Every decision reads the image as it stood before this pass.
  int32_t InteriorPass(const std::vector<Band>& bands, int finalFlag) {
    const auto& w = gWorkWindow;
    auto& prepared = gRasterBuffers.PreparedCopy;
    const bool mark = finalFlag == 1 && prepared.size() == gRasterImage.Bits.size();
    // Rows to visit, ascending; bands may overlap at their ends.
    std::vector<int32_t> rows;
    for (const auto& b : bands)
      for (int32_t y = b.First + 1; y <= b.Last - 1; ++y) rows.push_back(y);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    int32_t removed = 0, last = -2;
    for (int32_t y : rows) {
      if (y == last + 1) {
        std::swap(up_, cur_);  // the copy of row y - 1 as it was
      } else {
        rows_.Load(y - 1, up_.data());
      }
      rows_.Load(y, cur_.data());
      rows_.Load(y + 1, down_.data());
      last = y;
      uint8_t* out = gRasterImage.Bits.data() + std::size_t(y) * gRasterImage.Stride;
      uint8_t* prep = mark ? prepared.data() + std::size_t(y) * gRasterImage.Stride : nullptr;
      bool rowChanged = false;
      const uint8_t *U = up_.data(), *C = cur_.data(), *D = down_.data();
      const int32_t iLast = rows_.IndexOf(w.Right);
      for (int32_t i = rows_.IndexOf(w.Left); i <= iLast; ++i) {
        if (i + 8 <= iLast + 1 && AllWhite8(C + i)) {
          i += 7;
          continue;
        }
        if (C[i] == 0xFF) continue;
        const uint32_t wu = Window3(U, i), wc = Window3(C, i), wd = Window3(D, i);
        // Per pixel of the byte (bit 7 - j): itself and its four side neighbours.
        const uint32_t centre = (wc >> 8) & 0xFFu, left = (wc >> 9) & 0xFFu,
                       right = (wc >> 7) & 0xFFu, up = (wu >> 8) & 0xFFu, down = (wd >> 8) & 0xFFu;
        const int32_t first = rows_.FirstColumnOf(i);
        uint32_t columns = 0xFFu;  // only columns Left + 1 .. Right - 1
        if (first < w.Left + 1) columns &= 0xFFu >> std::min(8, w.Left + 1 - first);
        if (first + 7 > w.Right - 1)
          columns &= (0xFF00u >> std::min(8, std::max(0, w.Right - first))) & 0xFFu;
        const uint32_t inside = centre & left & right & up & down & columns;
        const uint32_t border = centre & ~inside & columns;
        if (inside != 0) {
          out[first >> 3] |= uint8_t(inside);
          removed += __builtin_popcount(inside);
          rowChanged = true;
        }
        if (prep != nullptr && border != 0) prep[first >> 3] |= uint8_t(border);
      }
      if (rowChanged) changed_[y] = 1;
    }
    return removed;
  }

 private:
  WindowRows rows_;
  WordRows words_;
  std::vector<uint8_t> up_, cur_, down_, changed_;
};

// --- Ortho thinning ----------------------------------------------------------

bool B(int32_t x, int32_t y) { return PixelIsBlackInWindow(x, y); }
void Remove(int32_t x, int32_t y) { MakeWhite(gRasterImage, gWorkWindow, x, y); }

// Removal tests of the run ends, by phase (see `OrthoThinImage`).
bool HorizontalStart(int32_t x, int32_t y) {
  return !B(x - 1, y - 1) && !B(x - 1, y + 1) && (B(x + 2, y - 1) || B(x + 2, y + 1)) &&
         (B(x + 1, y + 2) || B(x + 1, y - 2)) && !(B(x, y - 1) && B(x, y + 1));
}
bool HorizontalEnd(int32_t x, int32_t y) {
  return !B(x + 1, y - 1) && !B(x + 1, y + 1) && (B(x - 2, y - 1) || B(x - 2, y + 1)) &&
         (B(x - 1, y + 2) || B(x - 1, y - 2)) && !(B(x, y - 1) && B(x, y + 1));
}
bool VerticalStart(int32_t x, int32_t y) {
  return !B(x - 1, y - 1) && !B(x + 1, y - 1) && (B(x - 1, y + 2) || B(x + 1, y + 2)) &&
         (B(x + 2, y + 1) || B(x - 2, y + 1)) && !(B(x - 1, y) && B(x + 1, y));
}
bool VerticalEnd(int32_t x, int32_t y) {
  return !B(x - 1, y + 1) && !B(x + 1, y + 1) && (B(x - 1, y - 2) || B(x + 1, y - 2)) &&
         (B(x + 2, y - 1) || B(x - 2, y - 1)) && !(B(x - 1, y) && B(x + 1, y));
}
bool DiagonalStart(int32_t x, int32_t y) {
  return !B(x - 1, y) && !B(x, y - 1) && (B(x + 2, y) || B(x, y + 2));
}
bool DiagonalEnd(int32_t x, int32_t y) {
  return !B(x + 1, y) && !B(x, y + 1) && (B(x - 2, y) || B(x, y - 2));
}
bool AntiStart(int32_t x, int32_t y) {
  return !B(x + 1, y) && !B(x, y - 1) && (B(x - 2, y) || B(x, y + 2));
}
bool AntiEnd(int32_t x, int32_t y) {
  return !B(x - 1, y) && !B(x, y + 1) && (B(x + 2, y) || B(x, y - 2));
}

using EndTest = bool (*)(int32_t, int32_t);

// Trims the runs along one line of the window from (x, y) in steps of
// (dx, dy). Returns the pixels removed.
int32_t TrimLine(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t k, EndTest start,
                 EndTest end) {
  const auto& w = gWorkWindow;
  int32_t removed = 0;
  while (InWindow(w, x, y)) {
    if (!B(x, y)) {
      x += dx, y += dy;
      continue;
    }
    int32_t ex = x, ey = y, len = 1;
    while (InWindow(w, ex + dx, ey + dy) && B(ex + dx, ey + dy)) ex += dx, ey += dy, ++len;
    if (len > k) {
      if (start(x, y)) {
        Remove(x, y);
        ++removed;
        --len;
      }
      if (len > k && end(ex, ey)) {
        Remove(ex, ey);
        ++removed;
      }
    }
    x = ex + dx, y = ey + dy;
  }
  return removed;
}

// --- Edit Raster commands ----------------------------------------------------

// The raster undo copy of the window before a command changes it
// (`SaveUndo`, which also sets `RasterChanged`; without memory it has shown
// its message and the command goes on).
void TakeWindowUndoCopy() {
  const auto& w = gWorkWindow;
  (void)SaveUndo(w.Left, w.Top, w.Right, w.Bottom);
}

bool RasterReady() {
  if (gRasterImage.RasterOpen && !gRasterImage.Bits.empty()) return true;
  platform::MessageBox("Raster File not currently opened", "Raster File Error",
                       platform::Icon::Warning);
  return false;
}

}  // namespace

int32_t ThinImage(int32_t passCount, int mode, int finalFlag) {
  auto& img = gRasterImage;
  const auto& w = gWorkWindow;
  if (img.Bits.empty() || w.Left > w.Right || w.Top > w.Bottom) return 0;
  Thinner thinner;
  if (!thinner.Allocate()) {
    NoMemoryMessage();
    return kThinNoBuffer;
  }
  const int32_t passes = mode == kInteriorOnly       ? 2
                         : mode == kThinThenInterior ? passCount + 1
                                                     : passCount;
  auto& changed = thinner.Changed();
  int32_t removed = 0;
  for (int32_t p = 1; p <= passes; ++p) {
    if (EscapeStops()) break;
    platform::StatusLine(PassStatus(p, passes));
    platform::ProgressBar(0);
    platform::ProgressBar(1);
    std::vector<Band> bands;
    if (p == 1) {
      bands.push_back({w.Top, w.Bottom});
      std::fill(changed.begin(), changed.end(), 0);
    } else {
      bands = BuildBands(changed, w.Top, w.Bottom);
    }
    int64_t rows = 0;
    for (const auto& b : bands) rows += b.Last - b.First + 1;
    const int64_t step = (4 * rows + 10) / 10;
    int64_t done = 0;
    removed = 0;
    if (mode != kInteriorOnly)
      for (uint16_t mask : kDirectionMasks) {
        const int64_t before = done;
        removed += thinner.SubPass(bands, mask, done);
        // One tick per `step` rows visited, as the rows go by.
        for (int64_t t = before / step; t < done / step; ++t) platform::ProgressBar(1);
      }
    if ((mode == kThinThenInterior || mode == kInteriorOnly) && p == passes - 1 &&
        (removed > 0 || mode == kInteriorOnly))
      thinner.InteriorPass(bands, finalFlag);
    platform::ProgressBar(2);
    platform::ProgressBar(0);
    if (removed == 0) break;
  }
  return removed;
}

int32_t OrthoThinImage(int32_t passCount, int32_t runLimit) {
  const auto& w = gWorkWindow;
  if (gRasterImage.Bits.empty() || w.Left > w.Right || w.Top > w.Bottom) return 0;
  auto& ortho = settings::gVectorSettings.Orthogonality;
  const int32_t savedOrtho = ortho;
  ortho = 1;
  const int64_t step = ((int64_t(w.Right) + w.Bottom - w.Left - w.Top) * 3 + 10) / 10;
  const int32_t k = runLimit;
  int32_t total = 0;
  // Whether each phase removed something the last time it ran.
  bool again[4] = {true, true, true, true};
  for (int32_t p = 1; p <= passCount; ++p) {
    if (EscapeStops()) break;
    platform::StatusLine(PassStatus(p, passCount));
    int64_t lines = 0;
    auto tick = [&] {
      if (++lines % step == 0) platform::ProgressBar(1);
    };
    platform::ProgressBar(0);
    if (again[0]) {
      int32_t n = 0;
      for (int32_t y = w.Top; y <= w.Bottom; ++y, tick())
        n += TrimLine(w.Left, y, 1, 0, k, HorizontalStart, HorizontalEnd);
      again[0] = n > 0;
      total += n;
    }
    if (again[1]) {
      int32_t n = 0;
      for (int32_t x = w.Left; x <= w.Right; ++x, tick())
        n += TrimLine(x, w.Top, 0, 1, k, VerticalStart, VerticalEnd);
      again[1] = n > 0;
      total += n;
    }
    if (again[2]) {
      int32_t n = 0;
      for (int32_t x = w.Left; x <= w.Right; ++x, tick())
        n += TrimLine(x, w.Top, 1, 1, k, DiagonalStart, DiagonalEnd);
      for (int32_t y = w.Top + 1; y <= w.Bottom; ++y, tick())
        n += TrimLine(w.Left, y, 1, 1, k, DiagonalStart, DiagonalEnd);
      again[2] = n > 0;
      total += n;
    }
    if (again[3]) {
      int32_t n = 0;
      for (int32_t x = w.Right; x >= w.Left; --x, tick())
        n += TrimLine(x, w.Top, -1, 1, k, AntiStart, AntiEnd);
      for (int32_t y = w.Top + 1; y <= w.Bottom; ++y, tick())
        n += TrimLine(w.Right, y, -1, 1, k, AntiStart, AntiEnd);
      again[3] = n > 0;
      total += n;
    }
  }
  platform::ProgressBar(2);
  platform::ProgressBar(0);
  ortho = savedOrtho;
  return total;
}

int32_t OutlineImage(int32_t thickness) {
  auto& img = gRasterImage;
  const auto& w = gWorkWindow;
  if (img.Bits.empty() || w.Left > w.Right || w.Top > w.Bottom) return 0;
  std::vector<uint8_t> work;
  platform::StatusLine("Allocating Image Memory ..  ");
  if (!common::TryAllocate(work, img.Bits.size(), 0xFF)) {
    NoMemoryMessage();
    return kThinNoBuffer;
  }
  const int64_t step = ((int64_t(w.Bottom) - w.Top) * 2 + 10) / 10;
  const std::size_t stride = std::size_t(img.Stride);
  auto black = [&](const std::vector<uint8_t>& bits, int32_t x, int32_t y) {
    return (bits[std::size_t(y) * stride + std::size_t(x >> 3)] & (0x80u >> (x & 7))) == 0;
  };
  auto setBlack = [&](std::vector<uint8_t>& bits, int32_t x, int32_t y) {
    bits[std::size_t(y) * stride + std::size_t(x >> 3)] &= uint8_t(~(0x80u >> (x & 7)));
  };
  int32_t interior = 0;
  bool aborted = false;
  platform::ProgressBar(0);
  int64_t rows = 0;
  for (int32_t pass = 1; pass <= thickness; ++pass) {
    if (EscapeStops()) {
      aborted = true;
      break;
    }
    platform::StatusLine(PassStatus(pass, thickness));
    interior = 0;
    // Border layer of the image as it stands, collected in `work`.
    for (int32_t y = w.Top + 1; y <= w.Bottom - 1; ++y) {
      if (++rows % step == 0) platform::ProgressBar(1);
      for (int32_t x = w.Left + 1; x <= w.Right - 1; ++x) {
        if (!black(img.Bits, x, y)) continue;
        if (black(img.Bits, x - 1, y) && black(img.Bits, x + 1, y) && black(img.Bits, x, y - 1) &&
            black(img.Bits, x, y + 1))
          ++interior;
        else
          setBlack(work, x, y);
      }
    }
    // Peel it off.
    for (int32_t y = w.Top + 1; y <= w.Bottom - 1; ++y)
      for (int32_t x = w.Left + 1; x <= w.Right - 1; ++x)
        if (black(work, x, y)) MakeWhite(img, w, x, y);
  }
  if (!aborted) {
    // The collected layers replace the window: whole bytes, and the
    // partial bytes at the window's sides pixel by pixel.
    const int32_t b0 = w.Left >> 3, b1 = w.Right >> 3;
    for (int32_t y = w.Top; y <= w.Bottom; ++y) {
      uint8_t* dst = img.Bits.data() + std::size_t(y) * stride;
      const uint8_t* src = work.data() + std::size_t(y) * stride;
      for (int32_t b = b0; b <= b1; ++b) {
        uint8_t mask = 0xFF;
        if (b == b0) mask &= uint8_t(0xFFu >> (w.Left & 7));
        if (b == b1) mask &= uint8_t(0xFFu << (7 - (w.Right & 7)));
        dst[b] = uint8_t((dst[b] & ~mask) | (src[b] & mask));
      }
    }
  }
  platform::ProgressBar(2);
  platform::ProgressBar(0);
  return interior;
}

int32_t DialogCountFromField(const std::string& field) {
  std::size_t a = 0, b = field.size();
  while (a < b && std::isspace(static_cast<unsigned char>(field[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(field[b - 1]))) --b;
  if (a == b) return 0;
  int64_t v = 0;
  for (std::size_t i = a; i < b; ++i) {
    if (field[i] < '0' || field[i] > '9') return 0;
    v = v * 10 + (field[i] - '0');
    if (v > INT32_MAX) return 0;
  }
  return int32_t(v);
}

void ThinImageCommand(int32_t passes) {
  gThinSettings.ThinPasses = passes;
  vectorise::gRunState.AbortFlag = 0;
  if (passes < 1 || !RasterReady()) return;
  platform::WaitCursor(true);
  TakeWindowUndoCopy();
  const int32_t result = ThinImage(passes, kThinOnly, 0);
  if (result != kThinNoBuffer && vectorise::gRunState.AbortFlag == 0) {
    vectorise::RightAnglePass1();
    vectorise::RightAnglePass2();
  }
  platform::WaitCursor(false);
}

void OrthoThinImageCommand(int32_t passes) {
  gThinSettings.ThinPasses = passes;
  vectorise::gRunState.AbortFlag = 0;
  if (passes < 1 || !RasterReady()) return;
  platform::WaitCursor(true);
  TakeWindowUndoCopy();
  (void)OrthoThinImage(passes, 2);
  platform::WaitCursor(false);
}

void OutlineImageCommand(int32_t thickness) {
  gThinSettings.OutlineThickness = thickness;
  vectorise::gRunState.AbortFlag = 0;
  if (thickness < 1 || !RasterReady()) return;
  platform::WaitCursor(true);
  TakeWindowUndoCopy();
  if (thickness == 1) {
    auto& prepared = gRasterBuffers.PreparedCopy;
    std::vector<uint8_t>().swap(prepared);
    platform::StatusLine("Allocating Image Memory ..  ");
    if (!common::TryAllocate(prepared, gRasterImage.Bits.size())) {
      NoMemoryMessage();
      platform::WaitCursor(false);
      return;
    }
    vectorise::ThickenThinLines();
    prepared = gRasterImage.Bits;
    const int32_t result = ThinImage(1, kInteriorOnly, 1);
    if (result != kThinNoBuffer && vectorise::gRunState.AbortFlag == 0) {
      vectorise::SeparateEdges();
      vectorise::RightAnglePass1();
      vectorise::RightAnglePass2();
    }
    std::vector<uint8_t>().swap(prepared);
  } else {
    (void)OutlineImage(thickness);
  }
  platform::WaitCursor(false);
}

void ThickenImageCommand() {
  vectorise::gRunState.AbortFlag = 0;
  if (!RasterReady()) return;
  platform::WaitCursor(true);
  TakeWindowUndoCopy();
  vectorise::ThickenThinLines();
  platform::WaitCursor(false);
}

void ResetThinning() { gThinSettings = ThinSettings{}; }

}  // namespace raster
