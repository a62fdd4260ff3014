// vector_tools.cpp: see vector_tools.h.
#include "vectors/vector_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ocr/ocr_settings.h"
#include "ocr/text_editing.h"
#include "ocr/text_tables.h"
#include "vectorise/arcs.h"
#include "vectors/vector_undo.h"

namespace vectors {

// Turns mouse gestures into vector records in the work file and deletes entities picked by a click
// or enclosed by a rectangle. A drawing gesture runs press, moves, release, and what must outlive
// one call stays in `gVectorTools`. New entities go through `Append`, which opens an undoable edit
// for the first record and writes continuations behind it. Deletion scans the file in record
// order, skips records that are not live and flips kinds through `DeleteAt`. The edits gather the
// touched extent in an `EditArea` returned for the redraw.
VectorToolState gVectorTools;

namespace {

constexpr double kTwoPi = 6.2831853071794;
constexpr double kDegreesPerRadian = 57.29577951308402;

bool Near(double x, double y, Pixel p, int32_t snap) {
  return std::abs(x - p.X) <= snap && std::abs(y - p.Y) <= snap;
}

// The integer line walk between two pixels (every pixel a straight line of
// one-pixel width visits); true as soon as one lies within `snap` of p.
bool SegmentTouches(double x1, double y1, double x2, double y2, Pixel p, int32_t snap) {
  // `err` weighs the x and y steps against each other, and one pass may take both. From (0,0) to
  // (4,2) the walk visits (0,0), (1,1), (2,1), (3,2), (4,2); reaching the end pixel stops it, so a
  // segment of no length tests one pixel.
  int32_t x = int32_t(std::lround(x1)), y = int32_t(std::lround(y1));
  const int32_t xe = int32_t(std::lround(x2)), ye = int32_t(std::lround(y2));
  const int32_t dx = std::abs(xe - x), dy = -std::abs(ye - y);
  const int32_t sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
  int32_t err = dx + dy;
  for (;;) {
    if (Near(x, y, p, snap)) return true;
    if (x == xe && y == ye) return false;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// A point of the circle walk: each coordinate below the centre's is
// rounded, the others truncated, as the raster arc walk places its pixels.
int32_t WalkCoordinate(double v, double centre) {
  // With the centre at 10, 7.6 becomes 8 but 12.6 becomes 12.
  return v < centre ? int32_t(std::trunc(v + 0.5)) : int32_t(std::trunc(v));
}

double AngleOf(double x, double y, double cx, double cy) {
  double a = std::atan2(y - cy, x - cx) * kDegreesPerRadian;
  return a < 0 ? a + 360 : a;
}

// Walks the circle (cx, cy, r) from angle `from` with increasing angle
// over `span` degrees, one step about a pixel long.
bool CircleWalkTouches(double cx, double cy, double r, double from, double span, Pixel p,
                       int32_t snap) {
  // A zero radius has only its centre to test; a negative one would make the step negative, and
  // `t` would never pass `span`.
  if (!(r > 0)) return Near(cx, cy, p, snap);
  // One pixel of arc expressed in degrees: a radius of 10 has a circumference of about 62.8, so
  // the step is about 5.7 degrees.
  const double step = 360.0 / (kTwoPi * r);
  for (double t = 0; t <= span; t += step) {
    const double a = (from + t) / kDegreesPerRadian;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (Near(WalkCoordinate(x, cx), WalkCoordinate(y, cy), p, snap)) return true;
  }
  return false;
}

// A live record is a hit candidate: not deleted, not of kinds 40 to 43, and not the second record
// of an arc, which is read together with its first. Polyline continuations do count.
bool Live(const VectorRecord& r) {
  return r.Kind > 0 && !(r.Kind >= 40 && r.Kind <= 43) && !(r.Kind == kArc && r.Link != 1);
}

void DeleteAt(int64_t offset, VectorRecord& r, EditArea& area) {
  area.AddRecord(r);
  // Reading left the stream behind the record, so it must be moved back before the rewrite.
  // Outside query mode `r.Kind` comes back negated.
  SeekTo(offset);
  (void)DeleteRecord(r);
}

int32_t RecordsEnd() { return gVectorsWorkFile.RecordCount; }

// Deletes the polyline whose first record is at `first`: that record and
// every following one up to the next with `Link` 1. The index after it.
int32_t DeletePolyline(int32_t first, EditArea& area) {
  VectorRecord r;
  int32_t i = first;
  for (; i < RecordsEnd(); ++i) {
    if (!ReadRecordAt(i, r)) break;
    if (i > first && r.Link == 1) break;
    // A segment deleted earlier must be skipped, because negating its kind again would bring it
    // back.
    if (r.Kind < 0) continue;
    VectorRecord drawn = r;
    DeleteAt(int64_t(i) * kRecordBytes, r, area);
    area.AddRecord(drawn);
  }
  return i;
}

void Append(bool first, int16_t kind, double x1, double y1, double x2, double y2, int16_t link,
            EditArea& area) {
  // Only the first record clears the old undo state and sets the mark, so the mark stays on the
  // start of the entity and undo takes back all its records. Continuations are written at the
  // current stream position, which must still be the end of the file.
  if (first) {
    BeginEdit();
    AppendEditRecord(kind, x1, y1, x2, y2, link);
  } else {
    AppendRecord(kind, x1, y1, x2, y2, link);
  }
  area.AddRecord({kind, x1, y1, x2, y2, link});
  Flush();
}

bool TextShown(int mode) { return ocr::gOcrSettings.TextDisplayMode == mode; }

}  // namespace

void EditArea::Add(double x, double y) {
  // The first point becomes the box itself; otherwise the initial zeros would stretch it to the
  // image origin.
  if (!Changed) {
    Left = Right = x;
    Top = Bottom = y;
    Changed = true;
    return;
  }
  Left = std::min(Left, x);
  Right = std::max(Right, x);
  Top = std::min(Top, y);
  Bottom = std::max(Bottom, y);
}

void EditArea::AddRecord(const VectorRecord& r) {
  // The sign is dropped so that a deleted record yields the same extent as a live one. An arc's
  // first record holds centre and radius: centre (50,40) with radius 10 gives (40,30) to (60,50).
  const int16_t kind = int16_t(std::abs(r.Kind));
  if (kind == kArc && r.Link == 1) {
    Add(r.X1 - r.X2, r.Y1 - r.X2);
    Add(r.X1 + r.X2, r.Y1 + r.X2);
    return;
  }
  Add(r.X1, r.Y1);
  Add(r.X2, r.Y2);
}

void EditArea::Merge(const EditArea& o) {
  if (o.Changed) {
    Add(o.Left, o.Top);
    Add(o.Right, o.Bottom);
  }
  Text = Text || o.Text;
}

Pixel OrthoEnd(Pixel pick, Pixel drop) {
  // A tie goes to the row: from (10,10), a drop at (30,15) ends at (30,10).
  if (std::abs(drop.X - pick.X) >= std::abs(drop.Y - pick.Y)) return {drop.X, pick.Y};
  return {pick.X, drop.Y};
}

void CircleSquare(Pixel pick, Pixel drop, int32_t& left, int32_t& top, int32_t& side) {
  // The middle of the drag less half its length is `pick + (dx - d) / 2` before rounding, which
  // gives the corner without computing the centre.
  const double dx = drop.X - pick.X, dy = drop.Y - pick.Y, d = std::sqrt(dx * dx + dy * dy);
  left = pick.X + int32_t(std::trunc((dx - d) / 2 + 0.5));
  top = pick.Y + int32_t(std::trunc((dy - d) / 2 + 0.5));
  side = int32_t(std::trunc(d + 0.5));
}

bool RecordTouches(const VectorRecord& a, const VectorRecord& second, Pixel p, int32_t snap) {
  double l, t, r, b;
  if (a.Kind == kArc) {
    l = std::round(a.X1 - a.X2), r = std::round(a.X1 + a.X2);
    t = std::round(a.Y1 - a.X2), b = std::round(a.Y1 + a.X2);
  } else {
    l = std::min(a.X1, a.X2), r = std::max(a.X1, a.X2);
    t = std::min(a.Y1, a.Y2), b = std::max(a.Y1, a.Y2);
  }
  // The cheap box test rejects most misses before a walk starts. For a point it is the whole test,
  // which is why that case simply returns true.
  if (p.X < l - snap || p.X > r + snap || p.Y < t - snap || p.Y > b + snap) return false;
  switch (a.Kind) {
    case kLine:
    case kPolySegment:
      return SegmentTouches(a.X1, a.Y1, a.X2, a.Y2, p, snap);
    case kCircle: {
      const double cx = a.X1 + (a.X2 - a.X1) / 2, cy = a.Y1 + (a.Y2 - a.Y1) / 2;
      return CircleWalkTouches(cx, cy, (a.X2 - a.X1) / 2, 0, 360, p, snap);
    }
    case kArc: {
      // Counter-clockwise on the screen from start to end is increasing
      // angle (y down) from the end's angle to the start's.
      const double s = AngleOf(second.X1, second.Y1, a.X1, a.Y1);
      const double e = AngleOf(second.X2, second.Y2, a.X1, a.Y1);
      double span = s - e;
      // An arc that crosses angle 0 gives a negative difference: from 350 to 20 degrees is -330,
      // which becomes a span of 30.
      if (span < 0) span += 360;
      return CircleWalkTouches(a.X1, a.Y1, a.X2, e, span, p, snap);
    }
    case kPoint:
      return true;
    default:
      return false;
  }
}

void DrawPress(int tool, Pixel pick) {
  auto& s = gVectorTools;
  if (tool == kFreehandTool) {
    s.FreehandStarted = false;
    s.FreehandLast = pick;
  }
}

EditArea DrawMove(int tool, Pixel, Pixel at) {
  EditArea area;
  auto& s = gVectorTools;
  if (tool != kFreehandTool) return area;
  if (at.X == s.FreehandLast.X && at.Y == s.FreehandLast.Y) return area;
  // The first movement opens the polyline with `Link` 1 and later ones continue it with 2. Each
  // segment starts where the last one ended, so the stroke has no gaps.
  Append(!s.FreehandStarted, kPolySegment, s.FreehandLast.X, s.FreehandLast.Y, at.X, at.Y,
         s.FreehandStarted ? 2 : 1, area);
  s.FreehandStarted = true;
  s.FreehandLast = at;
  return area;
}

EditArea DrawRelease(int tool, Pixel pick, Pixel drop) {
  EditArea area;
  auto& s = gVectorTools;
  switch (tool) {
    case kLineTool:
      Append(true, kLine, pick.X, pick.Y, drop.X, drop.Y, 1, area);
      break;
    case kOrthoLineTool: {
      Pixel e = OrthoEnd(pick, drop);
      Append(true, kLine, pick.X, pick.Y, e.X, e.Y, 1, area);
      break;
    }
    case kRectangleTool: {
      const double x1 = pick.X, y1 = pick.Y, x2 = drop.X, y2 = drop.Y;
      // Four segments in drawing order, each starting at the previous end, form one closed
      // polyline that is picked and undone as a whole.
      Append(true, kPolySegment, x1, y1, x2, y1, 1, area);
      Append(false, kPolySegment, x2, y1, x2, y2, 2, area);
      Append(false, kPolySegment, x2, y2, x1, y2, 2, area);
      Append(false, kPolySegment, x1, y2, x1, y1, 2, area);
      break;
    }
    case kCircleTool: {
      int32_t left, top, side;
      CircleSquare(pick, drop, left, top, side);
      // A click without movement showed no circle: nothing is added.
      if (side > 0) Append(true, kCircle, left, top, left + side, top + side, 1, area);
      break;
    }
    case kArcTool: {
      // The arc takes two drags. The first only stores its two points; the drop of the second
      // supplies the third point, and its pick is not used.
      if (s.ArcPhase == 0) {
        s.ArcChord[0] = pick;
        s.ArcChord[1] = drop;
        s.ArcPhase = 1;
        break;
      }
      // Cleared before the circle is computed, so three points that give no circle also end the
      // gesture and the next drag starts a new arc.
      s.ArcPhase = 0;
      double cx = 0, cy = 0, r = 0;
      int sense = 0;
      const Pixel a = s.ArcChord[0];
      if (vectorise::CircleFrom3Points({a.X, a.Y}, {s.ArcChord[1].X, s.ArcChord[1].Y},
                                       {drop.X, drop.Y}, false, cx, cy, r,
                                       sense) != vectorise::kCircleFound)
        break;
      Append(true, kArc, cx, cy, r, 0, 1, area);
      // The ends are swapped according to `sense`, so that the stored order is the one
      // `RecordTouches` walks. `Link` 3 or 4 marks this as the second record.
      if (sense == 1) Append(false, kArc, a.X, a.Y, drop.X, drop.Y, 3, area);
      else Append(false, kArc, drop.X, drop.Y, a.X, a.Y, 4, area);
      break;
    }
    case kFreehandTool:
      // The last stretch up to the drop is added as one more move, which adds nothing if the pixel
      // is unchanged. A press without movement leaves a point instead.
      if (s.FreehandStarted) {
        area = DrawMove(tool, pick, drop);
      } else {
        Append(true, kPoint, pick.X, pick.Y, pick.X, pick.Y, 1, area);
      }
      s.FreehandStarted = false;
      break;
    case kPointTool:
      Append(true, kPoint, pick.X, pick.Y, pick.X, pick.Y, 1, area);
      break;
    default:
      break;
  }
  return area;
}

EditArea PickDelete(Pixel p, int32_t snap) {
  EditArea area;
  BeginEdit();
  VectorRecord r, second;
  int32_t polyStart = -1;
  for (int32_t i = 0; i < RecordsEnd(); ++i) {
    if (!ReadRecordAt(i, r)) break;
    // Remembers the latest live first record, so that a hit on a later segment can go back to the
    // start of its polyline.
    if (r.Kind > 0 && r.Link == 1) polyStart = i;
    if (!Live(r)) continue;
    if (r.Kind == kArc && !ReadRecordAt(i + 1, second)) break;
    if (!RecordTouches(r, second, p, snap)) continue;
    const int64_t at = int64_t(i) * kRecordBytes;
    switch (r.Kind) {
      case kPolySegment:
        if (polyStart < 0) polyStart = i;
        MarkUndo(int64_t(polyStart) * kRecordBytes);
        (void)DeletePolyline(polyStart, area);
        break;
      // Both records are saved before `DeleteAt` negates their kinds. `BeginEdit` has just emptied
      // the list, so there is room for both.
      case kArc:
        (void)PushChanged(at, r);
        (void)PushChanged(at + kRecordBytes, second);
        DeleteAt(at, r, area);
        DeleteAt(at + kRecordBytes, second, area);
        break;
      default:
        MarkUndo(at);
        DeleteAt(at, r, area);
        break;
    }
    break;
  }
  // The arc case fills the list without going through `MarkUndo`, so the command is enabled here.
  if (UndoListsUsed()) EnableUndo(true);
  if (TextShown(1)) {
    int32_t s = ocr::StringTouchedAt(p.X, p.Y, snap);
    if (s >= 0) {
      ocr::DeleteString(s);
      gVectorUndo.DeletedString = s;
      EnableUndo(true);
      area.Text = true;
    }
  }
  Flush();
  return area;
}

EditArea AreaErase(Pixel a, Pixel b) {
  EditArea area;
  const double l = std::min(a.X, b.X), r = std::max(a.X, b.X);
  const double t = std::min(a.Y, b.Y), btm = std::max(a.Y, b.Y);
  auto inside = [&](double x, double y) { return x >= l && x <= r && y >= t && y <= btm; };
  VectorRecord rec, second;
  int32_t polyStart = -1;
  for (int32_t i = 0; i < RecordsEnd(); ++i) {
    if (!ReadRecordAt(i, rec)) break;
    if (rec.Kind > 0 && rec.Link == 1) polyStart = i;
    if (!Live(rec)) continue;
    const int64_t at = int64_t(i) * kRecordBytes;
    switch (rec.Kind) {
      case kLine:
      case kCircle:
      case kPoint:
        if (inside(rec.X1, rec.Y1) && inside(rec.X2, rec.Y2)) DeleteAt(at, rec, area);
        break;
      case kPolySegment:
        // One segment with both ends inside takes the whole polyline. The index returned is that
        // of the next entity, less one for the loop's own increment: records 4 to 7 hit at 6
        // return 8, and the scan resumes at 8.
        if (inside(rec.X1, rec.Y1) && inside(rec.X2, rec.Y2))
          i = DeletePolyline(polyStart < 0 ? i : polyStart, area) - 1;
        break;
      case kArc:
        if (!ReadRecordAt(i + 1, second)) break;
        // Only the arc's two end points are compared with the rectangle, not its curve.
        if (inside(second.X1, second.Y1) && inside(second.X2, second.Y2)) {
          VectorRecord first = rec;
          DeleteAt(at, rec, area);
          DeleteAt(at + kRecordBytes, second, area);
          area.AddRecord(first);
        }
        ++i;
        break;
      default:
        break;
    }
  }
  const int32_t x1 = int32_t(l), y1 = int32_t(t), x2 = int32_t(r), y2 = int32_t(btm);
  // Characters are erased in display mode 0 and strings in mode 1; an empty table, with last index
  // -1, is left alone.
  if (TextShown(0) && ocr::gCharTable.LastCharIndex >= 0)
    area.Text = ocr::DeleteCharsInBox(x1, y1, x2, y2) || area.Text;
  else if (TextShown(1) && ocr::gStringTable.LastStringIndex >= 0)
    area.Text = ocr::DeleteStringsInBox(x1, y1, x2, y2) || area.Text;
  Flush();
  return area;
}

void ResetVectorTools() { gVectorTools = VectorToolState{}; }

}  // namespace vectors
