// path_tracking.cpp: skeleton path tracking (see path_tracking.h).
//
// A path is followed one pixel at a time from its start pixel H = P. At
// each step the black neighbours of H (inside the inner rectangle) are the
// candidates; nodes pushed earlier and lying next to H end the path there;
// otherwise a direction is chosen (corners first, then straight on), and a
// neighbour that is itself a junction ends the path with a node. Nodes are
// resumed after the path that pushed them until no branch leaves them.
//
// The list's rules alone do not promise an end or a white raster: a
// resumed node can come back to the same state, a refused push or a skip
// direction can leave branches behind the raster scan. Three guards keep
// both promises: a resumed node whose path changed nothing but its own
// pixel is retired; the resumes of one run are bounded (16 per black pixel,
// far above what any drawing needs) and past that nodes are dropped; and
// the raster scan is repeated until it finds no black pixel, so pixels left
// behind become paths of their own.
#include "vectorise/path_tracking.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "raster/paths_file.h"
#include "raster/raster_image.h"
#include "raster/row_scan.h"
#include "vectorise/line_fitting.h"

namespace vectorise {

JunctionList gJunctionList;
TrackingStats gTrackingStats;
SegmentSink gSegmentSink = nullptr;

namespace {

constexpr int64_t kResumesPerBlackPixel = 16, kResumeAllowance = 4096;

int32_t DirOf(int32_t dx, int32_t dy) {
  for (int32_t k = 0; k < 8; ++k)
    if (kDirDx[k] == dx && kDirDy[k] == dy) return k;
  return -1;
}

bool Near(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return std::abs(ax - bx) <= 1 && std::abs(ay - by) <= 1;
}

// The corner rule: a side direction with a diagonal beside it.
int32_t CornerRule(const int (&c)[8]) {
  if (c[7] && (c[0] || c[6])) return 7;
  if (c[1] && (c[0] || c[2])) return 1;
  if (c[3] && (c[2] || c[4])) return 3;
  if (c[5] && (c[6] || c[4])) return 5;
  return -1;
}

// Whether a pixel with neighbours `nb` (count `n`) is a junction of the
// skeleton: a right-angle corner, or three or more neighbours that are not
// just a thick bend of one stroke.
bool IsJunction(const int (&nb)[8], int n) {
  if (n < 2) return false;
  if (nb[1] + nb[5] == 1 && nb[3] + nb[7] == 1) return true;
  if (n < 3) return false;
  auto t4 = [&] {
    if (nb[4] + nb[2] == 2) return true;
    if (nb[6] == 1) return nb[7] != 1;
    return !(nb[7] == 1 && nb[0] == 1);
  };
  auto t3 = [&] {
    if (nb[1] || nb[5]) return true;
    if (nb[6] + nb[0] == 2) return t4();
    if (nb[2] == 1) return nb[3] == 1 ? false : t4();
    return (nb[3] == 1 && nb[4] == 1) ? false : t4();
  };
  auto t2 = [&] {
    if (nb[0] + nb[2] == 2) return t3();
    if (nb[4] == 1) return nb[5] == 1 ? false : t3();
    return (nb[5] == 1 && nb[6] == 1) ? false : t3();
  };
  auto t1 = [&] {
    if (nb[6] + nb[4] == 2) return t2();
    if (nb[0] == 1) return nb[1] == 1 ? false : t2();
    return (nb[1] == 1 && nb[2] == 1) ? false : t2();
  };
  if (!nb[7] && !nb[3]) return t1();
  return t3();
}

// The direction not to take first out of a junction: a diagonal that lies
// beside a side neighbour is reached through that neighbour.
int16_t SkipFrom(const int (&nb)[8]) {
  int16_t skip = -1;
  if (nb[7]) {
    if (nb[0]) skip = 0;
    if (nb[6]) skip = 6;
  }
  if (nb[3]) {
    if (nb[2]) skip = 2;
    if (nb[4]) skip = 4;
  }
  if (nb[1]) {
    if (nb[0]) skip = 0;
    if (nb[2]) skip = 2;
  }
  if (nb[5]) {
    if (nb[6]) skip = 6;
    if (nb[4]) skip = 4;
  }
  return skip;
}

class Tracker {
 public:
  Tracker()
      : img_(raster::gRasterImage),
        win_(raster::gWorkWindow),
        L_(gJunctionList),
        stats_(gTrackingStats) {
    ix1_ = win_.Left + 2;
    ix2_ = win_.Right - 2;
    iy1_ = win_.Top + 2;
    iy2_ = win_.Bottom - 2;
  }

  void Run() {
    stats_ = TrackingStats{};
    if (img_.Bits.empty() || ix1_ > ix2_ || iy1_ > iy2_) {
      platform::StatusLine("Tracking Paths .. ");
      platform::ProgressBar(0);
      platform::ProgressBar(1);
      platform::ProgressBar(2);
      platform::ProgressBar(0);
      return;
    }
    total_ = CountBlack();
    step_ = (total_ + 10) / 10;
    resumeBudget_ = kResumesPerBlackPixel * total_ + kResumeAllowance;
    platform::StatusLine("Tracking Paths .. ");
    platform::ProgressBar(0);
    platform::ProgressBar(1);
    L_.Count = 0;
    L_.Current = 0;
    ClearIndex();
    L_.JunctionX[0] = L_.JunctionY[0] = 0;
    L_.JunctionState[0] = kNodeDone;
    L_.JunctionSkipDir[0] = -1;

    // Later scans only find pixels an earlier one left behind.
    bool first = true;
    while (Scan()) {
      if (!first) ++stats_.Rescans;
      first = false;
    }
    platform::ProgressBar(2);
    platform::ProgressBar(0);
  }

 private:
  bool Black(int32_t x, int32_t y) const { return raster::PixelIsBlackInWindow(img_, win_, x, y); }
  // Pixels x - 1, x, x + 1 of row y as three bits, 1 for black, x - 1 the
  // highest. Only for columns whose neighbours lie in the image row.
  uint32_t Bits3(int32_t x, int32_t y) const {
    const uint8_t* row = img_.Bits.data() + std::size_t(y) * img_.Stride;
    const int32_t a = x - 1, i = a >> 3, sh = a & 7;
    uint32_t v = uint32_t(row[i]) << 8;
    if (sh > 5) v |= row[i + 1];
    return ~(v >> (13 - sh)) & 7u;
  }
  bool Inner(int32_t x, int32_t y) const {
    return x >= ix1_ && x <= ix2_ && y >= iy1_ && y <= iy2_;
  }

  // The neighbour test: neighbours outside the inner rectangle are not
  // looked at (on its edges that drops the three directions outwards).
  int Neighbours(int32_t x, int32_t y, int (&nb)[8]) const {
    if (x > ix1_ && x < ix2_ && y > iy1_ && y < iy2_) {
      // All eight inside the inner rectangle: read the three rows' bits.
      const uint32_t up = Bits3(x, y - 1), mid = Bits3(x, y), down = Bits3(x, y + 1);
      nb[0] = (up >> 2) & 1, nb[1] = (up >> 1) & 1, nb[2] = up & 1;
      nb[7] = (mid >> 2) & 1, nb[3] = mid & 1;
      nb[6] = (down >> 2) & 1, nb[5] = (down >> 1) & 1, nb[4] = down & 1;
      return raster::CountBits(((up << 5) | ((mid & 4) << 2) | ((mid & 1) << 3) | down) & 0xFFu);
    }
    int n = 0;
    for (int32_t k = 0; k < 8; ++k) {
      const int32_t nx = x + kDirDx[k], ny = y + kDirDy[k];
      nb[k] = Inner(nx, ny) && Black(nx, ny) ? 1 : 0;
      n += nb[k];
    }
    return n;
  }

  int64_t CountBlack() const {
    int64_t n = 0;
    for (int32_t y = win_.Top; y <= win_.Bottom; ++y)
      n += raster::CountBlackInRow(img_.Bits.data() + std::size_t(y) * img_.Stride, win_.Left,
                                   win_.Right);
    return n;
  }

  void Whiten(int32_t x, int32_t y) {
    if (!Black(x, y)) return;
    raster::MakeWhite(img_, win_, x, y);
    ++changes_;
    ++visited_;
    if (++phase_ == step_) phase_ = 0;
    if (phase_ == 0 && cells_ < 10) {
      ++cells_;
      platform::ProgressBar(1);
    }
  }

  void SetState(int32_t j, int16_t state) {
    if (L_.JunctionState[j] != state) ++changes_;
    L_.JunctionState[j] = state;
  }
  bool NearCurrent(int32_t j) const {
    return Near(L_.JunctionX[j], L_.JunctionY[j], L_.JunctionX[L_.Current],
                L_.JunctionY[L_.Current]);
  }

  // Pushes a node; its number, or 0 when the list is full of pending nodes.
  // A restart renumbers the nodes; `remap_` then gives the new numbers.
  int32_t Push(int32_t x, int32_t y, int16_t state, int16_t skip) {
    if (L_.Count >= kMaxJunctions) {
      int32_t kept = 0;
      for (int32_t j = L_.Current; j <= L_.Count; ++j)
        if (j == L_.Current || L_.JunctionState[j] != kNodeDone) ++kept;
      if (kept >= kMaxJunctions || L_.Current < 1) {
        ++stats_.RefusedPushes;
        return 0;
      }
      remap_.fill(0);
      int32_t n = 0;
      for (int32_t j = L_.Current; j <= L_.Count; ++j) {
        if (j != L_.Current && L_.JunctionState[j] == kNodeDone) continue;
        ++n;
        remap_[j] = n;
        L_.JunctionX[n] = L_.JunctionX[j];
        L_.JunctionY[n] = L_.JunctionY[j];
        L_.JunctionState[n] = L_.JunctionState[j];
        L_.JunctionSkipDir[n] = L_.JunctionSkipDir[j];
      }
      L_.Count = n;
      L_.Current = 1;
      ++generation_;
      ClearIndex();
      for (int32_t i = 1; i <= n; ++i) Index(i);
      ++stats_.Restarts;
    }
    const int32_t j = ++L_.Count;
    L_.JunctionX[j] = x;
    L_.JunctionY[j] = y;
    L_.JunctionState[j] = state;
    L_.JunctionSkipDir[j] = skip;
    Index(j);
    ++changes_;
    return j;
  }

  // The index of the nodes by pixel: a chained hash table, the chains
  // linked through the node numbers (each number is at one pixel until
  // the index is cleared or rebuilt), so pushes allocate nothing and each
  // step's contact test does not depend on how many nodes are waiting.
  static constexpr uint32_t kBuckets = 8192;
  static uint32_t Bucket(int32_t x, int32_t y) {
    return ((uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u)) >> 19;
  }
  static_assert(kBuckets == 1u << (32 - 19));
  void ClearIndex() { head_.fill(0); }
  void Index(int32_t j) {
    const uint32_t b = Bucket(L_.JunctionX[j], L_.JunctionY[j]);
    chain_[std::size_t(j)] = head_[b];
    head_[b] = j;
  }

  // The nodes after the current one within one pixel of (x, y), in list
  // order, into `near_`.
  void NodesNear(int32_t x, int32_t y) {
    near_.clear();
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t px = x + dx, py = y + dy;
        for (int32_t j = head_[Bucket(px, py)]; j != 0; j = chain_[std::size_t(j)])
          if (j > L_.Current && j <= L_.Count && L_.JunctionX[j] == px && L_.JunctionY[j] == py)
            near_.push_back(j);
      }
    std::sort(near_.begin(), near_.end());
    near_.erase(std::unique(near_.begin(), near_.end()), near_.end());
  }

  void AddSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ++stats_.Segments;
    const int r =
        gSegmentSink != nullptr ? gSegmentSink(x1, y1, x2, y2) : AppendSegment(x1, y1, x2, y2);
    // A full list was fitted and emptied by line fitting.
    pending_ = r == kSegmentsFitted ? 0 : pending_ + 1;
  }
  void FitPending() {
    ProcessPath();
    EmptySegments();
  }
  void EmptySegments() {
    gPathSegments.Count = 0;
    pending_ = 0;
  }

  // One path from (hx_, hy_); returns when it ends.
  void TrackPath() {
    for (;;) {
      int nb[8];
      Neighbours(hx_, hy_, nb);
      int cand[8];
      int m = 0;
      const int16_t skip = L_.JunctionSkipDir[L_.Current];
      for (int k = 0; k < 8; ++k) cand[k] = nb[k];
      if (first_ && skip >= 0 && skip < 8) cand[skip] = 0;
      for (int k = 0; k < 8; ++k) m += cand[k];
      const bool moved = px_ != hx_ || py_ != hy_;

      // Contact with nodes pushed after the current one.
      if (L_.Count > L_.Current) {
        int32_t touch[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        int32_t k1 = -1, weight = 0;
        bool any = false;
        NodesNear(hx_, hy_);
        for (int32_t j : near_) {
          const int32_t dx = L_.JunctionX[j] - hx_, dy = L_.JunctionY[j] - hy_;
          if (std::abs(dx) > 1 || std::abs(dy) > 1) continue;
          if (L_.JunctionState[j] == kNodeQuiet && NearCurrent(j) && pending_ == 0) continue;
          any = true;
          if (dx == 0 && dy == 0) {
            weight += 1;
          } else {
            const int32_t k = DirOf(dx, dy);
            touch[k] = j;
            if (k1 < 0) k1 = k;
            weight += 2;
          }
        }
        bool kept[8];
        for (int k = 0; k < 8; ++k) kept[k] = touch[k] != 0;
        if (weight > 1) {
          weight = 0;
          for (int k = 0; k < 8; ++k) {
            kept[k] = touch[k] != 0 && touch[(k + 7) % 8] == 0 && touch[(k + 1) % 8] == 0;
            weight += kept[k];
          }
        }
        if (any && k1 >= 0) {
          const int64_t gen = generation_;
          auto remapped = [&](int32_t j) { return gen == generation_ ? j : remap_[j]; };
          if (weight < 2) {
            if (moved && m == 1) {
              if (k1 % 2 == 0) {
                cand[k1] = 1;
                const int32_t d = CornerRule(cand);
                cand[k1] = 0;
                if (d >= 0) {
                  Whiten(hx_, hy_);
                  AddSegment(px_, py_, hx_, hy_);
                  const int32_t qx = hx_ + kDirDx[d], qy = hy_ + kDirDy[d];
                  const int32_t q = Push(qx, qy, kNodePending, -1);
                  if (q != 0 && NearCurrent(q)) SetState(q, kNodeQuiet);
                  Whiten(qx, qy);
                  AddSegment(hx_, hy_, qx, qy);
                  return;
                }
              }
              const int32_t a[5] = {3, 5, 2, 4, 6};
              bool onwards = false;
              for (int32_t off : a) onwards = onwards || cand[(k1 + off) % 8];
              if (onwards) {
                AddSegment(px_, py_, hx_, hy_);
                const int32_t q = Push(hx_, hy_, kNodePending, -1);
                if (q != 0) SetState(q, kNodeQuiet);
                FitPending();
                px_ = hx_;
                py_ = hy_;
              }
            }
            Whiten(hx_, hy_);
            if (px_ != hx_ || py_ != hy_) AddSegment(px_, py_, hx_, hy_);
            const int32_t j = remapped(touch[k1]);
            AddSegment(hx_, hy_, L_.JunctionX[j], L_.JunctionY[j]);
            if (NearCurrent(j)) SetState(j, kNodeQuiet);
            return;
          }
          Whiten(hx_, hy_);
          if (moved) AddSegment(px_, py_, hx_, hy_);
          const int32_t q = Push(hx_, hy_, kNodePending, -1);
          if (q != 0) SetState(q, kNodeQuiet);
          FitPending();
          for (int k = 0; k < 8; ++k) {
            if (!kept[k]) continue;
            EmptySegments();
            const int32_t j = remapped(touch[k]);
            if (NearCurrent(j)) SetState(j, kNodeQuiet);
            AddSegment(hx_, hy_, L_.JunctionX[j], L_.JunctionY[j]);
            FitPending();
          }
          return;
        }
        if (any) return;  // only a node on H itself
      }

      // No way on: an end point, or back next to the node (a ring).
      if (m == 0) {
        if (first_) {
          SetState(L_.Current, kNodeDone);
        } else {
          if (moved) AddSegment(px_, py_, hx_, hy_);
          if (Near(hx_, hy_, L_.JunctionX[L_.Current], L_.JunctionY[L_.Current]) && pending_ > 1)
            AddSegment(hx_, hy_, L_.JunctionX[L_.Current], L_.JunctionY[L_.Current]);
        }
        Whiten(hx_, hy_);
        return;
      }

      // The direction: a corner first, else straight on.
      int32_t d = m >= 2 ? CornerRule(cand) : -1;
      if (d < 0) {
        int32_t b = moved ? DirOf(px_ - hx_, py_ - hy_) : 1;
        if (b < 0) b = 1;
        for (int32_t off : {4, 3, 5}) {
          if (cand[(b + off) % 8]) {
            d = (b + off) % 8;
            break;
          }
        }
        for (int32_t k = 0; d < 0 && k < 8; ++k)
          if (cand[k]) d = k;
      }
      if (pending_ == 0) {
        if (d == 5) cand[0] = cand[2] = 0;
        if (d == 1) cand[4] = cand[6] = 0;
        if (d == 7) cand[2] = cand[4] = 0;
        if (d == 3) cand[0] = cand[6] = 0;
      }

      // A junction one step ahead ends the path there.
      int lastCount = -1;
      for (int32_t t = 0; t < 8; ++t) {
        const int32_t e = (d + t) % 8;
        if (!cand[e]) continue;
        const int32_t nx = hx_ + kDirDx[e], ny = hy_ + kDirDy[e];
        int nb2[8];
        lastCount = Neighbours(nx, ny, nb2);
        if (!IsJunction(nb2, lastCount)) continue;
        const int32_t q = Push(nx, ny, kNodePending, -1);
        if (q != 0) {
          if (NearCurrent(q)) SetState(q, kNodeQuiet);
          L_.JunctionSkipDir[q] = SkipFrom(nb2);
        }
        if (moved) AddSegment(px_, py_, hx_, hy_);
        AddSegment(hx_, hy_, nx, ny);
        Whiten(hx_, hy_);
        Whiten(nx, ny);
        return;
      }

      Whiten(hx_, hy_);
      if (moved) AddSegment(px_, py_, hx_, hy_);
      px_ = hx_;
      py_ = hy_;
      hx_ += kDirDx[d];
      hy_ += kDirDy[d];
      first_ = false;
      if (lastCount == 0) return;
    }
  }

  void StartPath(int32_t x, int32_t y) {
    hx_ = px_ = x;
    hy_ = py_ = y;
    first_ = true;
    EmptySegments();
  }

  // After a path: fit it, then resume the current node (or the next one)
  // while branches remain.
  void FinishPaths() {
    for (;;) {
      FitPending();
      ++stats_.Paths;
      if (L_.Count > L_.Current && L_.JunctionState[L_.Current] == kNodeDone) ++L_.Current;
      if (L_.Current < 1 || L_.JunctionState[L_.Current] == kNodeDone) return;
      if (resumes_ >= resumeBudget_) {
        // Nodes are dropped; their branches stay black for the next scan.
        stats_.DroppedNodes += L_.Count - L_.Current + 1;
        L_.Count = 0;
        L_.Current = 0;
        ClearIndex();
        return;
      }
      ++resumes_;
      const int32_t node = L_.Current;
      const int32_t x = L_.JunctionX[node], y = L_.JunctionY[node];
      if (!Black(x, y)) {
        raster::MakeBlack(img_, win_, x, y);
        --visited_;
        phase_ = phase_ == 0 ? step_ - 1 : phase_ - 1;
      }
      const int64_t before = changes_;
      StartPath(x, y);
      TrackPath();
      const int64_t own = Black(x, y) ? 0 : 1;
      if (changes_ - before <= own && L_.Current == node) {
        // The same state would come back at every resume: retire the node.
        L_.JunctionState[node] = kNodeDone;
        Whiten(x, y);
        ++stats_.RetiredNodes;
      }
    }
  }

  // One raster scan over the inner rectangle; true when it met a black pixel.
  bool Scan() {
    bool found = false;
    for (int32_t y = iy1_; y <= iy2_; ++y) {
      const uint8_t* row = img_.Bits.data() + std::size_t(y) * img_.Stride;
      // Tracking changes the row as the scan goes, so each search reads it
      // afresh from the column after the last start.
      for (int32_t x = raster::NextBlackInRow(row, ix1_, ix2_); x >= 0;
           x = raster::NextBlackInRow(row, x + 1, ix2_)) {
        found = true;
        int32_t q = Push(x, y, kNodePending, -1);
        if (q == 0) {
          L_.Count = 0;
          L_.Current = 0;
          ClearIndex();
          q = Push(x, y, kNodePending, -1);
        }
        L_.Current = q;
        StartPath(x, y);
        TrackPath();
        FinishPaths();
        if (Black(x, y)) Whiten(x, y);  // never leave the start behind the scan
      }
    }
    return found;
  }

  raster::RasterImage& img_;
  const raster::WorkWindow win_;
  JunctionList& L_;
  TrackingStats& stats_;
  int32_t ix1_ = 0, ix2_ = 0, iy1_ = 0, iy2_ = 0;
  int32_t hx_ = 0, hy_ = 0, px_ = 0, py_ = 0;
  int32_t pending_ = 0;  // segments of the path not yet fitted
  bool first_ = false;
  int64_t total_ = 0, step_ = 1, visited_ = 0, cells_ = 0;
  int64_t phase_ = 0;  // visited_ modulo step_, kept without a division per pixel
  int64_t changes_ = 0, resumes_ = 0, resumeBudget_ = 0, generation_ = 0;
  std::array<int32_t, kMaxJunctions + 1> remap_{};
  std::array<int32_t, kBuckets> head_{};
  std::array<int32_t, kMaxJunctions + 1> chain_{};
  std::vector<int32_t> near_;
};

}  // namespace

void TrackPaths() {
  Tracker tracker;
  tracker.Run();
}

void ResetPathTracking() {
  gJunctionList.Count = 0;
  gJunctionList.Current = 0;
  gTrackingStats = TrackingStats{};
  gSegmentSink = nullptr;
}

}  // namespace vectorise
