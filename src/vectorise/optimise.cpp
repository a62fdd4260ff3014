// optimise.cpp: the line optimisation passes (see optimise.h).
//
// Every pass walks the nodes in the order of the sort made just before it
// (`SortOrder`, slots 1 .. n), so "near" means near in that order: a node
// lying on another is looked for within a few slots of it. Sort keys pack
// two or four integers into one float64, exactly: coordinates and the
// node number stay below 10^5 and types below 10, so
//   by (A, B):               10^10 A + B
//   by (A, type, id, B):     10^10 A + 10^9 type + 10^5 id + B
// stay below 2^53.
#include "vectorise/optimise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "vectorise/line_fitting.h"

namespace vectorise {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308402;
constexpr int32_t kSlots = kMaxBatchNodes + 3;

// The passes' own arrays; discarded with the batch.
struct PassState {
  std::array<double, kSlots> SortKey{};
  std::array<int32_t, kSlots> SortOrder{};  // node numbers in key order
  std::array<int32_t, kSlots> SlotOf{};     // the inverse: the slot of each node
  std::array<double, kSlots> NodeAngle{};   // degrees, both nodes of a line
  std::array<double, kMaxSnapMoves + 2> MoveKey{};
  std::array<int32_t, kMaxSnapMoves + 2> MoveOrder{};
  std::array<uint8_t, kMaxBatchLines + 2> LineMoved{};
};
PassState gPass;

// The two sort axes: A along the sort's first key, B its second.
enum class Axis { YX, XY };

bool IsFirst(int32_t n) { return (n & 1) == 1; }
int32_t PartnerOf(int32_t n) { return IsFirst(n) ? n + 1 : n - 1; }
int32_t FirstOf(int32_t n) { return IsFirst(n) ? n : n - 1; }
int32_t LineOf(int32_t n) { return (n + 1) / 2; }
bool Orthogonal(int16_t t) { return t == kTypeHorizontal || t == kTypeVertical; }

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Upper bounds of the node sets gathered around a slot.
constexpr int kMaxSet = 5;
struct NodeSet {
  int count = 0;
  std::array<int32_t, kMaxSet> node{};
  void Add(int32_t n) {
    if (count < kMaxSet) node[count++] = n;
  }
};

class Passes {
 public:
  explicit Passes(LineBatch& batch)
      : b_(batch),
        n_(std::clamp(batch.BatchCount, 0, kMaxBatchNodes) & ~1),
        startCopy_(RunRaster(raster::gRasterBuffers.UndoCopy)),
        prepared_(RunRaster(raster::gRasterBuffers.PreparedCopy)),
        vs_(settings::EngineValues(settings::gVectorSettings)) {}

  void Run();

 private:
  // --- node access --------------------------------------------------------
  int32_t& X(int32_t n) { return b_.NodeX[n]; }
  int32_t& Y(int32_t n) { return b_.NodeY[n]; }
  int16_t& Type(int32_t n) { return b_.NodeType[n]; }
  int32_t& Len(int32_t n) { return b_.NodeLength[n]; }
  double& Angle(int32_t n) { return gPass.NodeAngle[n]; }
  Point At(int32_t n) { return {X(n), Y(n)}; }
  int32_t& A(Axis a, int32_t n) { return a == Axis::YX ? Y(n) : X(n); }
  int32_t& B(Axis a, int32_t n) { return a == Axis::YX ? X(n) : Y(n); }
  // The pixel point of (B, A) on an axis.
  static Point PointOf(Axis a, int32_t along, int32_t across) {
    return a == Axis::YX ? Point{across, along} : Point{along, across};
  }
  bool LineDeleted(int32_t n) { return Type(FirstOf(n)) == kTypeDeleted; }
  bool NodeDeleted(int32_t n) { return Type(n) == kTypeDeleted || LineDeleted(n); }
  // The node's type, or kTypeDeleted when its line is deleted.
  int16_t TypeOf(int32_t n) { return LineDeleted(n) ? kTypeDeleted : Type(n); }
  void DeleteLine(int32_t n) {
    Type(FirstOf(n)) = kTypeDeleted;
    Type(FirstOf(n) + 1) = kTypeDeleted;
  }
  void SetLineType(int32_t n, int16_t t) {
    Type(FirstOf(n)) = t;
    Type(FirstOf(n) + 1) = t;
  }
  void SetLineLength(int32_t n, int32_t len) {
    Len(FirstOf(n)) = len;
    Len(FirstOf(n) + 1) = len;
  }
  void SetLineAngle(int32_t n) {
    const int32_t f = FirstOf(n), s = f + 1;
    const int32_t dx = X(s) - X(f), dy = Y(s) - Y(f);
    const double a = (dx == 0 && dy == 0) ? 0 : std::atan2(double(dy), double(dx)) * kDegreesPerRadian;
    Angle(f) = a;
    Angle(s) = a;
  }
  int32_t Slot(int32_t i) { return gPass.SortOrder[i]; }
  // The slot of node `node` when it lies at slot `from` or later; 0 when it
  // sorts before `from`.
  int32_t FindSlotFrom(int32_t from, int32_t node) {
    const int32_t j = gPass.SlotOf[node];
    return j >= from ? j : 0;
  }
  // Up to kMaxSet nodes other than `self` lying on `p`, in slots
  // centre - reach .. centre + reach within the batch.
  NodeSet OnPoint(int32_t centre, int32_t reach, int32_t self, Point p, bool liveOnly) {
    NodeSet s;
    const int32_t lo = std::max(1, centre - reach), hi = std::min(n_, centre + reach);
    for (int32_t j = lo; j <= hi && s.count < kMaxSet; ++j) {
      const int32_t w = Slot(j);
      if (w == self || At(w) != p) continue;
      if (liveOnly && LineDeleted(w)) continue;
      s.Add(w);
    }
    return s;
  }

  int32_t StartMisses(Point a, Point b, int32_t limit, int32_t maxSteps) {
    return CountMisses(a.x, a.y, b.x, b.y, startCopy_, 0, limit, maxSteps);
  }
  bool Clear(Point a, Point b) { return StartMisses(a, b, 1, 0) == 0; }

  // --- sorting -------------------------------------------------------------
  void SortBy(Axis a);              // (A, B)
  void SortByTypeAndId(Axis a);     // (A, type, id, B)
  void Sort();

  // --- passes --------------------------------------------------------------
  void PairMoves();
  void ApplyMoves();
  void AddMove(Point from, Point to);
  void PassThroughStubs();
  void StubDeletions(int32_t i, int32_t xa, int32_t xb, int32_t yMin, int32_t yStop);
  void SetDiagonalAngles();
  void ShortLinks(int32_t pass, int32_t corner);
  bool LinesAgree(const NodeSet& set, Point m);
  bool Intersection(int32_t s, int32_t e, Point& m);
  void CollinearJoin(int16_t type, Axis a, int32_t h);
  void EndSnap(int16_t type, Axis a);
  void DiagonalMerge(int16_t type);
  void PutSecondBelowFirst();
  void Squaring();
  void CornerJoin(Axis a);
  void JoinEnd(Axis a, int32_t h, int32_t h2, int32_t w, int32_t k, int32_t g);

  LineBatch& b_;
  const int32_t n_;  // nodes in use (even)
  const RasterRef startCopy_, prepared_;
  const settings::VectorSettings vs_;  // clamped: `B + k` cannot overflow
};

// --- sorting -----------------------------------------------------------------

void Passes::Sort() {
  for (int32_t i = 1; i <= n_ + 2; ++i) gPass.SortOrder[i] = i;
  ExchangeSort(gPass.SortKey.data(), gPass.SortOrder.data(), n_);
  for (int32_t i = 1; i <= n_; ++i) gPass.SlotOf[gPass.SortOrder[i]] = i;
}

void Passes::SortBy(Axis a) {
  for (int32_t i = 1; i <= n_; ++i) gPass.SortKey[i] = 1e10 * A(a, i) + B(a, i);
  Sort();
}

void Passes::SortByTypeAndId(Axis a) {
  for (int32_t i = 1; i <= n_; ++i)
    gPass.SortKey[i] = 1e10 * A(a, i) + 1e9 * Type(i) + 1e5 * b_.NodeId[i] + B(a, i);
  Sort();
}

// --- moves -------------------------------------------------------------------

// Sorts the moves by old point; where one point was snapped two ways (same
// old point, new points differing in x and in y) the pair becomes two
// moves between the new points, so that a horizontal and a vertical line
// meet at the corner.
void Passes::PairMoves() {
  auto& m = b_.Moves;
  const int32_t count = std::clamp(m.Count, 0, kMaxSnapMoves);
  for (int32_t i = 1; i <= count; ++i) {
    gPass.MoveKey[i] = 1e10 * m.OldY[i] + m.OldX[i];
    gPass.MoveOrder[i] = i;
  }
  ExchangeSort(gPass.MoveKey.data(), gPass.MoveOrder.data(), count);
  SnapMoves sorted;
  sorted.Count = count;
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t from = gPass.MoveOrder[i];
    sorted.OldX[i] = m.OldX[from];
    sorted.OldY[i] = m.OldY[from];
    sorted.NewX[i] = m.NewX[from];
    sorted.NewY[i] = m.NewY[from];
  }
  m = sorted;
  for (int32_t i = 1; i < count; ++i) {
    if (m.OldX[i] == m.OldX[i + 1] && m.OldY[i] == m.OldY[i + 1] && m.NewX[i] != m.NewX[i + 1] &&
        m.NewY[i] != m.NewY[i + 1]) {
      const Point ni{m.NewX[i], m.NewY[i]}, nj{m.NewX[i + 1], m.NewY[i + 1]};
      m.OldX[i] = ni.x;
      m.OldY[i] = ni.y;
      m.NewX[i] = nj.x;
      m.NewY[i] = nj.y;
      m.OldX[i + 1] = nj.x;
      m.OldY[i + 1] = nj.y;
      m.NewX[i + 1] = ni.x;
      m.NewY[i + 1] = ni.y;
      ++i;
    }
  }
}

void Passes::AddMove(Point from, Point to) {
  auto& m = b_.Moves;
  if (m.Count >= kMaxSnapMoves) return;  // not recorded, as when fitting
  ++m.Count;
  m.OldX[m.Count] = from.x;
  m.OldY[m.Count] = from.y;
  m.NewX[m.Count] = to.x;
  m.NewY[m.Count] = to.y;
}

// Every live node on a move's old point follows it (a horizontal line's
// node in x only, a vertical's in y only); moved lines are normalised.
void Passes::ApplyMoves() {
  auto& m = b_.Moves;
  const int32_t count = std::clamp(m.Count, 0, kMaxSnapMoves);
  const int32_t lines = n_ / 2;
  std::fill(gPass.LineMoved.begin(), gPass.LineMoved.begin() + lines + 1, uint8_t(0));
  if (count > 0) {
    for (int32_t node = 1; node <= n_; ++node) {
      if (NodeDeleted(node)) continue;
      for (int32_t k = 1; k <= count; ++k) {
        if (X(node) != m.OldX[k] || Y(node) != m.OldY[k]) continue;
        if (Type(node) != kTypeVertical) X(node) = m.NewX[k];
        if (Type(node) != kTypeHorizontal) Y(node) = m.NewY[k];
        gPass.LineMoved[LineOf(node)] = 1;
      }
    }
  }
  for (int32_t k = 1; k <= lines; ++k) {
    if (!gPass.LineMoved[k]) continue;
    const int32_t f = 2 * k - 1, s = 2 * k;
    if (LineDeleted(f)) continue;
    if (At(f) == At(s)) {
      DeleteLine(f);
      continue;
    }
    if (Y(f) == Y(s)) {
      if (X(f) > X(s)) std::swap(X(f), X(s));
      SetLineType(f, kTypeHorizontal);
    } else if (X(f) == X(s)) {
      if (Y(f) > Y(s)) std::swap(Y(f), Y(s));
      SetLineType(f, kTypeVertical);
    } else {
      SetLineType(f, ClassifyLine(X(f), Y(f), X(s), Y(s), 0));
    }
    SetLineLength(f, std::max(std::abs(X(s) - X(f)) + 1, std::abs(Y(s) - Y(f)) + 1));
  }
  m.Count = 0;
}

// --- pass-through stubs ---------------------------------------------------------

// Gives type 5 to the short horizontal and vertical nodes at the stub:
// nodes in sorted order from the first of row `yMin` up to the first below
// row `yStop`, with xa <= x <= xb and y >= yMin.
void Passes::StubDeletions(int32_t i, int32_t xa, int32_t xb, int32_t yMin, int32_t yStop) {
  int32_t j = i;
  while (j > 1 && Y(Slot(j - 1)) >= yMin) --j;  // the order is by y first
  for (; j <= n_; ++j) {
    const int32_t w = Slot(j);
    if (Y(w) > yStop) break;
    if (Orthogonal(Type(w)) && Len(w) < 3 && X(w) >= xa && X(w) <= xb && Y(w) >= yMin)
      Type(w) = kTypeDeleted;
  }
}

// A horizontal stub of one or two pixels where the skeleton passes through
// a junction diagonally: the lines meeting at its ends are moved onto one
// point and the stub goes. Nodes in (y, type, id, x) order, so a stub's
// second node is in the slot after its first.
void Passes::PassThroughStubs() {
  auto black = [&](int32_t x, int32_t y) { return RefIsBlack(prepared_, x, y); };
  for (int32_t i = 1; i < n_; ++i) {
    const int32_t a = Slot(i);
    if (!IsFirst(a) || Type(a) != kTypeHorizontal || Len(a) >= 3) continue;
    const int32_t bn = Slot(i + 1);
    const int32_t xa = X(a), ya = Y(a), xb = X(bn), yb = Y(bn);
    if (black(xa - 1, ya - 1) && black(xb + 1, yb - 1)) {
      const bool c1 = black(xa, ya + 1), c2 = black(xb, yb + 1);
      if (!c1 && !c2) continue;
      if (c1 && c2) {
        AddMove({xb, yb}, {xa, ya});
        AddMove({xa, ya + 1}, {xa, ya});
        AddMove({xb, yb + 1}, {xa, ya});
      } else if (c1) {
        AddMove({xb, yb}, {xa, ya + 1});
        AddMove({xa, ya}, {xa, ya + 1});
      } else {
        AddMove({xa, ya}, {xb, yb + 1});
        AddMove({xb, yb}, {xb, yb + 1});
      }
      StubDeletions(i, xa, xb, ya, ya + 1);
    } else if (black(xa - 1, ya + 1) && black(xb + 1, yb + 1)) {
      const bool c1 = black(xa, ya - 1), c2 = black(xb, yb - 1);
      if (!c1 && !c2) continue;
      if (c1 && c2) {
        AddMove({xa, ya}, {xb, yb});
        AddMove({xa, ya - 1}, {xb, yb});
        AddMove({xb, yb - 1}, {xb, yb});
      } else if (c1) {
        AddMove({xb, yb}, {xa, ya - 1});
        AddMove({xa, ya}, {xa, ya - 1});
      } else {
        AddMove({xa, ya}, {xb, yb - 1});
        AddMove({xb, yb}, {xb, yb - 1});
      }
      StubDeletions(i, xa, xb, ya - 1, ya);
    }
  }
}

void Passes::SetDiagonalAngles() {
  for (int32_t f = 1; f < n_; f += 2)
    if (Type(f) == kTypeDiagonalOpposite || Type(f) == kTypeDiagonalSame) SetLineAngle(f);
}

// --- short links -------------------------------------------------------------

// The lines of `set` would keep to the raster with their ends at `m`: for
// none of them do the misses from its node and from `m` to its other end
// (first 8 points) differ by more than 2.
bool Passes::LinesAgree(const NodeSet& set, Point m) {
  for (int k = 0; k < set.count; ++k) {
    const int32_t s = set.node[k], other = PartnerOf(s);
    const int32_t m1 = StartMisses(At(s), At(other), 3, 8);
    const int32_t m2 = StartMisses(m, At(other), 5, 8);
    if (std::abs(m2 - m1) > 2) return false;
  }
  return true;
}

// Where the infinite lines of nodes s and e cross, rounded to a pixel.
// False when the lines are (nearly) parallel: the quotient is then not
// finite or far outside any image, and is never turned into an integer.
bool Passes::Intersection(int32_t s, int32_t e, Point& m) {
  const int32_t s1 = FirstOf(s), s2 = s1 + 1, e1 = FirstOf(e), e2 = e1 + 1;
  const double dxs = X(s2) - X(s1), dys = Y(s2) - Y(s1);
  const double dxe = X(e2) - X(e1), dye = Y(e2) - Y(e1);
  const double cs = Y(s1) * dxs - X(s1) * dys, ce = Y(e1) * dxe - X(e1) * dye;
  const double r1 = (-dye) / (-dys + 1e-7), r2 = dxe / (dxs + 1e-7);
  const double x = (r2 * cs - ce) / (r2 * (-dys) + dye + 1e-7) + 0.5;
  const double y = (r1 * cs - ce) / (r1 * dxs - dxe + 1e-7) + 0.5;
  constexpr double kFar = 1e9;
  if (!(std::fabs(x) < kFar) || !(std::fabs(y) < kFar)) return false;
  m = {int32_t(x), int32_t(y)};  // towards zero
  return true;
}

// A link of at most max(pass, corner) pixels between line ends. With
// `corner` 0 (pass-throughs): two lines cross at each end and the link is
// collapsed onto one point. Otherwise (corners): the lines at the link's
// ends are extended to where they intersect.
void Passes::ShortLinks(int32_t pass, int32_t corner) {
  if (pass == 0 && corner == 0) return;
  const int32_t longest = std::max(pass, corner);
  const auto& window = raster::gWorkWindow;
  for (int32_t i = 1; i <= n_; ++i) {
    const int32_t a = Slot(i);
    if (!IsFirst(a) || NodeDeleted(a) || Len(a) > longest) continue;
    const int32_t bn = a + 1;
    const int32_t link = Len(a);
    const Point pa = At(a), pb = At(bn);
    const NodeSet s = OnPoint(i, 5, a, pa, true);
    if (s.count >= 3) continue;
    const int32_t p = FindSlotFrom(i + 1, bn);
    if (p == 0) continue;  // the partner sorts before the node
    const NodeSet e = OnPoint(p, 5, bn, pb, true);
    if (s.count < 1 || e.count < 1 || e.count > 2) continue;
    int32_t sStar = 0, eStar = 0;
    for (int k = 0; k < s.count; ++k)
      if (Orthogonal(Type(s.node[k]))) sStar = s.node[k];
    for (int k = 0; k < e.count; ++k)
      if (Orthogonal(Type(e.node[k]))) eStar = e.node[k];

    Point m;
    int32_t shiftS = 0, shiftE = 0;
    if (corner < 1) {
      if (!(pass > 0 && s.count == 2 && e.count == 2)) continue;
      const int32_t dx = pb.x - pa.x, dy = pb.y - pa.y;
      const int32_t f = std::max(std::abs(dx), std::abs(dy));
      if ((sStar != 0) != (eStar != 0)) {
        if (eStar != 0) {
          m = pb;
          shiftS = f;
        } else {
          m = pa;
          shiftE = f;
        }
      } else {
        auto half = [](int32_t d) { return d >= 0 ? (d + 1) / 2 : -((-d + 1) / 2); };
        m = {pa.x + half(dx), pa.y + half(dy)};
        shiftS = shiftE = f / 2;
      }
      if (!LinesAgree(s, m) || !LinesAgree(e, m)) continue;
    } else {
      if (s.count == 2 && e.count == 2) continue;
      if (link >= 3 && Orthogonal(Type(a)) &&
          ((s.count == 1 && Orthogonal(Type(s.node[0]))) ||
           (e.count == 1 && Orthogonal(Type(e.node[0])))))
        continue;  // a proper corner with the line at that end
      bool longer = true;
      for (int k = 0; k < s.count; ++k) longer = longer && Len(s.node[k]) > link;
      for (int k = 0; k < e.count; ++k) longer = longer && Len(e.node[k]) > link;
      if (!longer) continue;
      bool found = false;
      for (int ks = 0; ks < s.count && !found; ++ks)
        for (int ke = 0; ke < e.count && !found; ++ke) {
          Point x;
          if (!Intersection(s.node[ks], e.node[ke], x) || !raster::InWindow(window, x.x, x.y))
            continue;
          const int32_t da = std::max(std::abs(pa.y - x.y) + 1, std::abs(pa.x - x.x) + 1);
          const int32_t db = std::max(std::abs(pb.y - x.y) + 1, std::abs(pb.x - x.x) + 1);
          if (da > link + 1 || db > link + 1) continue;
          if (StartMisses(pa, x, 1, 0) >= 2 || StartMisses(pb, x, 1, 0) >= 2) continue;
          m = x;
          shiftS = da;
          shiftE = db;
          found = true;
        }
      if (!found) continue;
      if (s.count == 1 && e.count == 2 && !LinesAgree(e, m)) continue;
      if (s.count == 2 && e.count == 1 && !LinesAgree(s, m)) continue;
    }

    // Collapse the link: its end lines meet at m.
    DeleteLine(a);
    auto follow = [&](const NodeSet& set, int32_t shift) {
      for (int k = 0; k < set.count; ++k) {
        const int32_t w = set.node[k];
        X(w) = m.x;
        Y(w) = m.y;
        const int32_t f = FirstOf(w), sec = f + 1;
        SetLineLength(f, Len(f) + shift);
        SetLineAngle(f);
        if (Type(f) == kTypeHorizontal && Y(f) != Y(sec))
          SetLineType(f, Y(f) < Y(sec) ? kTypeDiagonalSame : kTypeDiagonalOpposite);
        else if (Type(f) == kTypeVertical && X(f) != X(sec))
          SetLineType(f, X(f) < X(sec) ? kTypeDiagonalSame : kTypeDiagonalOpposite);
      }
    };
    follow(s, shiftS);
    follow(e, shiftE);
  }
}

// --- collinear joins and end snaps ---------------------------------------------

// Lines of `type` (A along them, B across; nodes sorted by (A, B)): a line
// u whose end v is continued by another line w starting within `h` across
// and less than 2 along is merged into w; a line with no continuation is
// made exactly orthogonal.
void Passes::CollinearJoin(int16_t type, Axis ax, int32_t h) {
  for (int32_t i = 1; i <= n_; ++i) {
    const int32_t u = Slot(i);
    if (!IsFirst(u) || TypeOf(u) != type) continue;
    const int32_t v = u + 1;
    const int32_t p = FindSlotFrom(i + 1, v);
    if (p == 0) continue;
    int32_t found = 0;
    const int32_t lo = std::max(1, p - 5), hi = std::min(n_, p + 50);
    for (int32_t j = lo; j <= hi; ++j) {
      const int32_t w = Slot(j);
      if (IsFirst(w) && w != u && TypeOf(w) == type && std::abs(B(ax, v) - B(ax, w)) <= h &&
          std::abs(A(ax, v) - A(ax, w)) < 2) {
        found = w;
        break;
      }
    }
    if (found != 0) {
      A(ax, found) = A(ax, u);
      SetLineLength(found, Len(found) + Len(u));
      DeleteLine(u);
    } else {
      B(ax, v) = B(ax, u);
    }
  }
}

// Ends of other lines (deleted ones included) lying within 2 pixels across
// a line of `type`, between its ends along it, are moved onto it.
void Passes::EndSnap(int16_t type, Axis ax) {
  for (int32_t i = 1; i <= n_; ++i) {
    const int32_t u = Slot(i);
    if (!IsFirst(u) || TypeOf(u) != type) continue;
    const int32_t from = A(ax, u), to = A(ax, u + 1), across = B(ax, u);
    // The slots are in A order and this pass changes only B: the first
    // slot at or after `from` is found by halving.
    int32_t lo = 1, hi = n_ + 1;
    while (lo < hi) {
      const int32_t mid = (lo + hi) / 2;
      if (A(ax, Slot(mid)) < from)
        lo = mid + 1;
      else
        hi = mid;
    }
    for (int32_t j = lo; j <= n_; ++j) {
      const int32_t w = Slot(j);
      if (A(ax, w) > to) break;
      if (Type(w) == type || std::abs(across - B(ax, w)) > 2) continue;
      const int32_t shift = across - B(ax, w);
      B(ax, w) = across;
      SetLineLength(w, Len(w) + shift);
    }
  }
}

// --- diagonals ---------------------------------------------------------------

// A diagonal of `type` continued by another of the same type in nearly the
// same direction is merged into it when the straight line over both stays
// on the skeleton (misses at most a tenth of its length, at least 1).
void Passes::DiagonalMerge(int16_t type) {
  for (int32_t i = 1; i <= n_; ++i) {
    const int32_t a = Slot(i);
    if (!IsFirst(a) || TypeOf(a) != type) continue;
    const int32_t bn = a + 1;
    const int32_t p = FindSlotFrom(i + 1, bn);
    if (p == 0) continue;
    const Point pb = At(bn);
    const int32_t lo = std::max(1, p - 5), hi = std::min(n_, p + 5);
    int32_t meeting = 0;
    for (int32_t j = lo; j <= hi; ++j) {
      const int32_t w = Slot(j);
      if (w != a && w != bn && !NodeDeleted(w) && At(w) == pb) ++meeting;
    }
    if (meeting == 2) continue;
    for (int32_t j = lo; j <= hi; ++j) {
      const int32_t w = Slot(j);
      if (!IsFirst(w) || w == a || TypeOf(w) != type || At(w) != pb) continue;
      const int32_t d = int32_t(std::fabs(Angle(bn) - Angle(w)));
      if (!(d <= 10 || d >= 350)) continue;
      const int32_t w2 = w + 1;
      const int32_t len =
          std::abs(int32_t(std::hypot(double(X(a) - X(w2) + 1), double(Y(a) - Y(w2) + 1))));
      int32_t t = len / 10;
      const int32_t misses = CountMisses(X(a), Y(a), X(w2), Y(w2), prepared_, 1, t + 1, 0);
      if (t < 2) t = 1;
      if (misses > t) continue;
      X(w) = X(a);
      Y(w) = Y(a);
      SetLineLength(w, len);
      const double angle = (Angle(bn) + Angle(w)) / 2;
      Angle(w) = angle;
      Angle(w2) = angle;
      DeleteLine(a);
      break;
    }
  }
}

// --- squaring ----------------------------------------------------------------

void Passes::PutSecondBelowFirst() {
  for (int32_t f = 1; f < n_; f += 2)
    if (Y(f + 1) < Y(f)) {
      std::swap(X(f), X(f + 1));
      std::swap(Y(f), Y(f + 1));
    }
}

// A nearly horizontal (or vertical) line that meets an orthogonal line at
// an end is made exactly horizontal (vertical); the lines at the end that
// moves follow it.
void Passes::Squaring() {
  for (int32_t i = 1; i <= n_; ++i) {
    const int32_t a = Slot(i);
    if (!IsFirst(a) || NodeDeleted(a)) continue;
    const int32_t bn = a + 1;
    const int32_t x1 = X(a), y1 = Y(a), x2 = X(bn), y2 = Y(bn);
    if (x1 == x2 || y1 == y2) continue;
    const bool nearlyH = std::abs(y1 - y2) < 3;
    const bool nearlyV = !nearlyH && std::abs(x1 - x2) <= 2;
    if (!nearlyH && !nearlyV) continue;
    const int32_t p = FindSlotFrom(i + 1, bn);
    if (p == 0) continue;
    const NodeSet s = OnPoint(i, 50, a, {x1, y1}, true);
    const NodeSet e = OnPoint(p, 50, bn, {x2, y2}, true);
    auto kinds = [&](const NodeSet& set, bool& h, bool& v) {
      h = v = false;
      for (int k = 0; k < set.count; ++k) {
        const int32_t f = FirstOf(set.node[k]);
        if (Y(f) == Y(f + 1))
          h = true;
        else if (X(f) == X(f + 1))
          v = true;
      }
    };
    bool hS, vS, hE, vE;
    kinds(s, hS, vS);
    kinds(e, hE, vE);
    if (!(hS || vS || hE || vE)) continue;
    if ((nearlyV && vS && vE) || (nearlyH && hS && hE)) continue;
    auto follow = [&](const NodeSet& set, Point to) {
      for (int k = 0; k < set.count; ++k) {
        X(set.node[k]) = to.x;
        Y(set.node[k]) = to.y;
      }
    };
    if (nearlyV && (hS || hE)) {
      if (vS) {
        X(bn) = x1;
        follow(e, {x1, y2});
      } else {
        X(a) = x2;
        follow(s, {x2, y1});
      }
      SetLineType(a, kTypeVertical);
    } else if (nearlyH && (vS || vE)) {
      if (hS) {
        Y(bn) = y1;
        follow(e, {x2, y1});
      } else {
        Y(a) = y2;
        follow(s, {x1, y2});
      }
      SetLineType(a, kTypeHorizontal);
    }
  }
}

// --- corner joins ------------------------------------------------------------

// Horizontal h-h2 (type 1, along B at row A(h)) and vertical end w (type
// 2): the horizontal's left or right end is moved to the vertical's column
// when within `k` (or cut back by a small overhang), and the vertical's end
// is put on the horizontal's row; or, the vertical meeting the horizontal
// between its ends, only the vertical's end moves (a T junction).
void Passes::JoinEnd(Axis ax, int32_t h, int32_t h2, int32_t w, int32_t k, int32_t g) {
  const int32_t row = A(ax, h), col = B(ax, w);
  const int32_t quarter = std::abs(Len(h)) / 4;
  auto smallOverhang = [&](int32_t over) { return over <= g && over <= quarter && over <= Len(w); };
  const Point corner = PointOf(ax, row, col);
  if (std::abs(col - B(ax, h)) <= k && (col <= B(ax, h) || smallOverhang(col - B(ax, h))) &&
      Clear(corner, PointOf(ax, row, B(ax, h)))) {
    B(ax, h) = col;
    A(ax, w) = row;
  } else if (std::abs(col - B(ax, h2)) <= k &&
             (col >= B(ax, h2) || smallOverhang(B(ax, h2) - col)) &&
             Clear(corner, PointOf(ax, row, B(ax, h2)))) {
    B(ax, h2) = col;
    A(ax, w) = row;
  } else if (B(ax, h) <= col && col <= B(ax, h2)) {
    A(ax, w) = row;
  }
}

// Mode 1 (A = y, B = x) or, after the types were exchanged, mode 2 (A = x,
// B = y); type 1 plays the horizontal, type 2 the vertical. Nodes in
// (A, type, id, B) order, so a horizontal's two nodes are neighbours. The
// roles go by each node's own type: the second node of a line whose first
// node alone was deleted (by the stubs pass) still takes part.
void Passes::CornerJoin(Axis ax) {
  const int32_t k = vs_.CornerSnap, g = std::max(2, vs_.HVSnap);
  int32_t i = 1;
  while (i <= n_) {
    const int32_t h = Slot(i);
    if (Type(h) == kTypeHorizontal) {
      if (i + 1 > n_) break;  // no second node: nothing pairs with it
      const int32_t h2 = Slot(i + 1);
      if (A(ax, h2) != A(ax, h)) break;  // the whole pass ends
      for (int32_t j = i + 2; j <= n_;) {
        const int32_t w = Slot(j);
        const int32_t d = A(ax, w) - A(ax, h);
        if (d > k) break;
        if (Type(w) == kTypeHorizontal) {
          j += 2;
          continue;
        }
        if (Type(w) == kTypeVertical && B(ax, h) - k <= B(ax, w) && B(ax, w) <= B(ax, h2) + k &&
            (IsFirst(w) || (d <= g && d <= std::abs(Len(w)) / 4 && d <= Len(h))) &&
            Clear(PointOf(ax, A(ax, h), B(ax, w)), PointOf(ax, A(ax, w), B(ax, w))))
          JoinEnd(ax, h, h2, w, k, g);
        ++j;
      }
      i += 2;
    } else if (Type(h) == kTypeVertical) {
      for (int32_t j = i + 1; j <= n_;) {
        const int32_t w = Slot(j);
        const int32_t d = A(ax, w) - A(ax, h);
        if (d > k) break;
        if (Type(w) != kTypeHorizontal) {
          ++j;
          continue;
        }
        if (j + 1 > n_) break;
        const int32_t w2 = Slot(j + 1);
        if (B(ax, w) - k <= B(ax, h) && B(ax, h) <= B(ax, w2) + k &&
            (!IsFirst(h) || (d <= g && d <= std::abs(Len(h)) / 4 && d <= Len(w))) &&
            Clear(PointOf(ax, A(ax, w), B(ax, h)), PointOf(ax, A(ax, h), B(ax, h))))
          JoinEnd(ax, w, w2, h, k, g);
        j += 2;
      }
      i += 1;
    } else {
      i += 1;
    }
  }
}

// --- the sequence ------------------------------------------------------------

void Passes::Run() {
  platform::StatusLine("Optimising Lines .. ");
  platform::ProgressBar(0);
  platform::ProgressBar(1);
  PairMoves();
  ApplyMoves();
  if (settings::gPresets.SketchType == 1) return;

  platform::StatusLine("Optimise Node Pass Thros 1 ..");
  SortByTypeAndId(Axis::YX);
  PassThroughStubs();
  ApplyMoves();
  platform::ProgressBar(1);

  SetDiagonalAngles();

  platform::StatusLine("Optimise Node Pass Thros 2 ..");
  SortBy(Axis::YX);
  ShortLinks(vs_.PassThroSnap, 0);

  platform::StatusLine("Optimise Corners 1 ..");
  SortBy(Axis::YX);
  ShortLinks(0, vs_.CornerSnap);

  platform::StatusLine("Optimise Corners 2 ..");
  SortBy(Axis::YX);
  ShortLinks(0, vs_.CornerSnap);
  platform::ProgressBar(1);

  platform::StatusLine("Optimise Orthogonal 1 ..");
  SortBy(Axis::YX);
  CollinearJoin(kTypeVertical, Axis::YX, vs_.HVSnap);
  platform::ProgressBar(1);

  platform::StatusLine("Optimise Orthogonal 2 ..");
  SortBy(Axis::XY);
  CollinearJoin(kTypeHorizontal, Axis::XY, vs_.HVSnap);
  platform::ProgressBar(1);

  if (vs_.HVSnap > 0) {
    platform::StatusLine("Optimise Ortho Ends 1.. ");
    SortBy(Axis::XY);
    EndSnap(kTypeHorizontal, Axis::XY);
    platform::ProgressBar(1);
    platform::StatusLine("Optimise Ortho Ends 2.. ");
    SortBy(Axis::YX);
    EndSnap(kTypeVertical, Axis::YX);
    platform::ProgressBar(1);
  }

  platform::StatusLine("Optimise Diags .. ");
  SortBy(Axis::YX);
  DiagonalMerge(kTypeDiagonalOpposite);
  platform::ProgressBar(1);
  DiagonalMerge(kTypeDiagonalSame);
  platform::ProgressBar(1);
  platform::ProgressBar(1);

  if (vs_.Orthogonality == 1) {
    PutSecondBelowFirst();
    platform::StatusLine("Optimise To Orthos .. ");
    SortBy(Axis::YX);
    Squaring();
  }

  if (vs_.CornerSnap > 0) {
    platform::StatusLine("Optimise Vert and Horiz .. ");
    SortByTypeAndId(Axis::YX);
    CornerJoin(Axis::YX);
    platform::ProgressBar(1);
    for (int32_t node = 1; node <= n_; ++node) {
      if (Type(node) == kTypeHorizontal)
        Type(node) = kTypeVertical;
      else if (Type(node) == kTypeVertical)
        Type(node) = kTypeHorizontal;
    }
    SortByTypeAndId(Axis::XY);
    CornerJoin(Axis::XY);
    platform::ProgressBar(1);
  }
}

}  // namespace

void ExchangeSort(double* key, int32_t* order, int32_t n) {
  for (int32_t gap = n / 2; gap > 0; gap /= 2) {
    int32_t limit = n - gap;
    for (;;) {
      int32_t last = 0;
      for (int32_t i = 1; i <= limit; ++i) {
        if (key[i] > key[i + gap]) {
          std::swap(key[i], key[i + gap]);
          std::swap(order[i], order[i + gap]);
          last = i;
        }
      }
      if (last == 0) break;
      limit = last - gap;
    }
  }
}

void OptimiseBatch(LineBatch& batch) {
  Passes passes(batch);
  passes.Run();
  batch.Moves.Count = 0;
}

void RegisterOptimiser() { gOptimiseBatch = &OptimiseBatch; }

}  // namespace vectorise
