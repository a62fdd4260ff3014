// freehand.cpp: smooth chains of lines written as one polyline each (see
// freehand.h).
//
// The pass reads the whole work file once (the ends of earlier runs count
// towards a point's degree too), links this run's lines at the points
// where exactly two entity ends meet, both of them line ends, walks the
// paths and loops this gives, cuts them at corners and writes every piece
// that passes the tests as a polyline at the end of the file.
#include "refine/freehand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "settings/settings.h"
#include "vectorise/record_cache.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace refine {

namespace {

using vectors::VectorRecord;

constexpr double kPi = 3.14159265358979;

struct Pt {
  double x = 0, y = 0;
};

// Ends closer than a hundredth of a pixel are one point (the joins and the
// tracking write whole pixels; this only absorbs rounding).
int64_t Key(double x, double y) {
  const int64_t kx = std::llround(x * 100), ky = std::llround(y * 100);
  return (kx << 32) ^ (ky & 0xffffffff);
}

// One line, or on a sketch one arc, of this run: its records and ends, and
// the element met at each end (-1: none, or the point is not of degree
// two). An arc runs counter-clockwise (y up) from e[0] to e[1].
struct Element {
  int32_t record = 0;
  bool arc = false;
  double cx = 0, cy = 0, r = 0;  // the arc's circle
  Pt e[2];
  int32_t next[2] = {-1, -1};
  bool used = false;
};

// The arc's points strictly between its ends, from e[0] on, so that the
// chords stay within a quarter pixel of the circle.
std::vector<Pt> ArcInterior(const Element& a) {
  const double t0 = std::atan2(a.cy - a.e[0].y, a.e[0].x - a.cx);
  double t1 = std::atan2(a.cy - a.e[1].y, a.e[1].x - a.cx);
  while (t1 <= t0) t1 += 2 * kPi;
  const double step = std::max(a.r > 0.25 ? 2 * std::acos(1 - 0.25 / a.r) : kPi / 8, kPi / 360);
  const int n = int(std::clamp(std::ceil((t1 - t0) / step), 1.0, 720.0));
  std::vector<Pt> out;
  for (int i = 1; i < n; ++i) {
    const double t = t0 + (t1 - t0) * i / n;
    out.push_back({a.cx + a.r * std::cos(t), a.cy - a.r * std::sin(t)});
  }
  return out;
}

// The signed turn, radians, from direction a->b to direction b->c.
double Turn(Pt a, Pt b, Pt c) {
  const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

double OffChord(Pt p, Pt a, Pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Every point within `tol` of the chord of the first and last.
bool Straight(const std::vector<Pt>& v, double tol) {
  if (v.front().x == v.back().x && v.front().y == v.back().y) return false;
  for (const Pt& p : v)
    if (OffChord(p, v.front(), v.back()) > tol) return false;
  return true;
}

// Every point within `tol` of the least-squares circle (algebraic fit,
// centred on the points' mean so the normal equations stay well
// conditioned). Three points always lie on a circle: that tells nothing,
// so fewer than four points are never an arc.
bool OnOneCircle(const std::vector<Pt>& v, double tol) {
  if (v.size() < 4) return false;
  double mx = 0, my = 0;
  for (const Pt& p : v) mx += p.x, my += p.y;
  mx /= double(v.size()), my /= double(v.size());
  double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
  for (const Pt& p : v) {
    const double u = p.x - mx, w = p.y - my;
    suu += u * u, svv += w * w, suv += u * w;
    suuu += u * u * u, svvv += w * w * w, suvv += u * w * w, svuu += w * u * u;
  }
  const double det = suu * svv - suv * suv;
  if (std::fabs(det) < 1e-9) return false;
  const double bu = (suuu + suvv) / 2, bv = (svvv + svuu) / 2;
  const double uc = (bu * svv - bv * suv) / det, vc = (bv * suu - bu * suv) / det;
  const double r = std::sqrt(uc * uc + vc * vc + (suu + svv) / double(v.size()));
  for (const Pt& p : v)
    if (std::fabs(std::hypot(p.x - mx - uc, p.y - my - vc) - r) > tol) return false;
  return true;
}

// Douglas-Peucker: marks in `keep` the points of v[a..b] that must stay
// for the polyline to pass within `tol` of every point.
void Simplify(const std::vector<Pt>& v, size_t a, size_t b, double tol, std::vector<uint8_t>& keep) {
  if (b <= a + 1) return;
  size_t far = a;
  double worst = -1;
  for (size_t i = a + 1; i < b; ++i) {
    const double d = OffChord(v[i], v[a], v[b]);
    if (d > worst) worst = d, far = i;
  }
  if (worst <= tol) return;
  keep[far] = 1;
  Simplify(v, a, far, tol, keep);
  Simplify(v, far, b, tol, keep);
}

class Pass {
 public:
  void Run() {
    const auto& run = vectorise::gRunState;
    const int32_t first = std::max<int32_t>(0, run.VectorUndoMark);
    records_.Load(0);
    const bool sketch = settings::gPresets.SketchType == 1;
    maxTurn_ = (sketch ? kSketchMaxTurnDegrees : kMaxTurnDegrees) * kPi / 180;
    minSegments_ = sketch ? 2 : kMinSegments;
    if (!Collect(first, sketch) || lines_.size() < 2) return;
    Link();
    // Open paths from their free ends first, then what is left: loops.
    for (int32_t i = 0; i < int32_t(lines_.size()); ++i)
      if (!lines_[size_t(i)].used && (lines_[size_t(i)].next[0] < 0 || lines_[size_t(i)].next[1] < 0))
        Walk(i);
    for (int32_t i = 0; i < int32_t(lines_.size()); ++i)
      if (!lines_[size_t(i)].used) Walk(i);
    vectors::Flush();
  }

 private:
  // Reads this run's lines (and a sketch's arcs) and counts every entity
  // end of the file.
  bool Collect(int32_t first, bool arcs) {
    VectorRecord r, previous;
    for (int32_t i = 0; records_.Read(i, r); previous = r, ++i) {
      if (r.Kind <= 0) continue;
      const bool arcEnds = r.Kind == vectors::kArc && r.Link > 1;
      const bool ends = r.Kind == vectors::kLine || r.Kind == vectors::kPolySegment || arcEnds;
      if (r.Kind == vectors::kPoint) ends_.push_back({r.X1, r.Y1});
      if (!ends) continue;
      ends_.push_back({r.X1, r.Y1});
      ends_.push_back({r.X2, r.Y2});
      // A line of no length has no direction to follow; one off every
      // finite point (a drawing file's) is left as it is.
      if (i < first || !std::isfinite(r.X1 + r.Y1 + r.X2 + r.Y2) || Key(r.X1, r.Y1) == Key(r.X2, r.Y2))
        continue;
      Element l;
      l.record = i;
      l.e[0] = {r.X1, r.Y1};
      l.e[1] = {r.X2, r.Y2};
      if (arcEnds) {
        // An arc is its first record (centre, radius) and then its ends.
        if (!arcs || i - 1 < first || previous.Kind != vectors::kArc || previous.Link != 1 ||
            !(previous.X2 > 0) || !std::isfinite(previous.X1 + previous.Y1 + previous.X2))
          continue;
        l.arc = true;
        l.record = i - 1;
        l.cx = previous.X1, l.cy = previous.Y1, l.r = previous.X2;
      } else if (r.Kind != vectors::kLine) {
        continue;
      }
      lines_.push_back(l);
    }
    return true;
  }

  // Links two element ends that lie within `kLinkPixels` of each other
  // when no other entity end lies that near either (a point of degree
  // two; the tracking and the joins mostly leave the two ends equal, an
  // arc's end may lie a pixel off the line it runs on from).
  void Link() {
    const double reach = kLinkPixels;
    auto cell = [reach](Pt p) {
      const auto cx = int64_t(std::floor(p.x / reach)), cy = int64_t(std::floor(p.y / reach));
      return (cx << 32) ^ (cy & 0xffffffff);
    };
    std::unordered_map<int64_t, std::vector<int32_t>> grid;  // end numbers
    for (int32_t i = 0; i < int32_t(ends_.size()); ++i) grid[cell(ends_[size_t(i)])].push_back(i);
    auto near = [&](Pt p) {
      int32_t count = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          auto it = grid.find(cell({p.x + dx * reach, p.y + dy * reach}));
          if (it == grid.end()) continue;
          for (int32_t e : it->second) {
            const Pt q = ends_[size_t(e)];
            count += std::hypot(q.x - p.x, q.y - p.y) <= reach;
          }
        }
      return count;
    };
    std::unordered_map<int64_t, std::vector<int32_t>> mine;  // element ends by cell
    for (int32_t i = 0; i < int32_t(lines_.size()); ++i)
      for (int k = 0; k < 2; ++k) mine[cell(lines_[size_t(i)].e[k])].push_back(i * 2 + k);
    for (int32_t i = 0; i < int32_t(lines_.size()); ++i)
      for (int k = 0; k < 2; ++k) {
        Element& l = lines_[size_t(i)];
        const Pt p = l.e[k];
        if (l.next[k] >= 0 || near(p) != 2) continue;
        int32_t other = -1;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            auto it = mine.find(cell({p.x + dx * reach, p.y + dy * reach}));
            if (it == mine.end()) continue;
            for (int32_t e : it->second) {
              const Pt q = lines_[size_t(e / 2)].e[e % 2];
              if (e / 2 != i && std::hypot(q.x - p.x, q.y - p.y) <= reach) other = e;
            }
          }
        if (other < 0 || near(lines_[size_t(other / 2)].e[other % 2]) != 2) continue;
        l.next[k] = other / 2;
        lines_[size_t(other / 2)].next[other % 2] = i;
      }
  }

  // Adds element `i`'s points after its start (`from` is the end it is
  // entered by) to the chain: its vertices `v`, for each new segment the
  // element it belongs to, for each new vertex whether it is inside an arc.
  void Append(int32_t i, int from, std::vector<Pt>& v, std::vector<int32_t>& elem,
              std::vector<uint8_t>& inner) const {
    const Element& l = lines_[size_t(i)];
    if (l.arc) {
      std::vector<Pt> mid = ArcInterior(l);
      if (from == 1) std::reverse(mid.begin(), mid.end());
      for (const Pt& p : mid) {
        v.push_back(p);
        elem.push_back(i);
        inner.push_back(1);
      }
    }
    v.push_back(l.e[1 - from]);
    elem.push_back(i);
    inner.push_back(0);
  }

  // Follows the chain from element `start` (a free end first when it has
  // one), then cuts it at its corners.
  void Walk(int32_t start) {
    Element& s = lines_[size_t(start)];
    // Leave by the end that is linked, so that a free end is the chain's start.
    int out = s.next[1] >= 0 ? 1 : 0;
    if (s.next[0] < 0) out = 1;
    else if (s.next[1] < 0) out = 0;
    std::vector<Pt> v{s.e[1 - out]};
    std::vector<int32_t> elem;
    std::vector<uint8_t> inner{0};
    Append(start, 1 - out, v, elem, inner);
    s.used = true;
    int32_t cur = start;
    int curOut = out;
    bool closed = false;
    for (;;) {
      const int32_t n = lines_[size_t(cur)].next[curOut];
      if (n < 0) break;
      if (lines_[size_t(n)].used) {
        closed = n == start;
        break;
      }
      Element& l = lines_[size_t(n)];
      const Pt joint = lines_[size_t(cur)].e[curOut];
      const int in = std::hypot(l.e[0].x - joint.x, l.e[0].y - joint.y) <=
                             std::hypot(l.e[1].x - joint.x, l.e[1].y - joint.y)
                         ? 0
                         : 1;
      l.used = true;
      Append(n, in, v, elem, inner);
      cur = n;
      curOut = 1 - in;
    }
    if (closed) v.back() = v.front();  // the very same point, so the loop closes exactly
    Cut(elem, v, inner, closed);
  }

  // Splits a chain (vertices `v`, v[i] -> v[i+1] a segment of element
  // elem[i]; inner[j]: v[j] lies inside an arc) at its corners and writes
  // the pieces that qualify. Only a joint of two elements can be a corner.
  void Cut(std::vector<int32_t> elem, std::vector<Pt> v, std::vector<uint8_t> inner, bool closed) {
    const size_t n = elem.size();
    if (n < 2) return;
    // Turns at each vertex (0 at an open chain's ends).
    auto turnAt = [&](size_t j) -> double {
      if (j == 0 || j == n) {
        if (!closed) return 0;
        return Turn(v[n - 1], v[0], v[1]);
      }
      return Turn(v[j - 1], v[j], v[j + 1]);
    };
    auto len = [&](size_t i) { return std::hypot(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y); };
    std::vector<double> t(n + 1);
    for (size_t j = 0; j <= n; ++j) t[j] = turnAt(j);
    // A corner: a sharp turn, or a turn spread over a short link.
    std::vector<uint8_t> corner(n + 1, 0);
    for (size_t j = 0; j <= n; ++j) {
      if ((!closed && (j == 0 || j == n)) || inner[j]) continue;
      bool c = std::fabs(t[j]) > maxTurn_;
      if (j < n && len(j) < kCornerLinkPixels && (closed || j + 1 < n) && !inner[j + 1])
        c = c || std::fabs(t[j] + t[(j + 1) % n]) > maxTurn_;
      if (j > 0 && len(j - 1) < kCornerLinkPixels && (closed || j > 1) && !inner[j - 1])
        c = c || std::fabs(t[j - 1] + t[j]) > maxTurn_;
      corner[j] = c;
    }
    if (closed) corner[n] = corner[0] = corner[0] || corner[n];
    if (closed && corner[0] == 0) {
      // A loop with a corner elsewhere starts at that corner.
      size_t c = 0;
      for (size_t j = 1; j < n; ++j)
        if (corner[j]) {
          c = j;
          break;
        }
      if (c > 0) {
        const auto at = std::ptrdiff_t(c);
        std::rotate(elem.begin(), elem.begin() + at, elem.end());
        auto turnRound = [at](auto& x) {  // x[0] == x[n]: a vertex list of the loop
          x.pop_back();
          std::rotate(x.begin(), x.begin() + at, x.end());
          x.push_back(x.front());
        };
        turnRound(v);
        turnRound(corner);
        turnRound(inner);
      }
    }
    size_t a = 0;
    for (size_t j = 1; j <= n; ++j) {
      if (j < n && !corner[j]) continue;
      Piece(elem, v, a, j);
      a = j;
    }
  }

  // Segments [a, b) of the chain (their elements in `elem`), vertices
  // v[a..b]: written as a polyline when they are a freehand stroke. Lines
  // only: neither one line nor one arc. With an arc among them (a sketch):
  // the stroke bends both ways, so that one arc with lines running on
  // from it, or a rounded corner, stays as drawn.
  void Piece(const std::vector<int32_t>& elem, const std::vector<Pt>& v, size_t a, size_t b) {
    std::vector<int32_t> parts;
    bool arc = false;
    for (size_t i = a; i < b; ++i)
      if (parts.empty() || parts.back() != elem[i]) {
        parts.push_back(elem[i]);
        arc = arc || lines_[size_t(elem[i])].arc;
      }
    if (int(parts.size()) < std::max(2, minSegments_)) return;
    const std::vector<Pt> p(v.begin() + std::ptrdiff_t(a), v.begin() + std::ptrdiff_t(b) + 1);
    if (Straight(p, kStraightPixels)) return;
    if (arc) {
      bool left = false, right = false;
      for (size_t i = 1; i + 1 < p.size(); ++i) {
        const double turn = Turn(p[i - 1], p[i], p[i + 1]);
        left = left || turn > kPi / 180;
        right = right || turn < -kPi / 180;
      }
      if (!left || !right) return;
    } else if (OnOneCircle(p, kArcPixels)) {
      return;
    }
    std::vector<uint8_t> keep(p.size(), 0);
    keep.front() = keep.back() = 1;
    const bool loop = Key(p.front().x, p.front().y) == Key(p.back().x, p.back().y);
    if (loop) {
      // A loop has no chord: split it at the point farthest from its start.
      size_t far = 0;
      double worst = -1;
      for (size_t i = 1; i + 1 < p.size(); ++i) {
        const double d = std::hypot(p[i].x - p[0].x, p[i].y - p[0].y);
        if (d > worst) worst = d, far = i;
      }
      keep[far] = 1;
      Simplify(p, 0, far, kSimplifyPixels, keep);
      Simplify(p, far, p.size() - 1, kSimplifyPixels, keep);
    } else {
      Simplify(p, 0, p.size() - 1, kSimplifyPixels, keep);
    }
    std::vector<Pt> kept;
    for (size_t i = 0; i < p.size(); ++i)
      if (keep[i]) kept.push_back(p[i]);
    if (kept.size() < 3) return;  // cannot be: the piece is not straight
    for (int32_t part : parts) {
      const Element& l = lines_[size_t(part)];
      for (int32_t k = 0; k < (l.arc ? 2 : 1); ++k) records_.Delete(l.record + k);
    }
    for (size_t i = 0; i + 1 < kept.size(); ++i)
      (void)records_.Append(VectorRecord{vectors::kPolySegment, kept[i].x, kept[i].y, kept[i + 1].x,
                                         kept[i + 1].y, int16_t(i == 0 ? 1 : 2)});
  }

  vectorise::RecordCache records_;
  std::vector<Element> lines_;
  std::vector<Pt> ends_;  // every entity end of the file
  double maxTurn_ = 0;
  int minSegments_ = 2;
};

}  // namespace

void MakeFreehandPolylines() {
  Pass pass;
  pass.Run();
}

}  // namespace refine
