// binarise.cpp: Otsu, Sauvola and a fixed level, applied row by row while
// a grey or colour file is read (see binarise.h).
#include "raster/binarise.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"

namespace raster {

// The current choice of method and level, shared by the dialog and the reader.
// `ThresholdDialogStart` offers it, `ThresholdDialogOk` replaces it, and `ReadGreyIntoImage` then
// cuts grey rows into black and white by it. An accepted choice is thus the proposal for the next
// scan.
BinariseChoice gBinarise;

// Case doesn't matter. A method name leaves `Level` as it was, and on false nothing in `choice`
// has changed: "256" and "-1" are refused, "0" and "255" are taken.
bool ParseThreshold(const std::string& text, BinariseChoice& choice) {
  const std::string t = common::Lower(text);
  if (t == "otsu") {
    choice.Method = ThresholdMethod::Otsu;
    return true;
  }
  if (t == "sauvola") {
    choice.Method = ThresholdMethod::Sauvola;
    return true;
  }
  auto level = common::ParseInt(t);
  if (!level || *level < 0 || *level > 255) return false;
  choice.Method = ThresholdMethod::Fixed;
  choice.Level = *level;
  return true;
}

// The reverse of `ParseThreshold`: a fixed level is written as its bare number.
std::string ThresholdName(const BinariseChoice& choice) {
  switch (choice.Method) {
    case ThresholdMethod::Otsu: return "otsu";
    case ThresholdMethod::Sauvola: return "sauvola";
    case ThresholdMethod::Fixed: break;
  }
  return std::to_string(choice.Level);
}

// Tries each level as a cut between dark (up to and including it) and light, and keeps the one
// with the largest variance between the two groups. With equal counts at 50 and 200, every cut
// from 50 to 199 is equally good, and the result is (50 + 199) / 2 = 124.
int32_t OtsuLevel(const std::array<uint64_t, 256>& histogram) {
  double total = 0, weighted = 0;
  for (int v = 0; v < 256; ++v) {
    total += double(histogram[v]);
    weighted += double(v) * double(histogram[v]);
  }
  if (total == 0) return kDefaultLevel;
  double below = 0, belowWeighted = 0, best = -1;
  int32_t level = kDefaultLevel;
  // The first level of the best plateau, shifted to the plateau's middle,
  // so that a two-valued picture is cut halfway between its values.
  int32_t plateauStart = -1;
  for (int t = 0; t < 255; ++t) {
    below += double(histogram[t]);
    belowWeighted += double(t) * double(histogram[t]);
    const double above = total - below;
    // A group without pixels has no mean, and the division below would be by zero.
    if (below == 0 || above == 0) continue;
    const double m0 = belowWeighted / below, m1 = (weighted - belowWeighted) / above;
    const double between = below * above * (m0 - m1) * (m0 - m1);
    // The tiny relative margin treats values that differ only by rounding as equal, so a plateau
    // isn't broken up. The first real cut always wins against the starting -1.
    if (between > best * (1 + 1e-12)) {
      best = between;
      level = t;
      plateauStart = t;
    } else if (between >= best * (1 - 1e-12) && plateauStart >= 0) {
      level = (plateauStart + t) / 2;
    }
  }
  // If all pixels have one value, no cut leaves two groups and the default level is returned.
  return best < 0 ? kDefaultLevel : level;
}

// Turns a length on paper into pixels, with 25.4 mm to the inch. The side is made odd, so the
// window has a middle pixel: 24 becomes 25. A resolution of 0 or less is replaced by the assumed
// one.
int32_t SauvolaWindow(int32_t dpi) {
  const double d = dpi > 0 ? dpi : kAssumedDpi;
  const int32_t side = int32_t(std::lround(d * kSauvolaWindowMm / 25.4));
  return std::max(3, side | 1);
}

// A set bit is paper, a value above the level; the leftmost pixel is the highest bit. With level
// 128, greys 200 and 100 start a byte with 1, 0. A width of 10 gives one full byte and a second
// with two pixels and six paper bits.
void PackAtLevel(const uint8_t* grey, int32_t width, int32_t level, uint8_t* bits) {
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k) b = uint8_t(b << 1 | (grey[x + k] > level));
    bits[x / 8] = b;
  }
  if (x < width) {
    uint8_t b = 0xFF;  // bits past the width are paper
    for (int k = 0; x + k < width; ++k)
      if (grey[x + k] <= level) b &= uint8_t(~(0x80u >> k));
    bits[x / 8] = b;
  }
}

// Prepares a band for one picture: only `ring_` rows are kept, not the whole scan. A window of 5
// gives a half of 2 and 7 rows, or fewer if the picture is lower. False means that memory ran out.
bool SauvolaBand::Start(int32_t width, int32_t height, int32_t window) {
  width_ = width;
  height_ = height;
  half_ = window / 2;
  // Rows y - half - 1 (leaving the sums) .. y + half + 1 (being written).
  ring_ = std::min(2 * half_ + 3, std::max(height, 1));
  // `pushed_` counts rows fed in and `popped_` rows given out. The column sums cover the rows from
  // `sumTop_` up to but not including `inSum_`.
  pushed_ = popped_ = inSum_ = sumTop_ = 0;
  try {
    colSum_.assign(std::size_t(width), 0);
    colSquares_.assign(std::size_t(width), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return common::TryAllocate(rows_, std::size_t(ring_) * std::size_t(width), 0xFF);
}

// The caller writes a row here and then calls `Push`. A failed read must not be pushed, as the row
// would count as present.
uint8_t* SauvolaBand::NextInput() { return Row(pushed_); }

void SauvolaBand::Push() { ++pushed_; }

void SauvolaBand::AddRow(int32_t y, int sign) {
  const uint8_t* g = Row(y);
  if (sign > 0) {
    for (int32_t x = 0; x < width_; ++x) {
      colSum_[x] += g[x];
      colSquares_[x] += uint32_t(g[x]) * g[x];
    }
  } else {
    for (int32_t x = 0; x < width_; ++x) {
      colSum_[x] -= g[x];
      colSquares_[x] -= uint32_t(g[x]) * g[x];
    }
  }
}

// Gives the next finished row, or false when more input is needed or all rows are out.
bool SauvolaBand::Pop(uint8_t* bits) {
  const int32_t y = popped_;
  if (y >= height_) return false;
  const int32_t hi = std::min(y + half_, height_ - 1), lo = std::max(0, y - half_);
  // With a half of 2 and 10 rows, row 0 is ready after three pushes, and rows 7, 8 and 9 all after
  // the tenth, since the window is cut at the bottom.
  if (pushed_ <= hi) return false;
  // Entering rows are added before leaving ones are taken off, so a row is never subtracted before
  // it was added. Each passes through the sums once, which keeps the cost independent of the
  // window size.
  for (; inSum_ <= hi; ++inSum_) AddRow(inSum_, +1);
  for (; sumTop_ < lo; ++sumTop_) AddRow(sumTop_, -1);
  const double rows = double(hi - lo + 1);
  const uint8_t* g = Row(y);

  // Window sums slide along the row: column x + half comes in, x - half - 1
  // goes out; at the ends the window is cut to the picture.
  uint64_t sum = 0, squares = 0;
  for (int32_t x = 0; x <= std::min(half_, width_ - 1); ++x) sum += colSum_[x], squares += colSquares_[x];
  // Starts as all paper; only ink bits are cleared, so the bits past the width stay set.
  std::fill(bits, bits + (width_ + 7) / 8, uint8_t(0xFF));
  for (int32_t x = 0; x < width_; ++x) {
    if (x > 0) {
      if (x + half_ < width_) sum += colSum_[x + half_], squares += colSquares_[x + half_];
      if (x - half_ - 1 >= 0) sum -= colSum_[x - half_ - 1], squares -= colSquares_[x - half_ - 1];
    }
    // The count follows the cut window: with a half of 2 a corner pixel is judged by 3 x 3 = 9
    // pixels, not 25.
    const double n = rows * double(std::min(x + half_, width_ - 1) - std::max(0, x - half_) + 1);
    const double mean = double(sum) / n;
    // In an even area rounding can push the difference just below zero, and its square root would
    // not be a number.
    const double variance = std::max(0.0, double(squares) / n - mean * mean);
    const double level = mean * (1 + kSauvolaK * (std::sqrt(variance) / kSauvolaRange - 1));
    // Equality counts as ink, so in a wholly black window, where mean and level are both 0, the
    // pixels stay black.
    if (double(g[x]) <= level) bits[x / 8] &= uint8_t(~(0x80u >> (x % 8)));
  }
  ++popped_;
  return true;
}

// Replaces the whole state. The level is filled in from the current choice even if another method
// is selected, so switching to the fixed one offers a valid number.
void ThresholdDialogStart(ThresholdDialogState& state, const std::string& path,
                          const GreySource& source) {
  state = ThresholdDialogState{};
  state.FileName = common::FileNameOf(path);
  state.Width = source.Width;
  state.Height = source.Height;
  state.Dpi = PickResolution(source.ResolutionX, source.ResolutionY);
  state.BitsPerPixel = source.BitsPerPixel;
  state.Method = gBinarise.Method;
  state.LevelText = std::to_string(gBinarise.Level);
}

// Nothing is stored until the input has passed. The level text counts only for the fixed method,
// where " 90 " is read as 90; the other methods keep the earlier level. A second call with the
// same state gives the same result, which `ReadGreyIntoImage` relies on.
bool ThresholdDialogOk(ThresholdDialogState& state) {
  state.Error.clear();
  int32_t level = gBinarise.Level;
  if (state.Method == ThresholdMethod::Fixed) {
    std::string_view text = state.LevelText;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    auto typed = common::ParseInt(text);
    if (!typed || *typed < 0 || *typed > 255) {
      state.Error = "Enter a level from 0 to 255";
      return false;
    }
    level = *typed;
  }
  gBinarise.Method = state.Method;
  gBinarise.Level = level;
  return true;
}

int ReportReadFault(const std::string& path, const std::string& what) {
  platform::MessageBox(common::Lower(path) + " \n" + what, "Raster File Error",
                       platform::Icon::Warning);
  platform::RepaintWindow();
  return kReadReported;
}

// Opens the source, settles the method, and feeds black and white rows to `ReadRowsIntoImage`.
// `open` must be repeatable: Otsu needs the whole histogram before the first row can be cut, so
// that method reads the file twice. The other two read it once.
int ReadGreyIntoImage(const GreyOpener& open) {
  RasterImage& img = gRasterImage;
  GreySource source;
  if (int opened = open(source); opened != kOk) return opened;
  if (gBinarise.AskOnOpen && !source.Bilevel) {
    ThresholdDialogState state;
    ThresholdDialogStart(state, img.RasterPath, source);
    // The dialog accepts only what `ThresholdDialogOk` takes; applying it
    // again here stores the choice whichever platform answered.
    if (!platform::ThresholdDialog(state) || !ThresholdDialogOk(state)) return kReadReported;
  }
  // A scan that already has two levels is cut at the default level, without asking and whatever
  // the current choice says.
  const ThresholdMethod method = source.Bilevel ? ThresholdMethod::Fixed : gBinarise.Method;
  int32_t level = source.Bilevel ? kDefaultLevel : gBinarise.Level;
  const std::size_t width = std::size_t(source.Width);

  std::vector<uint8_t> grey;
  // Sauvola needs no row buffer here, as its rows are read straight into the band.
  if (method != ThresholdMethod::Sauvola && !common::TryAllocate(grey, width, 0xFF))
    return kNoDecodeMemory;
  if (method == ThresholdMethod::Otsu) {
    platform::StatusLine("Measuring Grey Levels ..  ");
    std::array<uint64_t, 256> histogram{};
    for (int32_t y = 0; y < source.Height; ++y) {
      if (int got = source.NextRow(grey.data()); got != kOk) return got;
      for (std::size_t x = 0; x < width; ++x) ++histogram[grey[x]];
    }
    level = OtsuLevel(histogram);
    // The source used for counting is dropped before the second opening, so no field of the first
    // pass carries over.
    source = GreySource{};
    if (int opened = open(source); opened != kOk) return opened;
  }

  img.Width = source.Width;
  img.Height = source.Height;
  img.Stride = StrideFor(source.Width);
  // Widened before the multiplication, since the size of a large scan may not fit in 32 bits.
  img.ImageBytes = int64_t(img.Stride) * img.Height;
  img.FileRowBytes = int32_t((int64_t(source.Width) + 7) / 8);
  img.ResolutionX = source.ResolutionX;
  img.ResolutionY = source.ResolutionY;
  img.StoredPolarity = 1;

  SauvolaBand band;
  if (method == ThresholdMethod::Sauvola &&
      !band.Start(source.Width, source.Height,
                  SauvolaWindow(PickResolution(source.ResolutionX, source.ResolutionY))))
    return kNoDecodeMemory;

  int fault = kOk;
  RowReader reader;
  // Returns the byte count, or -1 on a fault, with the cause kept in `fault` because the return
  // value can't carry it.
  reader.readRow = [&](uint8_t* row, int32_t n) -> int64_t {
    if (method != ThresholdMethod::Sauvola) {
      if ((fault = source.NextRow(grey.data())) != kOk) return -1;
      PackAtLevel(grey.data(), source.Width, level, row);
      return n;
    }
    // The first call reads half a window plus one row, later calls one row each, and the last ones
    // none, when the band already holds the end of the picture.
    while (!band.Pop(row)) {
      if ((fault = source.NextRow(band.NextInput())) != kOk) return -1;
      band.Push();
    }
    return n;
  };
  const int result = ReadRowsIntoImage(reader);
  // A bad row is reported with the source's own code where there is one; other results pass
  // through unchanged.
  return result == kBadRow && fault != kOk ? fault : result;
}

}  // namespace raster
