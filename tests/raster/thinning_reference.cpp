// thinning_reference.cpp: the row-by-row, pixel-by-pixel thinning the
// engine used before its sub-passes worked on 64 pixels at once and on
// several threads. Kept unchanged as the reference the differential test
// compares the engine with (see thinning_reference.h).
#include "raster/thinning_reference.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/thinning.h"
#include "vectorise/run.h"

namespace reference {

using namespace raster;

namespace {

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

  // One sub-pass over the band's eligible rows u + 2 .. v - 2. Decisions
  // are made on row copies taken before the sub-pass touched them.
  int32_t SubPass(const Band& b, uint16_t mask, int64_t& rowsDone, int64_t progressStep) {
    const auto& w = gWorkWindow;
    int32_t removed = 0;
    const int32_t y0 = b.First + 2, y1 = b.Last - 2;
    if (y0 > y1) return 0;
    rows_.Load(y0 - 1, up_.data());
    rows_.Load(y0, cur_.data());
    const int32_t iFirst = rows_.IndexOf(w.Left), iLast = rows_.IndexOf(w.Right);
    for (int32_t y = y0; y <= y1; ++y) {
      rows_.Load(y + 1, down_.data());
      uint8_t* out = gRasterImage.Bits.data() + std::size_t(y) * gRasterImage.Stride;
      bool rowChanged = false;
      const uint8_t *U = up_.data(), *C = cur_.data(), *D = down_.data();
      for (int32_t i = iFirst; i <= iLast; ++i) {
        if (i + 8 <= iLast + 1 && AllWhite8(C + i)) {  // paper: eight bytes at a time
          i += 7;
          continue;
        }
        uint32_t black = uint8_t(~C[i]);
        if (black == 0) continue;  // no black pixel in these eight
        // Three bytes of each row, 1 for black: pixel j of byte i is bit
        // 15 - j, its left neighbour bit 16 - j, its right one bit 14 - j.
        const uint32_t wu = Window3(U, i), wc = Window3(C, i), wd = Window3(D, i);
        uint8_t* ob = out + (rows_.FirstColumnOf(i) >> 3);
        while (black != 0) {
          const int j = __builtin_clz(black) - 24;
          black &= ~(0x80u >> j);
          const int sh = 14 - j;
          const uint32_t code =
              (((wu >> sh) & 7u) << 6) | (((wc >> sh) & 7u) << 3) | ((wd >> sh) & 7u);
          if ((code & mask) == 0 && kDeletionTable[code]) {
            *ob |= uint8_t(0x80u >> j);
            ++removed;
            rowChanged = true;
          }
        }
      }
      if (rowChanged) changed_[y] = 1;
      std::swap(up_, cur_);
      std::swap(cur_, down_);
      if (progressStep > 0 && ++rowsDone % progressStep == 0) platform::ProgressBar(1);
    }
    return removed;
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
  std::vector<uint8_t> up_, cur_, down_, changed_;
};

}  // namespace

int32_t ReferenceThinImage(int32_t passCount, int mode, int finalFlag) {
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
      for (const auto& b : bands)
        for (uint16_t mask : kDirectionMasks) removed += thinner.SubPass(b, mask, done, step);
    if ((mode == kThinThenInterior || mode == kInteriorOnly) && p == passes - 1 &&
        (removed > 0 || mode == kInteriorOnly))
      thinner.InteriorPass(bands, finalFlag);
    platform::ProgressBar(2);
    platform::ProgressBar(0);
    if (removed == 0) break;
  }
  return removed;
}

}  // namespace reference
