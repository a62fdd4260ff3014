// recognition.cpp: see recognition.h.
#include "ocr/recognition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ocr/line_separation.h"
#include "ocr/line_work.h"
#include "ocr/objects.h"
#include "ocr/refined_text.h"
#include "ocr/ocr_settings.h"
#include "ocr/strings.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "refine/refine.h"
#include "vectors/vectors_file.h"

namespace ocr {

// Turns the black pixels of the work window into classified characters. RecogniseText drives it:
// objects are entered in the character table, grouped into areas by nearness, thinned of sparse
// areas, sorted by area, given a rotation, rendered to a small cell image and classified, then
// passed on to line building. The steps share the character table, its order list and the vectors
// work file. gOcrStartRecord keeps the record count from the start of a run, so RemoveSparseAreas
// begins at that run's own frames.
int32_t gOcrStartRecord = 0;

namespace {

// Goes through the order list, so a position is not a table index once the characters are sorted;
// loops over raw indexes use Chars() directly.
CharEntry& At(int32_t position) {
  return Chars()[std::size_t(CharOrder()[std::size_t(position)])];
}

int32_t gProgressStep = 1;

bool Inside(const CharBox& b, int32_t l, int32_t t, int32_t r, int32_t btm) {
  return b.XMin >= l && b.XMax <= r && b.YMin >= t && b.YMax <= btm;
}

}  // namespace

CharImage RenderChar(const CharBox& box, int32_t rotation) {
  const auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  CharImage cells{};
  const int32_t width = box.XMax - box.XMin + 1, height = box.YMax - box.YMin + 1;
  const bool vertical = rotation == 900 || rotation == 2700;
  // Strips run across the reading direction (cell rows), positions along
  // a strip follow it (cell columns).
  const int32_t strips = vertical ? width : height;
  const int32_t along = vertical ? height : width;
  // The smaller scale wins, so the shape keeps its proportions and the unused cells stay 0. An
  // upright box 10 wide and 40 high gets min(1.2, 0.4) = 0.4 and fills 4 columns by 16 rows.
  const double k = std::min(12.0 / along, 16.0 / strips);
  // Pixel of strip i at distance d from the box edge the reading starts at.
  auto pixel = [&](int32_t i, int32_t d, int32_t& x, int32_t& y) {
    // Rotations are in tenths of a degree. At 900 the text reads upward, so d counts from the
    // bottom edge and strips from the left; at 2700 it reads downward, with strips from the right.
    switch (rotation) {
      case 1800: x = box.XMax - d; y = box.YMax - i; break;
      case 2700: x = box.XMax - i; y = box.YMin + d; break;
      case 900: x = box.XMin + i; y = box.YMax - d; break;
      default: x = box.XMin + d; y = box.YMin + i; break;
    }
  };
  // Runs extend while black, but never onto the window's outermost pixels.
  auto extendable = [&](int32_t x, int32_t y) {
    if (vertical ? (y < w.Top + 1 || y > w.Bottom - 1) : (x < w.Left + 1 || x > w.Right - 1))
      return false;
    return raster::PixelIsBlackInWindow(img, w, x, y);
  };
  for (int32_t i = 0; i < strips; ++i) {
    const int32_t r0 = int32_t(i * k);
    int32_t r1 = int32_t((i + 1) * k);
    for (int32_t d = 0; d < along; ++d) {
      int32_t x, y;
      pixel(i, d, x, y);
      if (!raster::PixelIsBlackInWindow(img, w, x, y)) continue;
      const int32_t d0 = d;
      int32_t d1 = d;
      // The box does not stop a run, so it may continue into black pixels beyond; the clamps on
      // the cell loops keep it inside the image.
      for (;;) {
        int32_t nx, ny;
        pixel(i, d1 + 1, nx, ny);
        if (!extendable(nx, ny)) break;
        ++d1;
      }
      const int32_t c0 = int32_t(d0 * k);
      // The end cell is exclusive until lowered, and a run shorter than a cell still marks one. At
      // k = 0.5, pixels 4 to 7 give cells 2 to 3, and pixel 4 alone gives cell 2.
      int32_t c1 = int32_t((d1 + 1) * k);
      if (c1 > c0) --c1;
      if (r1 > r0) --r1;  // stays lowered for the strip's later runs
      for (int32_t r = std::max(r0, 0); r <= std::min(r1, kImageRows - 1); ++r)
        for (int32_t c = std::max(c0, 0); c <= std::min(c1, kImageColumns - 1); ++c)
          cells[std::size_t(r * kImageColumns + c)] = 1;
      d = d1;
    }
  }
  return cells;
}

// Numbers areas from 1 by growing one box at a time from the first character that has none. Area 0
// means not yet assigned, and with write false only the numbers are set.
void FindTextAreas(int32_t first, int32_t last, bool write) {
  const auto& s = gOcrSettings;
  const auto& w = raster::gWorkWindow;
  vectors::SeekEnd();
  for (int32_t p = first; p <= last; ++p) At(p).AreaId = 0;
  int32_t areas = 0;
  // Refined runs reach as far down as across, so the words of a label
  // that reads up or down stay in one area.
  const int32_t across = refine::RefinementOn() ? s.MaxCharHeight : s.MaxCharHeight / 3;
  for (int32_t p = first; p <= last; ++p) {
    if (At(p).AreaId != 0) continue;
    At(p).AreaId = ++areas;
    CharBox b = At(p).Box;
    // Each character that joins enlarges the box, which can bring one passed over earlier into
    // reach, so the pass repeats until nothing joins. Starting at p is enough, as everything
    // before it already has an area.
    for (bool added = true; added;) {
      added = false;
      for (int32_t q = p; q <= last; ++q) {
        CharEntry& c = At(q);
        // Identification finds objects row by row, so YMin never decreases.
        if (c.Box.YMin > b.YMax + s.MaxCharHeight) break;
        if (c.AreaId == 0 && c.Box.XMin <= b.XMax + s.MaxCharWidth &&
            c.Box.XMax >= b.XMin - s.MaxCharWidth && c.Box.YMin <= b.YMax + across &&
            c.Box.YMax >= b.YMin - across) {
          c.AreaId = areas;
          b.XMin = std::min(b.XMin, c.Box.XMin);
          b.YMin = std::min(b.YMin, c.Box.YMin);
          b.XMax = std::max(b.XMax, c.Box.XMax);
          b.YMax = std::max(b.YMax, c.Box.YMax);
          added = true;
        }
      }
    }
    if (write) {
      const double l = std::max(w.Left, b.XMin - 1), t = std::max(w.Top, b.YMin - 1);
      const double r = std::min(w.Right, b.XMax + 1), btm = std::min(w.Bottom, b.YMax + 1);
      // Top, right, bottom and left side, with Link 1 on the first. RemoveSparseAreas depends on
      // this order: it takes the upper left corner from the first record and the lower right from
      // the second.
      vectors::AppendRecord(vectors::kTextArea, l, t, r, t, 1);
      vectors::AppendRecord(vectors::kTextArea, r, t, r, btm, 2);
      vectors::AppendRecord(vectors::kTextArea, r, btm, l, btm, 2);
      vectors::AppendRecord(vectors::kTextArea, l, btm, l, t, 2);
    }
  }
  vectors::Flush();
}

void RemoveSparseAreas() {
  const auto& w = raster::gWorkWindow;
  auto& chars = Chars();
  const int32_t firstNew = gCharTable.FirstNewChar, last = gCharTable.LastCharIndex;
  const int32_t count = vectors::gVectorsWorkFile.RecordCount;
  bool removed = false;
  for (int32_t i = std::max(gOcrStartRecord, 0); i < count; ++i) {
    vectors::VectorRecord a, b;
    if (!vectors::ReadRecordAt(i, a)) break;
    if (a.Kind != vectors::kTextArea || a.Link != 1) continue;
    if (!vectors::ReadRecordAt(i + 1, b)) break;
    const int32_t l = int32_t(a.X1), t = int32_t(a.Y1), r = int32_t(b.X2), btm = int32_t(b.Y2);
    if (l < w.Left || t < w.Top || r > w.Right || btm > w.Bottom) continue;
    int64_t boxes = 0;
    for (int32_t c = firstNew; c <= last; ++c) {
      const CharBox& cb = chars[std::size_t(c)].Box;
      // Membership goes by position and not by AreaId, so a character of another area lying wholly
      // inside the frame counts too.
      if (Inside(cb, l, t, r, btm))
        boxes += int64_t(cb.XMax - cb.XMin + 1) * int64_t(cb.YMax - cb.YMin + 1);
    }
    const int64_t area = int64_t(r - l + 1) * int64_t(btm - t + 1);
    // Whole-number division: a frame of 2000 pixels stays with 400 box pixels (2000 / 401 = 4) and
    // goes with 300 (2000 / 301 = 6). The added 1 avoids dividing by zero. Frames at most 4 pixels
    // wide or high go regardless.
    if (r - l > 3 && btm - t > 3 && area / (1 + boxes) < 6) continue;
    for (int32_t k = 0; k < 4; ++k) {
      vectors::VectorRecord rec;
      if (!vectors::ReadRecordAt(i + k, rec) || rec.Kind <= 0) continue;
      // A negative Kind marks the record as removed while it keeps its place, so the record
      // indexes of this loop stay valid.
      rec.Kind = int16_t(-rec.Kind);
      vectors::RewriteRecord(int64_t(i + k) * vectors::kRecordBytes, rec);
    }
    for (int32_t c = firstNew; c <= last; ++c)
      if (Inside(chars[std::size_t(c)].Box, l, t, r, btm)) chars[std::size_t(c)].Class = kClassDeleted;
    removed = true;
    i += 3;
  }
  vectors::Flush();
  vectors::SeekEnd();
  if (!removed) return;
  // Closes the gaps in the table without changing the order. If nothing survives, LastCharIndex
  // ends just below firstNew, which RecogniseText takes as its sign to stop.
  int32_t kept = firstNew;
  for (int32_t c = firstNew; c <= last; ++c) {
    if (chars[std::size_t(c)].Class == kClassDeleted) continue;
    if (kept != c) chars[std::size_t(kept)] = chars[std::size_t(c)];
    ++kept;
  }
  gCharTable.LastCharIndex = kept - 1;
  for (int32_t c = firstNew; c < kept; ++c) {
    chars[std::size_t(c)].Position = c;
    CharOrder()[std::size_t(c)] = int16_t(c);
  }
}

// Overwrites code, confidence and class from each character's current Rotation, so a group can be
// run again after turning it. The lower case mark is cleared first so that each pass starts
// afresh.
void RecogniseGroup(int32_t first, int32_t last) {
  gLowerCaseFound = 0;
  for (int32_t p = first; p <= last; ++p) {
    if (p % gProgressStep == 0) platform::ProgressBar(1);
    CharEntry& c = At(p);
    const Classification r = ClassifyChar(RenderChar(c.Box, c.Rotation));
    c.Code = r.Code;
    c.Confidence = r.Confidence;
    c.Class = r.Class;
  }
}

// Every path returns 0; the results are left in the character table.
int RecogniseText() {
  auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  const auto& s = gOcrSettings;
  auto& chars = Chars();
  if (img.Bits.empty()) return 0;
  gOcrStartRecord = vectors::gVectorsWorkFile.RecordCount;
  platform::RepaintWindow();  // takes a dragged window's rubber band off the screen

  // Identification erases what it finds; the raster comes back from the
  // run's prepared copy, or from a copy of its own outside a run.
  auto& prepared = raster::gRasterBuffers.PreparedCopy;
  // The contents are compared and not just the size, since a copy of some other state would put
  // the wrong pixels back.
  const bool usePrepared = prepared.size() == img.Bits.size() && prepared == img.Bits;
  std::vector<uint8_t> own;
  if (!usePrepared) own = img.Bits;
  // Leaders and other line work running into lettering are taken off a
  // scratch copy first, so the letters they touch are found and rendered
  // on their own; the raster is put back before returning.
  std::vector<uint8_t> parted;
  int64_t partedPixels = RemoveLongStraights(img, w, s.MaxCharWidth, s.MaxCharHeight);
  if (refine::RefinementOn()) {
    partedPixels += RemoveLongRuns(img, w, s.MaxCharWidth, s.MaxCharHeight);
    PartedCopy().clear();
    if (partedPixels > 0) PartedCopy() = img.Bits;
  }
  if (partedPixels > 0) parted = img.Bits;
  // Puts the raster back on every return, early ones included. The copy it refers to is declared
  // before it and so outlives it.
  struct Restore {
    std::vector<uint8_t>& bits;
    const std::vector<uint8_t>& from;
    ~Restore() { bits = from; }
  } restore{img.Bits, usePrepared ? prepared : own};
  gCharTable.FirstNewChar = gCharTable.LastCharIndex + 1;
  const int32_t n = IdentifyObjects(w.Left + 1, w.Top + 1, w.Right - 1, w.Bottom - 1,
                                    s.MaxCharWidth, s.MaxCharHeight);
  // Rendering needs the pixels that identification has just erased, without the line work if any
  // was taken off.
  img.Bits = parted.empty() ? restore.from : parted;
  // Outside a conversion run nothing masks the characters on this copy.
  if (!usePrepared) std::vector<uint8_t>().swap(PartedCopy());
  if (n == 0) return 0;

  const int32_t first = gCharTable.FirstNewChar;
  for (int32_t i = first; i <= gCharTable.LastCharIndex; ++i) {
    CharOrder()[std::size_t(i)] = int16_t(i);
    chars[std::size_t(i)].Position = i;
  }
  FindTextAreas(first, gCharTable.LastCharIndex, true);
  RemoveSparseAreas();
  int32_t last = gCharTable.LastCharIndex;
  if (last < first) return 0;
  // The area outweighs the position: position 500 in area 2 (20000000500) comes before position 12
  // in area 3 (30000000012). The group loop below relies on each area being one unbroken stretch.
  for (int32_t p = first; p <= last; ++p)
    SortKey()[std::size_t(p)] = double(At(p).Position) + double(At(p).AreaId) * 1e10;
  SortPositions(first, last);

  // About ten progress steps in all: 95 characters give (94 + 10) / 10 = 10. It must not be 0, as
  // RecogniseGroup divides by it.
  gProgressStep = std::max(1, (last - first + 10) / 10);
  platform::StatusLine("Recognising Chars .. ");
  platform::ProgressBar(0);
  for (int32_t g = first; g <= last;) {
    int32_t e = g;
    while (e + 1 <= last && At(e + 1).AreaId == At(g).AreaId) ++e;
    int32_t square = 0, wide = 0, tall = 0;
    for (int32_t p = g; p <= e; ++p) {
      const CharBox& b = At(p).Box;
      const int32_t bw = b.XMax - b.XMin + 1, bh = b.YMax - b.YMin + 1;
      // Dots and specks say nothing about the reading direction, so they have no vote.
      if (bw <= 3 && bh <= 3) continue;
      if (std::abs(bw - bh) <= 1) ++square;
      else if (bw > bh) ++wide;
      else ++tall;
    }
    int32_t rotation = 0;
    const bool autoRotate = s.OcrRotation == kAutoRotation;
    if (autoRotate && refine::RefinementOn()) {
      (void)OrientArea(g, e);
      g = e + 1;
      continue;
    }
    // Letters are mostly taller than wide, so a majority of wide boxes suggests turned text. A
    // fixed setting is converted to tenths of a degree the other way round: 90 becomes 2700.
    if (autoRotate) rotation = (wide > tall && wide >= square) ? 900 : 0;
    else rotation = ((360 - s.OcrRotation) % 360 + 360) % 360 * 10;
    for (int32_t p = g; p <= e; ++p) At(p).Rotation = rotation;
    RecogniseGroup(g, e);
    if (autoRotate && rotation == 900) {
      int32_t weak = 0;
      for (int32_t p = g; p <= e; ++p) weak += At(p).Confidence <= 75 ? 1 : 0;
      // Wide boxes cannot tell upward from downward text, so a poor first reading is replaced by
      // one at 2700. In a group of 8, 6 weak characters (24 >= 24) cause the second pass and 5 do
      // not.
      if (weak * 4 >= (e - g + 1) * 3) {
        for (int32_t p = g; p <= e; ++p) At(p).Rotation = 2700;
        RecogniseGroup(g, e);
      }
    }
    g = e + 1;
  }
  BuildLines(first, last);
  if (s.TextDisplayMode == 1) (void)BuildStrings();
  platform::ProgressBar(2);
  platform::ProgressBar(0);
  return 0;
}

}  // namespace ocr
