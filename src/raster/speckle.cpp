// speckle.cpp: speckle and hole removal (see speckle.h).
#include "raster/speckle.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/paths_file.h"
#include "raster/raster_image.h"

namespace raster {

SpeckleState gSpeckleState;

namespace {

struct Point {
  int32_t x, y;
};

// The eight neighbours clockwise from the upper-left one. The fill visits
// them in this order, which decides the order pixels are popped in and so
// where the overflow step cuts a large object.
constexpr std::array<Point, 8> kDirections = {
    {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};

// The work copy: objects are found, measured and consumed here, while the
// image keeps the removals. Same layout as the image.
class WorkCopy {
 public:
  WorkCopy(std::vector<uint8_t>& bits, int32_t stride, const WorkWindow& w)
      : bits_(bits), stride_(std::size_t(stride)), w_(w) {}
  const uint8_t* Row(int32_t y) const { return bits_.data() + std::size_t(y) * stride_; }
  // Outside the window a pixel reads white.
  bool Black(int32_t x, int32_t y) const {
    return InWindow(w_, x, y) && (bits_[At(x, y)] & (0x80u >> (x & 7))) == 0;
  }
  void Whiten(int32_t x, int32_t y) { bits_[At(x, y)] |= uint8_t(0x80u >> (x & 7)); }
  // Black neighbours of (x, y), counting no further than `stop`.
  int CountBlackNeighbours(int32_t x, int32_t y, int stop, Point* first = nullptr) const {
    int n = 0;
    for (const Point& d : kDirections) {
      if (!Black(x + d.x, y + d.y)) continue;
      if (n == 0 && first != nullptr) *first = {x + d.x, y + d.y};
      if (++n >= stop) break;
    }
    return n;
  }

 private:
  std::size_t At(int32_t x, int32_t y) const { return std::size_t(y) * stride_ + std::size_t(x >> 3); }
  std::vector<uint8_t>& bits_;
  std::size_t stride_;
  const WorkWindow& w_;
};

// The object fill with its fixed stack and the overflow list.
class ObjectFill {
 public:
  explicit ObjectFill(WorkCopy& copy) : copy_(copy) {}

  // Measures the object of the black pixel (x, y), consuming it in the
  // copy. False when it proved too large; else `boxMin` and `boxMax` are
  // the corners of its bounding box.
  bool Measure(int32_t x, int32_t y, Point& boxMin, Point& boxMax) {
    count_ = 0;
    full_ = false;
    Push(x, y);
    min_ = max_ = {x, y};
    Point current{x, y};
    for (;;) {
      PushNeighbours(current);
      if (full_) {
        count_ = 0;
        return false;
      }
      if (count_ >= kFillOverflowAt && !OverflowStep()) return false;
      if (count_ == 0) break;
      current = stack_[std::size_t(--count_)];
      Widen(current);
    }
    boxMin = min_;
    boxMax = max_;
    return true;
  }

 private:
  // An overflow step that does not find the object too large may leave as
  // many entries as it moved; the pixel popped next can add seven more, so
  // on a large solid area each such step lets the stack creep up until it
  // would pass its 4000 entries (a 3200 x 1000 block does). A push that finds the
  // stack full refuses the pixel (it stays black in the copy) and marks the
  // object too large, as outgrowing the moved entries does.
  void Push(int32_t x, int32_t y) {
    if (count_ == kFillStackEntries) {
      full_ = true;
      return;
    }
    copy_.Whiten(x, y);
    stack_[std::size_t(count_++)] = {x, y};
  }
  void PushNeighbours(Point p) {
    for (const Point& d : kDirections)
      if (copy_.Black(p.x + d.x, p.y + d.y)) Push(p.x + d.x, p.y + d.y);
  }
  void Widen(Point p) {
    min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y)};
    max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y)};
  }
  // Moves the whole stack aside and expands each moved entry in turn. The
  // object is too large as soon as the stack holds more than was moved:
  // the stack is then emptied and the fill ends (false).
  bool OverflowStep() {
    const int32_t moved = count_;
    std::copy(stack_.begin(), stack_.begin() + moved, moved_.begin());
    count_ = 0;
    for (int32_t i = 0; i < moved; ++i) {
      const Point p = moved_[std::size_t(i)];
      Widen(p);
      for (const Point& d : kDirections) {
        if (!copy_.Black(p.x + d.x, p.y + d.y)) continue;
        Push(p.x + d.x, p.y + d.y);
        if (full_ || count_ > moved) {
          count_ = 0;
          return false;
        }
      }
    }
    return true;
  }

  WorkCopy& copy_;
  // Entries are int32: columns and rows of a 65535-pixel image do not fit
  // 16 bits signed. Each list is its own allocation of exactly its capacity.
  std::vector<Point> stack_ = std::vector<Point>(kFillStackEntries);
  std::vector<Point> moved_ = std::vector<Point>(kFillStackEntries);
  int32_t count_ = 0;
  bool full_ = false;
  Point min_{}, max_{};
};

// Advances the ProgressBar on the rows the long-operation rule names.
void RowProgress(int32_t y, int32_t last, int32_t step) {
  if (y % step == 0 || y == last) platform::ProgressBar(1);
}

// Hole mode only: a lone black pixel of a row whose one black neighbour
// has at least three black neighbours (the lone pixel among them) is the
// tip of a one-pixel spur and becomes white. Returns the pixels changed.
int64_t NotchPass(const WorkCopy& copy, const WorkWindow& w, int32_t step) {
  RasterImage& img = gRasterImage;
  int64_t changed = 0;
  for (int32_t y = w.Top + 2; y <= w.Bottom - 2; ++y) {
    const uint8_t* row = copy.Row(y);
    int32_t x = w.Left + 2;
    while ((x = NextBlackInRow(row, x, w.Right - 2)) >= 0) {
      int32_t start = x;
      while (start - 1 >= w.Left + 1 && copy.Black(start - 1, y)) --start;
      const int32_t end = std::max(x, NextWhiteInRow(row, x + 1, w.Right - 1) - 1);
      if (start == end) {
        Point only{};
        if (copy.CountBlackNeighbours(x, y, 2, &only) == 1 &&
            copy.CountBlackNeighbours(only.x, only.y, 8) >= 3) {
          MakeWhite(img, w, x, y);
          ++changed;
        }
      }
      x = end + 1;
    }
    RowProgress(y, w.Bottom - 2, step);
  }
  return changed;
}

}  // namespace

int RemoveSmallObjects() {
  RasterImage& img = gRasterImage;
  // A pending Window Mode rectangle is applied by the view before the
  // command calls in here.
  const WorkWindow w = gWorkWindow;
  const int32_t limit = gSpeckleState.ObjectSizeLimit;

  std::vector<uint8_t> copyBits;
  platform::StatusLine("Allocating Image Memory ..  ");
  if (!common::TryAllocate(copyBits, img.Bits.size())) {
    platform::MessageBox(common::Lower(img.RasterPath) + " \nUnable to allocate Image memory",
                         "Raster File Error", platform::Icon::Warning);
    return kNoWorkCopy;
  }
  if (!img.Bits.empty()) std::memcpy(copyBits.data(), img.Bits.data(), img.Bits.size());
  WorkCopy copy(copyBits, img.Stride, w);

  const bool holes = gSpeckleState.RemovalMode == kHoleMode;
  platform::StatusLine(holes ? "Removing Holes ..  " : "Removing Speckles ..  ");
  // Sized for two passes, though speckle mode runs one.
  const int32_t step = std::max(1, ((w.Bottom - w.Top) * 2 + 20) / 10);
  platform::ProgressBar(0);
  platform::ProgressBar(1);

  int64_t notches = holes ? NotchPass(copy, w, step) : 0;

  ObjectFill fill(copy);
  int removed = 0;
  for (int32_t y = w.Top + 1; y <= w.Bottom - 1; ++y) {
    int32_t x = w.Left + 1;
    while ((x = NextBlackInRow(copy.Row(y), x, w.Right - 1)) >= 0) {
      Point lo{}, hi{};
      if (fill.Measure(x, y, lo, hi) && hi.x - lo.x + 1 <= limit && hi.y - lo.y + 1 <= limit) {
        for (int32_t by = lo.y; by <= hi.y; ++by)
          for (int32_t bx = lo.x; bx <= hi.x; ++bx) MakeWhite(img, w, bx, by);
        ++removed;
      }
      ++x;
    }
    RowProgress(y, w.Bottom - 1, step);
  }

  platform::ProgressBar(2);
  platform::ProgressBar(0);
  // A removed object's own start pixel was black in the image, so a count
  // above 0 means the picture changed; there is no undo copy to fall back on.
  if (removed > 0 || notches > 0) img.RasterChanged = true;
  return removed;
}

namespace {

int RunRemovalCommand(int32_t size, int32_t mode) {
  gSpeckleState.ObjectSizeLimit = size;
  platform::RepaintWindow();
  gSpeckleState.RemovalMode = mode;
  if (size < kMinObjectSize || size > kMaxObjectSize) return kSizeOutOfRange;
  // Without an image the window may still be set (a drawing is open), and
  // the passes would read pixels that do not exist.
  if (!gRasterImage.RasterOpen) return kNoRasterLoaded;
  platform::WaitCursor(true);
  if (mode == kHoleMode) InvertImage();
  const int result = RemoveSmallObjects();
  if (mode == kHoleMode) InvertImage();
  platform::RepaintWindow();
  platform::WaitCursor(false);
  return result;
}

}  // namespace

int SpeckleRemovalCommand(int32_t size) { return RunRemovalCommand(size, kSpeckleMode); }
int HoleRemovalCommand(int32_t size) { return RunRemovalCommand(size, kHoleMode); }

std::string ObjectSizeFieldText() { return common::FormatC("%d", gSpeckleState.ObjectSizeLimit); }

int32_t ReadObjectSize(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > 10) return 0;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= INT32_MAX ? int32_t(value) : 0;
}

void ObjectSizeDialogOk(std::string_view fieldText) {
  gSpeckleState.ObjectSizeLimit = ReadObjectSize(fieldText);
}
void ObjectSizeDialogCancel() { gSpeckleState.ObjectSizeLimit = 0; }

void ResetSpeckleState() { gSpeckleState = SpeckleState{}; }

}  // namespace raster
