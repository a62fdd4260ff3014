// text_editing.cpp: see text_editing.h.
#include "ocr/text_editing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/text.h"
#include "ocr/strings.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "vectors/vector_scale.h"
#include "vectors/vector_undo.h"

namespace ocr {
namespace {

// Corrects the recognised text in the shared character and string tables. A point or rectangle
// picks an entry, a dialog supplies the new values, and these are written back in place. Deleting
// characters closes up their table, so indexes and references into it are stale afterwards,
// whereas a deleted string keeps its slot and string indexes stay valid. String deletion also
// removes characters, by passing the string's own box to the character deletion. New text is
// appended to the temp file and the entry is pointed at it.
constexpr double kRadiansPerDegree = 1 / 57.29577951308402;

void TempFileMissing() {
  platform::MessageBox(OcrTempPath() + " has not been opened", "OCR Temp File Error",
                       platform::Icon::Warning);
}

// Edges count as inside. The rectangle's corners must already be in order, since this test does
// not swap them.
bool Inside(const CharBox& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return b.XMin >= x1 && b.XMax <= x2 && b.YMin >= y1 && b.YMax <= y2;
}

// All zeros means that the string has no extents, as with one typed in the dialog. Without this
// test such a box would count as lying inside any rectangle that covers pixel (0, 0).
bool BoxEmpty(const CharBox& b) {
  return b.XMin == 0 && b.YMin == 0 && b.XMax == 0 && b.YMax == 0;
}

// Drops every entry of class 255, keeping the others' reading order.
void CompactChars() {
  auto& chars = Chars();
  auto& order = CharOrder();
  const int32_t last = gCharTable.LastCharIndex;
  // Maps old entry indexes to new ones, -1 for dropped entries. With five entries of which 1 and 3
  // are deleted it becomes 0, -1, 1, -1, 2.
  std::vector<int32_t> newIndex(std::size_t(last + 1), -1);
  int32_t kept = 0;
  for (int32_t i = 0; i <= last; ++i)
    if (chars[std::size_t(i)].Class != kClassDeleted) newIndex[std::size_t(i)] = kept++;
  // The reading order still holds old indexes, so it is translated through the map into a separate
  // list before the table takes its new numbering.
  std::vector<int16_t> reading;
  for (int32_t p = 0; p <= last; ++p) {
    const int32_t e = order[std::size_t(p)];
    if (e >= 0 && e <= last && newIndex[std::size_t(e)] >= 0)
      reading.push_back(int16_t(newIndex[std::size_t(e)]));
  }
  // Moving upwards through the table is what makes the in-place copy work: the target is never
  // above the source, so no entry is overwritten before it has been moved.
  for (int32_t i = 0; i <= last; ++i) {
    const int32_t to = newIndex[std::size_t(i)];
    if (to >= 0 && to != i) chars[std::size_t(to)] = chars[std::size_t(i)];
  }
  for (std::size_t p = 0; p < reading.size(); ++p) order[p] = reading[p];
  gCharTable.LastCharIndex = kept - 1;
  RenumberPositions(0, kept - 1);
  if (gCharTable.FirstNewChar > gCharTable.LastCharIndex)
    gCharTable.FirstNewChar = gCharTable.LastCharIndex < 0 ? -1 : gCharTable.LastCharIndex;
}

// The picture the origin must stay in: the raster, else the DXF canvas.
void PictureSize(int32_t& w, int32_t& h) {
  const auto& img = raster::gRasterImage;
  if (img.RasterOpen) {
    w = img.Width;
    h = img.Height;
  } else {
    w = vectors::DrawingWidth();
    h = vectors::DrawingHeight();
  }
}

std::string Cut(const std::string& s) { return s.substr(0, std::min(s.size(), kStringBoxChars)); }

// Extends the table by one and returns the blank entry's index. When the table is full the index
// stays at 7999, and the last string is overwritten.
int32_t NewStringEntry() {
  int32_t& li = gStringTable.LastStringIndex;
  if (li < kMaxStrings - 1) ++li;
  Strings()[std::size_t(li)] = StringEntry{};
  return li;
}

}  // namespace

void StringFieldChanged(StringDialogState& s, int field, const std::string& text) {
  const std::optional<int32_t> parsed = common::ParseInt(text);
  const bool number = parsed.has_value();
  const int32_t v = parsed.value_or(0);
  switch (field) {
    case 1000: s.Text = Cut(text); break;
    case 1004: s.Angle = number ? v : 0; break;
    case 1001: s.Height = number ? v : 0; break;
    case 1002: s.OriginX = number ? v : 0; break;
    case 1003: s.OriginY = number ? v : 0; break;
    default: break;
  }
}

// Letters and digits must be tested first, because they also lie in the 32 to 126 range that
// yields the symbol class.
uint8_t ClassOfTyped(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return kClassUpper;
  if (c >= 'a' && c <= 'z') return kClassLower;
  if (c >= '0' && c <= '9') return kClassDigit;
  if (c >= 32 && c < 127) return kClassSymbol;
  return kClassDeleted;
}

// The box counts angles in the opposite direction to the table. 90 becomes 3600 - 900 = 2700 and
// -90 becomes 900; 0 becomes 3600, which AngleToBox shows as 0 again.
int32_t AngleFromBox(int32_t a) {
  if (a < 0) return ((-a) % 360) * 10;
  return 3600 - (a % 360) * 10;
}

// Fractions of a degree are dropped. The second modulo brings angles above a full turn back into 0
// to 359: 4500 gives 360 - 450 = -90, then 270.
int32_t AngleToBox(int32_t tenths) { return ((360 - tenths / 10) % 360 + 360) % 360; }

bool DeleteCharsInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto& chars = Chars();
  const int32_t last = gCharTable.LastCharIndex;
  bool marked = false;
  for (int32_t i = 0; i <= last; ++i) {
    auto& c = chars[std::size_t(i)];
    if (Inside(c.Box, x1, y1, x2, y2)) {
      c.Class = kClassDeleted;
      marked = true;
    }
  }
  // Compacting reads the reading order over the whole table, so it is first rebuilt here from each
  // entry's Position.
  if (last >= 0) RebuildCharOrder(0, last);
  if (!marked) return false;
  CompactChars();
  vectors::EnableUndo(false);
  return true;
}

bool DeleteStringsInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t l = std::min(x1, x2), r = std::max(x1, x2);
  const int32_t t = std::min(y1, y2), b = std::max(y1, y2);
  auto& strings = Strings();
  const int32_t last = std::min(gStringTable.LastStringIndex, kMaxStrings - 1);
  bool marked = false;
  for (int32_t i = 0; i <= last; ++i) {
    auto& s = strings[std::size_t(i)];
    if (s.TextLength <= 0) continue;
    // Strings without extents can be caught by their insertion point only.
    const bool boxInside = !BoxEmpty(s.StringBox) && Inside(s.StringBox, l, t, r, b);
    const bool originInside = s.OriginX >= l && s.OriginX <= r && s.OriginY >= t && s.OriginY <= b;
    if (boxInside || originInside) {
      s.EntryFlag = 255;
      marked = true;
    }
  }
  if (!marked) return false;
  // The second pass works from the marks. Strings deleted earlier also carry 255, but their length
  // is no longer positive, so they are skipped and not negated back to life.
  for (int32_t i = 0; i <= last; ++i) {
    auto& s = strings[std::size_t(i)];
    if (s.EntryFlag != 255 || s.TextLength <= 0) continue;
    s.TextLength = -s.TextLength;
    // The string's own box is used, not the caller's rectangle, so a string caught by its
    // insertion point also loses the characters that lie outside the rectangle.
    const CharBox box = s.StringBox;
    (void)DeleteCharsInBox(box.XMin, box.YMin, box.XMax, box.YMax);
  }
  return true;
}

void DeleteString(int32_t index) {
  if (index < 0 || index > gStringTable.LastStringIndex) return;
  auto& s = Strings()[std::size_t(index)];
  s.EntryFlag = 255;
  // Only a positive length is negated; a second call on the same index would otherwise revive the
  // string.
  if (s.TextLength > 0) s.TextLength = -s.TextLength;
  const CharBox box = s.StringBox;
  (void)DeleteCharsInBox(box.XMin, box.YMin, box.XMax, box.YMax);
}

int32_t FindStringAt(int32_t px, int32_t py) {
  const auto& strings = Strings();
  const int32_t last = std::min(gStringTable.LastStringIndex, kMaxStrings - 1);
  for (int32_t i = 0; i <= last; ++i) {
    const auto& s = strings[std::size_t(i)];
    if (s.TextLength <= 0) continue;
    std::string text;
    if (!ReadTempText(s.TextOffset, s.TextLength, text)) continue;
    int32_t w = 0, h = 0;
    platform::TextExtent(text, s.StringHeight, w, h);
    // A text 20 pixels high gives e = 10 and a tolerance of 6. Below 8 pixels the tolerance is
    // negative and the string cannot be picked.
    const int32_t e = h / 2, tol = e - 4;
    if (tol < 0) continue;
    const double a = (s.Angle / 10) * kRadiansPerDegree, c = std::cos(a), sn = std::sin(a);
    // Turned counter-clockwise on the screen (y down) about the origin.
    auto turn = [&](double dx, double dy, int32_t& x, int32_t& y) {
      x = int32_t(std::lround(s.OriginX + dx * c + dy * sn));
      y = int32_t(std::lround(s.OriginY - dx * sn + dy * c));
    };
    int32_t xa, ya, xb, yb;
    // The middle line lies half a height above the insertion point and stops half a height short
    // of either end. For a 100 by 20 text it runs from (10, -10) to (90, -10) before turning.
    turn(e, -e, xa, ya);
    turn(w - e, -e, xb, yb);
    // The longer of the two spans sets the number of steps, so neighbouring samples are at most a
    // pixel apart on either axis. Zero means a single point and must not be divided by.
    const int32_t n = std::max(std::abs(xb - xa), std::abs(yb - ya));
    for (int32_t k = 0; k <= n; ++k) {
      const int32_t x = n == 0 ? xa : int32_t(std::lround(xa + double(xb - xa) * k / n));
      const int32_t y = n == 0 ? ya : int32_t(std::lround(ya + double(yb - ya) * k / n));
      if (std::abs(x - px) <= tol && std::abs(y - py) <= tol) return i;
    }
  }
  return -1;
}

int32_t StringTouchedAt(int32_t x, int32_t y, int32_t snap) {
  const auto& strings = Strings();
  const int32_t last = std::min(gStringTable.LastStringIndex, kMaxStrings - 1);
  auto near = [snap](int32_t a, int32_t b) { return std::abs(a - b) <= snap; };
  for (int32_t i = 0; i <= last; ++i) {
    const auto& s = strings[std::size_t(i)];
    if (s.TextLength <= 0) continue;
    // Tested before the box, so that strings without extents can still be touched.
    if (near(s.OriginX, x) && near(s.OriginY, y)) return i;
    const CharBox& b = s.StringBox;
    if (BoxEmpty(b)) continue;
    // Only the outline counts, not the interior. With a box of 10 to 50 by 20 to 30 and a snap of
    // 3, (30, 18) touches the top edge but (30, 25) touches nothing.
    const bool withinX = x >= b.XMin - snap && x <= b.XMax + snap;
    const bool withinY = y >= b.YMin - snap && y <= b.YMax + snap;
    if ((withinY && (near(b.XMin, x) || near(b.XMax, x))) ||
        (withinX && (near(b.YMin, y) || near(b.YMax, y))))
      return i;
  }
  return -1;
}

int EditChar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto& chars = Chars();
  const int32_t last = gCharTable.LastCharIndex;
  const int32_t l = std::min(x1, x2), r = std::max(x1, x2);
  const int32_t t = std::min(y1, y2), b = std::max(y1, y2);
  for (int32_t i = 0; i <= last; ++i) {
    auto& c = chars[std::size_t(i)];
    // The reverse of Inside: here the character's box has to contain the rectangle.
    if (!(c.Box.XMin <= l && c.Box.XMax >= r && c.Box.YMin <= t && c.Box.YMax >= b)) continue;
    CharDialogState d;
    d.Text = std::string(1, char(c.Code));
    (void)platform::CharInDialog(d);
    const std::string typed = d.Text.substr(0, std::min<std::size_t>(d.Text.size(), 1));
    // The dialog's result is ignored, so a cancel that leaves the text as it was ends here as
    // unchanged.
    if (!typed.empty() && uint8_t(typed[0]) == c.Code) return 0;
    if (!typed.empty()) {
      c.Code = uint8_t(typed[0]);
      c.Class = ClassOfTyped(uint8_t(typed[0]));
      return 1;
    }
    // An emptied field deletes the character, together with any others lying wholly within its
    // box. After the call `c` may refer to a different entry.
    const CharBox box = c.Box;
    (void)DeleteCharsInBox(box.XMin, box.YMin, box.XMax, box.YMax);
    // Compacting has shifted entries and positions, so the lines are built anew over the whole
    // remaining table.
    if (gCharTable.LastCharIndex >= 0) BuildLines(0, gCharTable.LastCharIndex);
    return 1;
  }
  return 0;
}

int EditString(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t snap) {
  auto& strings = Strings();
  const int32_t last = std::min(gStringTable.LastStringIndex, kMaxStrings - 1);
  int32_t found = -1;
  for (int32_t i = 0; i <= last && found < 0; ++i) {
    const auto& s = strings[std::size_t(i)];
    if (s.TextLength > 0 && x1 >= s.OriginX - snap && x2 <= s.OriginX + snap &&
        y1 >= s.OriginY - snap && y2 <= s.OriginY + snap)
      found = i;
  }
  if (found < 0) found = FindStringAt(x1, y1);

  StringDialogState d;
  std::string shown;
  if (found >= 0) {
    const auto& s = strings[std::size_t(found)];
    if (!ReadTempText(s.TextOffset, s.TextLength, shown)) {
      TempFileMissing();
      return kNotOpened;
    }
    // The comparison below is made against the cut text. A longer string that is merely opened and
    // confirmed therefore keeps its full stored text.
    shown = Cut(shown);
    d.Angle = AngleToBox(s.Angle);
    d.Height = s.StringHeight;
    d.OriginX = s.OriginX;
    d.OriginY = s.OriginY;
  } else {
    d.OriginX = x1;
    d.OriginY = y1;
    // A new string takes its angle and height from the last table entry, with at least 4 pixels of
    // height.
    if (last >= 0) {
      const auto& s = strings[std::size_t(last)];
      d.Angle = AngleToBox(s.Angle);
      d.Height = std::max(s.StringHeight, 4);
    } else {
      d.Angle = 0;
      d.Height = 16;
    }
  }
  int32_t pw = 0, ph = 0;
  PictureSize(pw, ph);
  bool changed = false;
  int32_t nx = x1, ny = y1;
  for (;;) {
    d.Text = shown;
    d.Cancelled = d.NewLine = false;
    if (!platform::StringInDialog(d)) d.Cancelled = true;
    if (d.Cancelled) break;
    int32_t index = found;
    // A new string left empty equals `shown`, so no entry is made for it.
    if (d.Text != shown) {
      if (index < 0) {
        index = NewStringEntry();
        auto& s = strings[std::size_t(index)];
        s.EntryFlag = 1;
        s.OriginX = nx;
        s.OriginY = ny;
        s.Angle = AngleFromBox(d.Angle);
        s.StringHeight = std::max(d.Height, 1);
      }
      const int64_t at = AppendTempText(d.Text);
      // An entry created just above still has length 0 at this point and so does not count as a
      // string.
      if (at < 0) {
        TempFileMissing();
        return kNotOpened;
      }
      auto& s = strings[std::size_t(index)];
      s.TextOffset = at;
      // For an emptied string this stores 0, which is enough to remove it; its characters are
      // deleted further down.
      s.TextLength = int32_t(d.Text.size());
      changed = true;
    }
    if (!d.Text.empty() && index >= 0) {
      auto& s = strings[std::size_t(index)];
      const int32_t angle = AngleFromBox(d.Angle);
      if (angle != s.Angle) s.Angle = angle, changed = true;
      // Height and origin outside their limits are ignored and the stored values stay.
      if (d.Height > 1 && d.Height <= ph - 1 && d.Height != s.StringHeight)
        s.StringHeight = d.Height, changed = true;
      // Uses the height just accepted. In a 1000 by 800 picture a height of 20 allows x from 0 to
      // 989 and y from 10 to 799.
      const int32_t half = s.StringHeight / 2;
      if (d.OriginX >= 0 && d.OriginX <= pw - half - 1 && d.OriginY >= half &&
          d.OriginY <= ph - 1 && (d.OriginX != s.OriginX || d.OriginY != s.OriginY)) {
        s.OriginX = d.OriginX;
        s.OriginY = d.OriginY;
        changed = true;
      }
    } else if (d.Text.empty() && found >= 0) {
      const CharBox box = strings[std::size_t(found)].StringBox;
      (void)DeleteCharsInBox(box.XMin, box.YMin, box.XMax, box.YMax);
    }
    if (!d.NewLine) break;
    // The next line: one text height across the text, in units of 1/v
    // pixel (v from the window's far corner) truncated, then rounded.
    const auto& w = raster::gWorkWindow;
    // A far corner of 1000 gives v = 32. The inner 1 prevents division by zero, the outer one
    // keeps v usable beyond 32000.
    const int32_t v = std::max(32000 / std::max({w.Right, w.Bottom, 1}), 1);
    // Turns the box's angle back to the screen's direction. At angle 0, from (100, 200) with
    // height 16, the next line starts at (100, 216).
    const double theta = (360 - d.Angle) * kRadiansPerDegree;
    const double ux = std::trunc(d.OriginX * double(v) + d.Height * std::sin(theta) * v);
    const double uy = std::trunc(d.OriginY * double(v) + d.Height * std::cos(theta) * v);
    nx = int32_t(std::lround(ux / v));
    ny = int32_t(std::lround(uy / v));
    // Makes the next round create a new entry as soon as something is typed; angle and height
    // carry over in `d`.
    found = -1;
    shown.clear();
    d.OriginX = nx;
    d.OriginY = ny;
  }
  return changed ? 1 : 0;
}

}  // namespace ocr
