// symbols.cpp: see symbols.h.
#include "ocr/symbols.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "ocr/strings.h"
#include "raster/raster_image.h"

namespace ocr {

namespace {

struct Mapping {
  const char* From;
  const char* To;
};

std::string Replace(const std::string& text, const Mapping* table, std::size_t count) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool done = false;
    for (std::size_t k = 0; k < count && !done; ++k) {
      const std::size_t n = std::strlen(table[k].From);
      if (text.compare(i, n, table[k].From) == 0) {
        out += table[k].To;
        i += n;
        done = true;
      }
    }
    if (!done) out.push_back(text[i++]);
  }
  return out;
}

constexpr Mapping kLookAlikes[] = {{"\u00d8", "\u2300"}, {"\u00f8", "\u2300"}};
constexpr Mapping kDxf[] = {{"%%", "%%%%%%"},       {"\u2300", "%%c"}, {"\u00d8", "%%c"},
                            {"\u00f8", "%%c"},      {"\u00b0", "%%d"}, {"\u00b1", "%%p"}};

}  // namespace

std::string NormaliseSymbols(const std::string& text) {
  return Replace(text, kLookAlikes, std::size(kLookAlikes));
}

std::string DxfSymbols(const std::string& text) { return Replace(text, kDxf, std::size(kDxf)); }

std::string SymbolText(uint8_t code) {
  switch (code) {
    case kDiameterCode: return kDiameterUtf8;
    case kDegreeCode: return kDegreeUtf8;
    case kPlusMinusCode: return kPlusMinusUtf8;
    default: return std::string(1, char(code));
  }
}

Shape ShapeOf(const CharEntry& c, int32_t rotation) {
  const auto& img = raster::gRasterImage;
  const CharBox& box = c.Box;
  const CharBox f = ToReadingFrame(box, rotation, img.Width, img.Height);
  Shape s;
  s.Width = f.XMax - f.XMin + 1;
  s.Height = f.YMax - f.YMin + 1;
  if (s.Width <= 0 || s.Height <= 0) return Shape{};
  s.Ink.assign(std::size_t(s.Width) * std::size_t(s.Height), 0);
  // The object of the seed only (8-connected, within its box): pieces of
  // other objects that reach into the box are not part of it.
  const int32_t bw = box.XMax - box.XMin + 1, bh = box.YMax - box.YMin + 1;
  std::vector<uint8_t> seen(std::size_t(bw) * std::size_t(bh), 0);
  auto black = [&](int32_t x, int32_t y) {
    return x >= box.XMin && y >= box.YMin && x <= box.XMax && y <= box.YMax && x < img.Width &&
           y < img.Height && x >= 0 && y >= 0 && raster::PixelIsBlack(img, x, y);
  };
  std::vector<std::pair<int32_t, int32_t>> stack;
  if (black(c.SeedX, c.SeedY)) {
    stack.emplace_back(c.SeedX, c.SeedY);
    seen[std::size_t(c.SeedY - box.YMin) * std::size_t(bw) + std::size_t(c.SeedX - box.XMin)] = 1;
  }
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    const CharBox p = ToReadingFrame({x, y, x, y}, rotation, img.Width, img.Height);
    s.Ink[std::size_t(p.YMin - f.YMin) * std::size_t(s.Width) + std::size_t(p.XMin - f.XMin)] = 1;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t nx = x + dx, ny = y + dy;
        if (!black(nx, ny)) continue;
        uint8_t& v = seen[std::size_t(ny - box.YMin) * std::size_t(bw) + std::size_t(nx - box.XMin)];
        if (v) continue;
        v = 1;
        stack.emplace_back(nx, ny);
      }
  }
  return s;
}

namespace {
struct Hole {
  double X = 0, Y = 0;  // centre
  int64_t Area = 0;     // pixels
};
// The white regions the shape encloses.
std::vector<Hole> Holes(const Shape& s) {
  const int32_t w = s.Width + 2, h = s.Height + 2;
  // 0 unvisited white, 1 ink, 2 outside, 3 visited hole
  std::vector<uint8_t> m(std::size_t(w) * std::size_t(h), 0);
  for (int32_t y = 0; y < s.Height; ++y)
    for (int32_t x = 0; x < s.Width; ++x)
      if (s.At(x, y)) m[std::size_t(y + 1) * std::size_t(w) + std::size_t(x + 1)] = 1;
  std::vector<Hole> holes;
  std::vector<int32_t> stack;
  auto fill = [&](int32_t start, uint8_t mark, double* sx, double* sy, int64_t* n) {
    stack.assign(1, start);
    m[std::size_t(start)] = mark;
    while (!stack.empty()) {
      const int32_t at = stack.back();
      stack.pop_back();
      const int32_t x = at % w, y = at / w;
      if (sx) *sx += x - 1, *sy += y - 1, ++*n;
      const int32_t next[4] = {at + 1, at - 1, at + w, at - w};
      const bool ok[4] = {x + 1 < w, x > 0, y + 1 < h, y > 0};
      for (int k = 0; k < 4; ++k)
        if (ok[k] && m[std::size_t(next[k])] == 0) {
          m[std::size_t(next[k])] = mark;
          stack.push_back(next[k]);
        }
    }
  };
  fill(0, 2, nullptr, nullptr, nullptr);
  for (int32_t at = 0; at < w * h; ++at)
    if (m[std::size_t(at)] == 0) {
      double sx = 0, sy = 0;
      int64_t n = 0;
      fill(at, 3, &sx, &sy, &n);
      holes.push_back({sx / double(n), sy / double(n), n});
    }
  return holes;
}
}  // namespace

bool HasHole(const Shape& s) {
  // White reached from outside the box (4-connected, through a margin).
  const int32_t w = s.Width + 2, h = s.Height + 2;
  std::vector<uint8_t> seen(std::size_t(w) * std::size_t(h), 0);
  std::vector<int32_t> stack{0};
  seen[0] = 1;
  while (!stack.empty()) {
    const int32_t at = stack.back();
    stack.pop_back();
    const int32_t x = at % w, y = at / w;
    const int32_t next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
      const std::size_t k = std::size_t(n[1]) * std::size_t(w) + std::size_t(n[0]);
      if (seen[k] || s.At(n[0] - 1, n[1] - 1)) continue;
      seen[k] = 1;
      stack.push_back(n[1] * w + n[0]);
    }
  }
  for (int32_t y = 0; y < s.Height; ++y)
    for (int32_t x = 0; x < s.Width; ++x)
      if (!s.At(x, y) && !seen[std::size_t(y + 1) * std::size_t(w) + std::size_t(x + 1)]) return true;
  return false;
}

namespace {
// Black pixels in the part of the shape between fractions of its width
// and height.
int32_t InkIn(const Shape& s, double x0, double x1, double y0, double y1) {
  int32_t n = 0;
  for (int32_t y = int32_t(y0 * s.Height); y < int32_t(y1 * s.Height + 0.999); ++y)
    for (int32_t x = int32_t(x0 * s.Width); x < int32_t(x1 * s.Width + 0.999); ++x) n += s.At(x, y);
  return n;
}
}  // namespace

namespace {
// The share of points along a diagonal of the shape (from the lower left
// to the upper right when `rising`, else from the upper left to the lower
// right) between the fractions t0 and t1 of its length that have ink within
// `reach` pixels, for the best of the parallel lines up to `shifts` steps
// of 4 % of the width aside.
double DiagonalCover(const Shape& s, bool rising, double t0, double t1, int32_t shifts,
                     int32_t reach) {
  double best = 0;
  for (int32_t k = -shifts; k <= shifts; ++k) {
    const double shift = 0.04 * k;
    int32_t hit = 0, n = 0;
    for (double t = t0; t <= t1 + 1e-9; t += 0.035, ++n) {
      const double fx = t + shift, fy = rising ? 1 - t : t;
      const int32_t x = int32_t(fx * (s.Width - 1) + 0.5), y = int32_t(fy * (s.Height - 1) + 0.5);
      bool ink = false;
      for (int32_t dy = -reach; dy <= reach && !ink; ++dy)
        for (int32_t dx = -reach; dx <= reach && !ink; ++dx) ink = s.At(x + dx, y + dy);
      hit += ink ? 1 : 0;
    }
    best = std::max(best, double(hit) / n);
  }
  return best;
}
}  // namespace

bool LooksLikeDiameter(const Shape& s) {
  // Smaller lettering thins too coarsely to tell a ring with a stroke
  // through it from an O.
  if (s.Width < 12 || s.Height < 12) return false;
  const double aspect = double(s.Width) / s.Height;
  if (aspect < 0.7 || aspect > 1.45 || !HasHole(s)) return false;
  // A ring crossed by a rising stroke: a ring alone (O, 0), a bowl (a, e)
  // or two bowls (8, B) leave gaps along the rising diagonal; X fills the
  // falling one too.
  // The ring touches each side of the box about its middle (a 4 does not).
  const bool ring = InkIn(s, 0.0, 0.2, 0.35, 0.65) > 0 && InkIn(s, 0.8, 1.0, 0.35, 0.65) > 0 &&
                    InkIn(s, 0.35, 0.65, 0.0, 0.2) > 0 && InkIn(s, 0.35, 0.65, 0.8, 1.0) > 0;
  // The ring encloses most of the box (a 4's triangle or a 2's loop far
  // less); two bowls one above the other (8, B) are not a ring and a stroke.
  const std::vector<Hole> holes = Holes(s);
  int64_t enclosed = 0;
  for (const Hole& h : holes) enclosed += h.Area;
  if (enclosed * 100 < int64_t(s.Width) * s.Height * 35) return false;
  for (std::size_t i = 0; i < holes.size(); ++i)
    for (std::size_t j = i + 1; j < holes.size(); ++j)
      if (std::abs(holes[i].X - holes[j].X) < 0.15 * s.Width &&
          std::abs(holes[i].Y - holes[j].Y) > 0.3 * s.Height)
        return false;
  // Inside the ring the falling diagonal meets only the crossing stroke.
  return ring && DiagonalCover(s, true, 0.15, 0.85, 3, 2) >= 0.9 &&
         DiagonalCover(s, false, 0.3, 0.7, 0, std::min(s.Width, s.Height) >= 16 ? 1 : 0) < 0.6;
}

bool LooksLikeDegree(const Shape& s, const CharBox& box, int32_t top, int32_t height) {
  if (height <= 0 || s.Height < 3 || s.Width < 3) return false;
  const double aspect = double(s.Width) / s.Height;
  return s.Height * 2 <= height && box.YMax <= top + height / 2 && aspect > 0.6 && aspect < 1.7 &&
         HasHole(s);
}

}  // namespace ocr
