// glyphs.cpp: see glyphs.h.
#include "glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <fstream>

namespace glyphs {

namespace {

// FreeType is set up once, on the first call, and the same handle serves every later call.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// A .jhf file: one glyph per record (a record may run over several lines):
// 5 columns of number, 3 of vertex count, then pairs of letters, each
// letter minus 'R' a coordinate; " R" lifts the pen; the first pair holds
// the left and right bounds.
bool ReadHershey(const std::string& path, std::vector<HersheyGlyph>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line, record;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines are joined until the record holds 8 + 2 * n characters. With n = 9 that is 26, so a
    // shorter line waits for the next one to be appended.
    if (record.empty()) record = line;
    else record += line;
    if (record.size() < 8) continue;
    const int n = std::atoi(record.substr(5, 3).c_str());
    if (int(record.size()) < 8 + 2 * n) continue;
    HersheyGlyph g;
    g.Left = record[8] - 'R';
    g.Right = record[9] - 'R';
    std::vector<std::pair<int32_t, int32_t>> stroke;
    // Pair 0 was the bounds, which the vertex count includes, so the pen pairs start at 1.
    for (int i = 1; i < n; ++i) {
      const char a = record[std::size_t(8 + 2 * i)], b = record[std::size_t(9 + 2 * i)];
      if (a == ' ' && b == 'R') {
        if (!stroke.empty()) g.Strokes.push_back(stroke);
        stroke.clear();
      } else {
        stroke.emplace_back(a - 'R', b - 'R');
      }
    }
    if (!stroke.empty()) g.Strokes.push_back(stroke);
    out.push_back(g);
    record.clear();
  }
  // 95 glyphs cover ASCII 32 to 126. DrawHershey finds a glyph by its position in the file, as
  // character code minus 32.
  return out.size() >= 95;
}

struct Piece {
  double x0, y0, x1, y1;  // a pen segment, pixels (stroke fonts)
};

// Projects the point onto the segment and clamps to its ends, so a threshold on the distance gives
// round caps. A segment of zero length keeps t = 0 and becomes a round dot.
double SegmentDistance(double px, double py, const Piece& s) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = s.x0 + t * dx - px, ey = s.y0 + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

Bitmap DrawHershey(const Font& f, const std::string& text, const Style& st, int32_t margin,
                   int32_t* baseline) {
  // Capitals run from -12 to +9 in the font's units: the baseline is at 9.
  const double k = st.CapHeight / 21.0;
  std::vector<Piece> pieces;
  double cursor = 0;
  for (char ch : text) {
    const int idx = (unsigned char)ch - 32;
    if (idx < 0 || idx >= int(f.Hershey.size())) continue;
    const HersheyGlyph& g = f.Hershey[std::size_t(idx)];
    for (const auto& stroke : g.Strokes) {
      auto map = [&](const std::pair<int32_t, int32_t>& p, double& x, double& y) {
        // Pixels relative to the baseline, y down: with CapHeight 42, k is 2 and a capital's top
        // at -12 lands at (-12 - 9) * 2 = -42.
        const double ux = (cursor + p.first - g.Left) * k, uy = (p.second - 9) * k;  // y up is negative
        // Heights above the baseline are negative, so the subtraction leans to the right: at uy =
        // -20 a slant of 0.2 adds 4 pixels. Points on the baseline do not move.
        x = ux * st.Aspect - uy * st.Slant;
        y = uy;
      };
      for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
        Piece s;
        map(stroke[i], s.x0, s.y0);
        map(stroke[i + 1], s.x1, s.y1);
        pieces.push_back(s);
      }
      // A lone point yields no pair in the loop above, so it is stored as a zero-length segment to
      // be drawn as a dot.
      if (stroke.size() == 1) {
        Piece s;
        map(stroke[0], s.x0, s.y0);
        s.x1 = s.x0;
        s.y1 = s.y0;
        pieces.push_back(s);
      }
    }
    // The cursor stays in font units; map applies the scale and the aspect.
    cursor += (g.Right - g.Left) * st.Spacing;
  }
  // A long line passes within half a pixel of a pixel centre in every column or row along its main
  // direction, so a radius of at least 0.51 keeps thin strokes unbroken.
  const double r = std::max(st.Stroke / 2.0, 0.51);
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const auto& s : pieces) {
    minX = std::min({minX, s.x0, s.x1});
    maxX = std::max({maxX, s.x0, s.x1});
    minY = std::min({minY, s.y0, s.y1});
    maxY = std::max({maxY, s.y0, s.y1});
  }
  // Text without strokes, such as a space, would otherwise leave the limits at plus and minus 1e9
  // and ruin the size.
  if (pieces.empty()) minX = maxX = minY = maxY = 0;
  // Offsets from pen coordinates to picture pixels: if minX - r is -1.3 and the margin 4, ox is 6
  // and column -2 lands on 4.
  const int32_t ox = margin - int32_t(std::floor(minX - r)), oy = margin - int32_t(std::floor(minY - r));
  Bitmap b;
  b.Width = int32_t(std::ceil(maxX + r)) + ox + margin + 1;
  // Taking at least 0 for the bottom keeps the baseline row inside the picture when all ink lies
  // above it.
  b.Height = int32_t(std::ceil(std::max(maxY, 0.0) + r)) + oy + margin + 1;
  b.Ink.assign(std::size_t(b.Width) * std::size_t(b.Height), 0);
  for (const auto& s : pieces) {
    // Only pixels in the segment's own box, widened by the pen radius, are tested, each at its
    // centre.
    const int32_t x0 = int32_t(std::floor(std::min(s.x0, s.x1) - r)) + ox,
                  x1 = int32_t(std::ceil(std::max(s.x0, s.x1) + r)) + ox;
    const int32_t y0 = int32_t(std::floor(std::min(s.y0, s.y1) - r)) + oy,
                  y1 = int32_t(std::ceil(std::max(s.y0, s.y1) + r)) + oy;
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x)
        if (SegmentDistance(x - ox + 0.5, y - oy + 0.5, s) <= r) b.Set(x, y);
  }
  if (baseline) *baseline = oy;
  return b;
}

Bitmap DrawOutline(const Font& f, const std::string& text, const Style& st, int32_t margin,
                   int32_t* baseline) {
  FT_Face face = static_cast<FT_Face>(f.Face);
  // At 72 dpi a point is a pixel, so CapHeight 21 with a ratio of 0.7 asks for an em of 30 pixels.
  const double em = st.CapHeight / f.CapRatio;
  FT_Set_Char_Size(face, 0, FT_F26Dot6(em * 64), 72, 72);
  FT_Matrix m;
  m.xx = FT_Fixed(st.Aspect * 65536);
  // FreeType's y axis points up, so a positive value leans right here, whereas DrawHershey has to
  // subtract.
  m.xy = FT_Fixed(st.Slant * 65536);
  m.yx = 0;
  m.yy = 65536;
  struct Placed {
    int32_t x, y;  // top-left, baseline at y = 0
    Bitmap b;
  };
  std::vector<Placed> placed;
  double pen = 0;
  const FT_Pos strength = FT_Pos(st.Embolden * 64);
  for (char ch : text) {
    // The pen position goes into the transform in 1/64 pixel, before loading, so its fraction
    // shapes the rendered glyph. bitmap_left then already contains it and needs no pen added.
    FT_Vector delta{FT_Pos(pen * 64), 0};
    FT_Set_Transform(face, &m, &delta);
    if (FT_Load_Char(face, FT_ULong((unsigned char)ch), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING))
      continue;
    FT_GlyphSlot slot = face->glyph;
    if (strength > 0) FT_Outline_Embolden(&slot->outline, strength);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 && slot->bitmap.rows > 0) {
      Placed p;
      p.x = slot->bitmap_left;
      // bitmap_top counts upwards from the baseline, rows here downwards: 20 becomes -20.
      p.y = -slot->bitmap_top;
      p.b.Width = int32_t(slot->bitmap.width);
      p.b.Height = int32_t(slot->bitmap.rows);
      p.b.Ink.assign(std::size_t(p.b.Width) * std::size_t(p.b.Height), 0);
      for (int32_t y = 0; y < p.b.Height; ++y)
        for (int32_t x = 0; x < p.b.Width; ++x) {
          // Eight pixels share a byte, highest bit first: x = 10 is byte 1, mask 0x20. Rows are
          // pitch bytes apart, which can be more than the width needs.
          const unsigned char byte = slot->bitmap.buffer[y * slot->bitmap.pitch + x / 8];
          if (byte & (0x80 >> (x % 8))) p.b.Set(x, y);
        }
      placed.push_back(std::move(p));
    }
    // A glyph without pixels, such as a space, still advances the pen. The advance already went
    // through the matrix and so includes Aspect; emboldening the outline does not change it, hence
    // the added term.
    pen += (slot->advance.x / 64.0 + st.Embolden) * st.Spacing;
  }
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  for (const auto& p : placed) {
    // The first glyph replaces the zeros, so the origin does not widen the box.
    if (!any) {
      minX = p.x, minY = p.y, maxX = p.x + p.b.Width, maxY = p.y + p.b.Height;
      any = true;
    }
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x + p.b.Width);
    maxY = std::max(maxY, p.y + p.b.Height);
  }
  maxY = std::max(maxY, 0);
  Bitmap b;
  b.Width = maxX - minX + 2 * margin;
  b.Height = maxY - minY + 2 * margin;
  b.Ink.assign(std::size_t(b.Width) * std::size_t(b.Height), 0);
  for (const auto& p : placed)
    for (int32_t y = 0; y < p.b.Height; ++y)
      for (int32_t x = 0; x < p.b.Width; ++x)
        if (p.b.At(x, y)) b.Set(p.x - minX + margin + x, p.y - minY + margin + y);
  if (baseline) *baseline = -minY + margin;
  return b;
}

}  // namespace

Font LoadFont(const std::string& source) {
  Font f;
  f.Name = source;
  if (source.rfind("hershey:", 0) == 0) {
    f.Stroked = true;
    f.Name = source.substr(8);
    f.Valid = ReadHershey("/usr/share/hershey-fonts/" + f.Name + ".jhf", f.Hershey);
    return f;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), source.c_str(), 0, &face) != 0) return f;
  // Copies of the Font share this face. DrawOutline sets its size and transform anew on each call,
  // so nothing may rely on them between calls.
  f.Face = face;
  const auto slash = source.find_last_of('/');
  f.Name = source.substr(slash == std::string::npos ? 0 : slash + 1);
  // Measured in unscaled font units: an H 1400 high in an em of 2000 gives 0.7. If it cannot be
  // measured, the default ratio stays.
  if (FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE) == 0 && face->units_per_EM > 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    if (box.yMax > 0) f.CapRatio = double(box.yMax) / face->units_per_EM;
  }
  f.Valid = true;
  return f;
}

Bitmap Draw(const Font& font, const std::string& text, const Style& style, int32_t margin,
            int32_t* baseline) {
  return font.Stroked ? DrawHershey(font, text, style, margin, baseline)
                      : DrawOutline(font, text, style, margin, baseline);
}

// In a picture 10 wide and 4 high, turning by 90 sends the top right pixel (9, 0) to (0, 0) and
// the top left to (0, 9). Other angles than the three listed copy the picture unturned.
Bitmap Turn(const Bitmap& b, int degrees) {
  Bitmap t;
  const bool swap = degrees == 90 || degrees == 270;
  t.Width = swap ? b.Height : b.Width;
  t.Height = swap ? b.Width : b.Height;
  t.Ink.assign(b.Ink.size(), 0);
  for (int32_t y = 0; y < b.Height; ++y)
    for (int32_t x = 0; x < b.Width; ++x) {
      if (!b.At(x, y)) continue;
      switch (degrees) {
        case 90: t.Set(y, b.Width - 1 - x); break;    // reads upwards
        case 180: t.Set(b.Width - 1 - x, b.Height - 1 - y); break;
        case 270: t.Set(b.Height - 1 - y, x); break;  // reads downwards
        default: t.Set(x, y); break;
      }
    }
  return t;
}

void Roughen(Bitmap& b, double p, std::mt19937& rng) {
  if (p <= 0) return;
  std::uniform_real_distribution<double> u(0, 1);
  // Edges are judged on this copy, so a flipped pixel cannot make its neighbours count as edges.
  Bitmap src = b;
  for (int32_t y = 0; y < b.Height; ++y)
    for (int32_t x = 0; x < b.Width; ++x) {
      const bool ink = src.At(x, y);
      // White pixels touching ink are edges too, so strokes grow as well as shrink. Outside the
      // picture counts as white.
      const bool edge = ink ? (!src.At(x - 1, y) || !src.At(x + 1, y) || !src.At(x, y - 1) || !src.At(x, y + 1))
                            : (src.At(x - 1, y) || src.At(x + 1, y) || src.At(x, y - 1) || src.At(x, y + 1));
      if (edge && u(rng) < p) b.Ink[std::size_t(y) * b.Width + x] = ink ? 0 : 1;
    }
}

}  // namespace glyphs
