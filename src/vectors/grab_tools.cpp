// grab_tools.cpp: see grab_tools.h.
#include "vectors/grab_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/text.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "vectorise/arcs.h"
#include "vectors/vector_undo.h"

namespace vectors {

// Finds, moves, joins, splits, converts and queries vector entities near a picked pixel, working
// directly on the records of the work file. The editing functions share one path: BeginEdit, a
// scan from record 0 in file order, old records pushed to the undo lists before they are changed,
// undo enabled if the lists were used, then Flush. They return the area touched by the edit. A
// query leaves copies of the picked records in `gGrabTools` and the last one in `gQueriedRecord`;
// QueryText and the filter in MoveGrabPoint depend on both.
GrabToolState gGrabTools;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308402;
// A joined arc this large is taken as a straight line.
constexpr double kJoinMaxRadius = 10000;

// The tolerance is a square, not a circle, and its border counts: with snap 3, (13, 7) is near
// (10, 10) although it is about 4.2 pixels away. A snap of 0 demands an exact match.
bool Near(double x, double y, Pixel p, int32_t snap) {
  return std::abs(x - p.X) <= snap && std::abs(y - p.Y) <= snap;
}

// The callers require a radius strictly greater than this, so with snap 0 or 1 a radius of exactly
// 1 is still refused.
double MinRadius(int32_t snap) { return std::max(1, snap); }

// Degrees from 0 up to 360, measured in the pixels' own y-down axes, so 90 points down the screen
// and growing angles turn clockwise. ArcMiddle depends on this direction.
double AngleOf(double x, double y, double cx, double cy) {
  double a = std::atan2(y - cy, x - cx) * kDegreesPerRadian;
  return a < 0 ? a + 360 : a;
}

// The arc's middle grab point: halfway from the start angle counter-
// clockwise on the screen to the end angle, rounded to pixels.
Pixel ArcMiddle(const VectorRecord& a, const VectorRecord& ends) {
  // In an arc pair the first record holds the centre in X1, Y1 and the radius in X2; the second
  // holds the start and end points.
  const double s = AngleOf(ends.X1, ends.Y1, a.X1, a.Y1), e = AngleOf(ends.X2, ends.Y2, a.X1, a.Y1);
  double mid;
  // Counter-clockwise on the screen means falling angles, so the sweep runs from s down to e. When
  // e is the larger, the sweep passes through 0 and s is raised by a full turn: s = 30, e = 90
  // gives 90 + 300 / 2 = 240. Without a wrap, s = 90, e = 30 gives 60.
  if (e > s) {
    mid = e + (s + 360 - e) / 2;
    if (mid > 360) mid -= 360;
  } else {
    mid = e + (s - e) / 2;
  }
  const double t = mid / kDegreesPerRadian;
  return {int32_t(std::lround(a.X1 + a.X2 * std::cos(t))),
          int32_t(std::lround(a.Y1 + a.X2 * std::sin(t)))};
}

vectorise::PixelPoint P(Pixel p) { return {p.X, p.Y}; }
Pixel Px(double x, double y) { return {int32_t(std::lround(x)), int32_t(std::lround(y))}; }

// The circle through three pixels; false when there is none (a NaN radius
// fails every comparison, as the callers rely on).
bool Circle(Pixel a, Pixel b, Pixel c, double& cx, double& cy, double& r, int& sense) {
  cx = cy = r = 0;
  sense = 0;
  (void)vectorise::CircleFrom3Points(P(a), P(b), P(c), false, cx, cy, r, sense);
  return std::isfinite(r) && std::isfinite(cx) && std::isfinite(cy);
}

// The count is read afresh on each call, so right after an append `End() - 1` is the index of the
// new record.
int32_t End() { return gVectorsWorkFile.RecordCount; }
int64_t Off(int32_t i) { return int64_t(i) * kRecordBytes; }

// Exact comparison suits its use here: one side is the queried record, which was copied from the
// file. The kind is not compared.
bool SameCoordinates(const VectorRecord& a, const VectorRecord& b) {
  return a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 && a.Y2 == b.Y2;
}

// The seek must come directly before DeleteRecord, which is given no index. `r` is a copy, so
// JoinAt can still build the joined entity from its own record after the deletion.
void Delete(int32_t i, VectorRecord r, EditArea& area) {
  area.AddRecord(r);
  SeekTo(Off(i));
  (void)DeleteRecord(r);
}

// Tested before pushing when an edit needs several entries, so that an arc is never changed with
// just one of its two records saved for undo.
bool ListRoom(int entries) { return gVectorUndo.ChangedCount + entries <= kUndoEntries; }

}  // namespace

// The first match in file order wins, not the nearest one. `at` receives the entity's own point
// rounded to pixels, and is left untouched when the result is false.
bool FindGrabPoint(Pixel p, int32_t snap, Pixel& at) {
  VectorRecord r, e;
  for (int32_t i = 0; i < End(); ++i) {
    if (!ReadRecordAt(i, r)) break;
    if (r.Kind <= 0) continue;
    switch (r.Kind) {
      case kLine: case kPolySegment: case kPoint:
        if (Near(r.X1, r.Y1, p, snap)) return at = Px(r.X1, r.Y1), true;
        if (Near(r.X2, r.Y2, p, snap)) return at = Px(r.X2, r.Y2), true;
        break;
      case kCircle: {
        // A circle is stored as its bounding box, so its grab points are derived: the top is the
        // middle of the upper edge and the centre is the middle of the box.
        const double cx = r.X1 + (r.X2 - r.X1) / 2;
        if (Near(cx, r.Y1, p, snap)) return at = Px(cx, r.Y1), true;
        if (Near(cx, r.Y1 + (r.Y2 - r.Y1) / 2, p, snap))
          return at = Px(cx, r.Y1 + (r.Y2 - r.Y1) / 2), true;
        break;
      }
      case kArc:
        if (r.Link != 1 || !ReadRecordAt(i + 1, e)) break;
        // Steps over the second record of the pair, whose coordinates have been read into `e`.
        ++i;
        for (Pixel g : {Px(e.X1, e.Y1), Px(e.X2, e.Y2), ArcMiddle(r, e)})
          if (Near(g.X, g.Y, p, snap)) return at = g, true;
        break;
      default:
        break;
    }
  }
  return false;
}

// Gives the opposite ends of the lines and polyline segments that touch p, the points that stay
// fixed when p is moved. A line with both ends within tolerance contributes only its second end.
// With `attach` clear the first hit ends the search, much as MoveGrabPoint stops after its first
// change.
std::vector<Pixel> AttachedEnds(Pixel p, int32_t snap, bool attach) {
  std::vector<Pixel> out;
  VectorRecord r;
  for (int32_t i = 0; i < End() && int(out.size()) < kUndoEntries; ++i) {
    if (!ReadRecordAt(i, r)) break;
    if (r.Kind != kLine && r.Kind != kPolySegment) continue;
    if (Near(r.X1, r.Y1, p, snap)) out.push_back(Px(r.X2, r.Y2));
    else if (Near(r.X2, r.Y2, p, snap)) out.push_back(Px(r.X1, r.Y1));
    else continue;
    if (!attach) break;
  }
  return out;
}

// Steps of the move, for each live entity in file order: lines and
// polyline segments move every end within tolerance of p (and are deleted
// when their ends meet), points move, a circle's top point resizes it about
// its centre and its centre moves it, an arc's start, end or middle point
// bends it through the moved point. With Attach Grab Points clear the
// first entity changed ends the move, and a Query Vector highlight lying at
// p lets only the highlighted vector take part. The first string whose
// insertion point lies at p moves too.
EditArea MoveGrabPoint(Pixel p, Pixel q, bool ortho, int32_t snap, bool attach) {
  EditArea area;
  platform::StatusLine("Moving Vector Endpoint(s) ..");
  BeginEdit();
  auto& g = gGrabTools;
  const VectorRecord& qr = gQueriedRecord;
  // The queried record of an arc is its second one, so this test sees the arc's end points, and
  // the arc case below compares `e` rather than `r`.
  const bool filter = !attach && g.QueryHighlight &&
                      (Near(qr.X1, qr.Y1, p, snap) || Near(qr.X2, qr.Y2, p, snap));
  VectorRecord r, e;
  bool changedOne = false;
  for (int32_t i = 0; i < End(); ++i) {
    if (changedOne && !attach) break;
    if (!ReadRecordAt(i, r)) break;
    if (r.Kind <= 0 || (r.Kind == kArc && r.Link != 1)) continue;
    switch (r.Kind) {
      case kLine:
      case kPolySegment: {
        if (filter && !SameCoordinates(r, qr)) break;
        const bool near1 = Near(r.X1, r.Y1, p, snap), near2 = Near(r.X2, r.Y2, p, snap);
        if (!near1 && !near2) break;
        // The old record must be in the undo list before anything is written; when it cannot be
        // stored, the entity stays as it is.
        if (!ListRoom(1) || !PushChanged(Off(i), r)) break;
        area.AddRecord(r);
        VectorRecord n = r;
        auto moveEnd = [&](double& x, double& y, double ox, double oy) {
          // Ortho pulls q onto the column of the other end, or failing that onto its row. With the
          // other end at (100, 50), snap 3 and q = (102, 90), q becomes (100, 90). The lambda
          // changes q itself, so entities later in the file, and the string, go to the adjusted
          // point too.
          if (ortho) {
            if (std::abs(q.X - ox) <= snap) q.X = int32_t(ox);
            else if (std::abs(q.Y - oy) <= snap) q.Y = int32_t(oy);
          }
          x = q.X;
          y = q.Y;
        };
        if (near1) moveEnd(n.X1, n.Y1, r.X2, r.Y2);
        // When both ends are near p, the first has already moved, so its new position is the
        // reference. Both then land on q and the line is deleted below.
        if (near2) moveEnd(n.X2, n.Y2, near1 ? n.X1 : r.X1, near1 ? n.Y1 : r.Y1);
        area.AddRecord(n);
        if (n.X1 == n.X2 && n.Y1 == n.Y2) {
          SeekTo(Off(i));
          (void)DeleteRecord(r);
        } else {
          RewriteRecord(Off(i), n);
        }
        changedOne = true;
        break;
      }
      case kPoint: {
        if (filter && !SameCoordinates(r, qr)) break;
        if (!Near(r.X1, r.Y1, p, snap) || !ListRoom(1) || !PushChanged(Off(i), r)) break;
        area.AddRecord(r);
        VectorRecord n = r;
        n.X1 = n.X2 = q.X;
        n.Y1 = n.Y2 = q.Y;
        RewriteRecord(Off(i), n);
        area.AddRecord(n);
        changedOne = true;
        break;
      }
      case kCircle: {
        const bool corner = Near(r.X1, r.Y1, p, snap) || Near(r.X2, r.Y1, p, snap) ||
                            Near(r.X1, r.Y2, p, snap) || Near(r.X2, r.Y2, p, snap);
        // The corners of the bounding box are not grab points. On a small circle a corner can lie
        // within tolerance together with the top or centre, and then the circle is left alone.
        if (corner) break;
        const double cx = r.X1 + (r.X2 - r.X1) / 2, cy = r.Y1 + (r.Y2 - r.Y1) / 2;
        VectorRecord n = r;
        if (Near(cx, r.Y1, p, snap)) {
          // The new radius is the whole part of the distance from the centre to q: centre (50, 50)
          // and q = (53, 46) give 5, so the box becomes 45 to 55 on both axes.
          const double rad = std::floor(std::hypot(q.X - cx, q.Y - cy));
          n.X1 = cx - rad, n.Y1 = cy - rad, n.X2 = cx + rad, n.Y2 = cy + rad;
        } else if (Near(cx, cy, p, snap)) {
          const double rad = (r.X2 - r.X1) / 2;
          n.X1 = q.X - rad, n.Y1 = q.Y - rad, n.X2 = q.X + rad, n.Y2 = q.Y + rad;
        } else {
          break;
        }
        if (!ListRoom(1) || !PushChanged(Off(i), r)) break;
        area.AddRecord(r);
        RewriteRecord(Off(i), n);
        area.AddRecord(n);
        changedOne = true;
        break;
      }
      case kArc: {
        if (!ReadRecordAt(i + 1, e)) break;
        // `first` keeps the index of the pair's first record while `i` moves on to the second, so
        // the loop does not visit that one as an entity.
        const int32_t first = i++;
        if (filter && !SameCoordinates(e, qr)) break;
        if (Near(r.X1, r.Y1, p, snap)) break;
        Pixel s = Px(e.X1, e.Y1), t = Px(e.X2, e.Y2), m = ArcMiddle(r, e);
        // Only one of the three points is replaced, start before end before middle. The other two
        // stay, and the arc is rebuilt through all three.
        if (Near(s.X, s.Y, p, snap)) s = q;
        else if (Near(t.X, t.Y, p, snap)) t = q;
        else if (Near(m.X, m.Y, p, snap)) m = q;
        else break;
        double cx, cy, rad;
        int sense;
        (void)Circle(s, m, t, cx, cy, rad, sense);
        // Written as a negation so that a NaN radius, from points that give no circle, is refused
        // as well.
        if (!(rad > MinRadius(snap)) || !ListRoom(2)) break;
        (void)PushChanged(Off(first), r);
        (void)PushChanged(Off(first + 1), e);
        area.AddRecord(r);
        VectorRecord n1 = r, n2 = e;
        n1.X1 = cx, n1.Y1 = cy, n1.X2 = rad;
        // `sense` tells whether s, m, t already run in the stored direction; if not, start and end
        // are swapped so that the arc still passes through m.
        if (sense == 1) n2.X1 = s.X, n2.Y1 = s.Y, n2.X2 = t.X, n2.Y2 = t.Y;
        else n2.X1 = t.X, n2.Y1 = t.Y, n2.X2 = s.X, n2.Y2 = s.Y;
        RewriteRecord(Off(first), n1);
        RewriteRecord(Off(first + 1), n2);
        area.AddRecord(n1);
        changedOne = true;
        break;
      }
      default:
        break;
    }
  }
  if (UndoListsUsed()) EnableUndo(true);
  g.QueryHighlight = false;
  auto& strings = ocr::Strings();
  // The index is capped to the table size, and a last index below zero means there are no strings.
  const int32_t last = std::min(ocr::gStringTable.LastStringIndex, ocr::kMaxStrings - 1);
  for (int32_t i = 0; i <= last; ++i) {
    auto& s = strings[std::size_t(i)];
    if (s.TextLength < 1 || !Near(s.OriginX, s.OriginY, p, snap)) continue;
    auto& u = gVectorUndo;
    // The undo state has a single slot for a moved string, which is why the search stops after the
    // first one.
    u.MovedString = i;
    u.MovedOldX = s.OriginX;
    u.MovedOldY = s.OriginY;
    u.MovedOldFlag = s.EntryFlag;
    s.OriginX = q.X;
    s.OriginY = q.Y;
    area.Text = true;
    // The check of the undo lists ran before the string was moved, so undo is enabled here
    // separately.
    EnableUndo(true);
    break;
  }
  Flush();
  return area;
}

// Joins exactly two lines or arcs that meet at p; polyline segments are ignored. The shared point
// disappears: two lines become one line between their far ends, and any pair with an arc becomes a
// new arc through far end, joint and far end, or a line if that arc is too flat or too small.
EditArea JoinAt(Pixel p, int32_t snap) {
  EditArea area;
  platform::StatusLine("Joining Vector Endpoint(s) ..");
  BeginEdit();
  struct End2 {
    double x = 0, y = 0;
    bool operator==(const End2& o) const { return x == o.x && y == o.y; }
    Pixel pixel() const { return Px(x, y); }
  };
  struct Part {
    int32_t index = 0;
    VectorRecord first, ends;  // `ends`: the line itself or the arc's second record
    End2 nearP, farP;
  };
  Part parts[2];
  int count = 0;
  VectorRecord r, e;
  for (int32_t i = 0; i < End(); ++i) {
    if (!ReadRecordAt(i, r)) break;
    if (r.Kind == kLine) {
      e = r;
    } else if (r.Kind == kArc && r.Link == 1) {
      if (!ReadRecordAt(i + 1, e)) break;
    } else {
      continue;
    }
    const int32_t at = i;
    if (r.Kind == kArc) ++i;
    const End2 a{e.X1, e.Y1}, b{e.X2, e.Y2};
    Part part{at, r, e, a, b};
    // Orders the ends so that `nearP` is the one at p, whichever way the entity was drawn.
    if (Near(e.X1, e.Y1, p, snap)) part.nearP = a, part.farP = b;
    else if (Near(e.X2, e.Y2, p, snap)) part.nearP = b, part.farP = a;
    else continue;
    // Counting goes on past two although only two parts are kept: a third entity at p makes the
    // joint ambiguous, and nothing is joined.
    if (count < 2) parts[count] = part;
    ++count;
  }
  const Part& a = parts[0];
  const Part& b = parts[1];
  // Being within tolerance is not enough: the near ends must coincide exactly. Equal far ends are
  // refused because the result would have no length.
  const bool join = count == 2 && a.nearP == b.nearP && !(a.farP == b.farP);
  if (join) {
    area.AddRecord(a.first);
    area.AddRecord(b.first);
    if (a.first.Kind == kLine && b.first.Kind == kLine) {
      (void)PushChanged(Off(a.index), a.first);
      (void)PushChanged(Off(b.index), b.first);
      Delete(a.index, a.first, area);
      // The joined line takes over the second line's record: (0, 0)-(10, 0) and (10, 0)-(20, 1)
      // become (0, 0)-(20, 1), even though they were not quite in line.
      VectorRecord n = b.first;
      n.X1 = a.farP.x, n.Y1 = a.farP.y, n.X2 = b.farP.x, n.Y2 = b.farP.y;
      RewriteRecord(Off(b.index), n);
    } else {
      for (const Part* part : {&a, &b}) {
        (void)PushChanged(Off(part->index), part->first);
        if (part->first.Kind == kArc) (void)PushChanged(Off(part->index + 1), part->ends);
        Delete(part->index, part->first, area);
      }
      double cx, cy, rad;
      int sense;
      (void)Circle(a.farP.pixel(), a.nearP.pixel(), b.farP.pixel(), cx, cy, rad, sense);
      // Both comparisons are negated, so a NaN radius also ends up as the straight line.
      if (!(rad > MinRadius(snap)) || !(rad < kJoinMaxRadius)) {
        AppendEditRecord(kLine, a.farP.x, a.farP.y, b.farP.x, b.farP.y, 1);
        (void)PushAppended(Off(End() - 1));
        area.Add(a.farP.x, a.farP.y);
        area.Add(b.farP.x, b.farP.y);
      } else {
        // The new arc needs two consecutive records, so it reuses the slots of a part that was an
        // arc. At least one is, since two lines were handled above.
        const Part& arc = b.first.Kind == kArc ? b : a;
        VectorRecord n1 = arc.first, n2 = arc.ends;
        n1.Kind = kArc, n1.Link = 1, n1.X1 = cx, n1.Y1 = cy, n1.X2 = rad;
        const End2 s = sense == 1 ? a.farP : b.farP, t = sense == 1 ? b.farP : a.farP;
        n2.Kind = kArc, n2.Link = 2, n2.X1 = s.x, n2.Y1 = s.y, n2.X2 = t.x, n2.Y2 = t.y;
        RewriteRecord(Off(arc.index), n1);
        RewriteRecord(Off(arc.index + 1), n2);
        area.AddRecord(n1);
      }
    }
  }
  if (UndoListsUsed()) EnableUndo(true);
  gGrabTools.QueryHighlight = false;
  Flush();
  return area;
}

// Applies the tool to the first suitable entity in file order that p touches.
EditArea PickModify(int tool, Pixel p, int32_t snap) {
  EditArea area;
  auto& g = gGrabTools;
  BeginEdit();
  if (tool == kQueryTool) g.Highlighted.clear();
  VectorRecord r, e;
  int32_t polyStart = -1;
  for (int32_t i = 0; i < End(); ++i) {
    if (!ReadRecordAt(i, r)) break;
    // Remembers where the latest run began, so that a query hitting the middle of a polyline can
    // start from its first segment.
    if (r.Kind > 0 && r.Link == 1) polyStart = i;
    if (r.Kind <= 0 || (r.Kind >= 40 && r.Kind <= 43) || (r.Kind == kArc && r.Link != 1)) continue;
    if (r.Kind == kArc && !ReadRecordAt(i + 1, e)) break;
    const bool line = r.Kind == kLine, arc = r.Kind == kArc;
    if (tool == kSplitTool || tool == kLineToCurveTool) {
      if (!line) continue;
    } else if (tool == kCurveToLineTool) {
      if (!arc) continue;
    }
    if (!RecordTouches(r, e, p, snap)) continue;
    switch (tool) {
      case kSplitTool: {
        (void)PushChanged(Off(i), r);
        // The split point is p itself, not its projection onto the line: (0, 0)-(100, 0) picked at
        // (40, 2) becomes (0, 0)-(40, 2) and (40, 2)-(100, 0), with a slight bend.
        MarkUndo(Off(i));
        Delete(i, r, area);
        AppendEditRecord(kLine, r.X1, r.Y1, p.X, p.Y, 1);
        (void)PushAppended(Off(End() - 1));
        AppendEditRecord(kLine, p.X, p.Y, r.X2, r.Y2, 1);
        (void)PushAppended(Off(End() - 1));
        break;
      }
      case kLineToCurveTool: {
        const double dx = r.X2 - r.X1, dy = r.Y2 - r.Y1;
        // A line of at most 2 pixels in both directions is left unchanged.
        if (!(std::abs(dx) > 2 || std::abs(dy) > 2)) break;
        double mx = r.X1 + dx / 2, my = r.Y1 + dy / 2;
        // The middle is shifted across the line's longer direction, toward the side of p, by 0.5 %
        // of the longer extent but at least 1 pixel. For (0, 100)-(1000, 100) picked at y = 103
        // the shift is 5, so the arc passes through (500, 105) with a radius of about 25002.
        // Without a shift the three points would lie on one line and give no circle.
        if (std::abs(dy) > std::abs(dx)) {
          const double shift = std::max(1.0, 0.005 * std::abs(dy));
          mx += p.X > mx ? shift : -shift;
        } else {
          const double shift = std::max(1.0, 0.005 * std::abs(dx));
          my += p.Y > my ? shift : -shift;
        }
        const Pixel s = Px(r.X1, r.Y1), t = Px(r.X2, r.Y2);
        const Pixel m{int32_t(std::floor(mx)), int32_t(std::floor(my))};
        double cx, cy, rad;
        int sense;
        (void)Circle(s, m, t, cx, cy, rad, sense);
        if (!(rad > MinRadius(snap))) break;
        (void)PushChanged(Off(i), r);
        MarkUndo(Off(i));
        Delete(i, r, area);
        AppendEditRecord(kArc, cx, cy, rad, 0, 1);
        (void)PushAppended(Off(End() - 1));
        if (sense == 1) AppendRecord(kArc, s.X, s.Y, t.X, t.Y, 3);
        else AppendRecord(kArc, t.X, t.Y, s.X, s.Y, 3);
        area.AddRecord({kArc, cx, cy, rad, 0, 1});
        break;
      }
      case kCurveToLineTool: {
        (void)PushChanged(Off(i), r);
        (void)PushChanged(Off(i + 1), e);
        Delete(i, r, area);
        Delete(i + 1, e, area);
        AppendEditRecord(kLine, e.X1, e.Y1, e.X2, e.Y2, 1);
        (void)PushAppended(Off(End() - 1));
        break;
      }
      case kQueryTool: {
        // Deleting in query mode only copies each record into the
        // queried record: the last one read wins.
        const bool was = gQueryVectorMode;
        gQueryVectorMode = true;
        if (r.Kind == kPolySegment) {
          // The walk covers the whole run up to the next record with `Link` 1, skipping deleted
          // ones, so the queried record ends up as the last live segment.
          const int32_t from = polyStart < 0 ? i : polyStart;
          VectorRecord s;
          for (int32_t k = from; k < End() && ReadRecordAt(k, s); ++k) {
            if (k > from && s.Link == 1) break;
            if (s.Kind < 0) continue;
            g.Highlighted.push_back(s);
            (void)DeleteRecord(s);
          }
        } else if (arc) {
          (void)PushChanged(Off(i), r);
          (void)PushChanged(Off(i + 1), e);
          g.Highlighted = {r, e};
          (void)DeleteRecord(r);
          (void)DeleteRecord(e);
        } else {
          g.Highlighted = {r};
          (void)DeleteRecord(r);
        }
        // Must be restored before leaving, or later edits would copy records instead of deleting
        // them.
        gQueryVectorMode = was;
        g.QueryHighlight = true;
        break;
      }
      default:
        break;
    }
    // Ends the scan after the first entity touched, even if the tool declined it, for example a
    // line too short to curve.
    break;
  }
  // Querying an arc fills the undo lists but changes no record, so it must not switch undo on.
  if (UndoListsUsed() && tool != kQueryTool) EnableUndo(true);
  // The mode has its value from before the call again here, so a highlight lasts only if query
  // mode was already on.
  if (!gQueryVectorMode) g.QueryHighlight = false;
  Flush();
  return area;
}

// Describes the last query, or gives an empty text when nothing was picked.
std::string QueryText() {
  const auto& g = gGrabTools;
  if (g.Highlighted.empty()) return "";
  const VectorRecord& r = g.Highlighted.front();
  const VectorRecord& q = gQueriedRecord;
  switch (r.Kind) {
    case kLine:
      return common::FormatC("Line %.0f,%.0f .. %.0f,%.0f", q.X1, q.Y1, q.X2, q.Y2);
    case kPolySegment:
      return common::FormatC("Polyline %d segments", int(g.Highlighted.size()));
    case kCircle:
      return common::FormatC("Circle centre %.0f,%.0f radius %.0f", (q.X1 + q.X2) / 2,
                             (q.Y1 + q.Y2) / 2, (q.X2 - q.X1) / 2);
    case kArc:
      // The centre and radius come from the highlighted first record, because the queried record
      // holds the arc's end points.
      return common::FormatC("Arc centre %.0f,%.0f radius %.0f", r.X1, r.Y1, r.X2);
    case kPoint:
      return common::FormatC("Point %.0f,%.0f", q.X1, q.Y1);
    default:
      return "";
  }
}

void ResetGrabTools() { gGrabTools = GrabToolState{}; }

}  // namespace vectors
