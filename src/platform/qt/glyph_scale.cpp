// glyph_scale.cpp: see glyph_scale.h.
#include "platform/qt/glyph_scale.h"

namespace platform::qt {
namespace {

// The pixel at (x, y), the edge pixel for coordinates outside.
QRgb At(const QImage& in, int x, int y) {
  // Clamping repeats the border outwards: x = -1 reads column 0. The image needs at least one
  // pixel, or the upper bound falls below the lower.
  x = std::clamp(x, 0, in.width() - 1);
  y = std::clamp(y, 0, in.height() - 1);
  return in.pixel(x, y);
}

}  // namespace

int GlyphHalfSteps(double ratio) {
  if (ratio >= 1.75) return 4;
  if (ratio >= 1.25) return 3;
  return 2;
}

QImage Scale2x(const QImage& src) {
  // In ARGB32, setPixel takes a colour; in an indexed format it would take a palette index.
  const QImage in = src.convertToFormat(QImage::Format_ARGB32);
  QImage out(in.width() * 2, in.height() * 2, QImage::Format_ARGB32);
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      const QRgb p = At(in, x, y), a = At(in, x, y - 1), b = At(in, x + 1, y),
                 c = At(in, x - 1, y), d = At(in, x, y + 1);
      // When opposite neighbours are equal, as in flat areas and straight lines, the pixel is
      // simply doubled. Otherwise each quarter takes the colour its two adjoining neighbours
      // share: with a and c black and p, b and d white, only the top-left quarter turns black.
      const bool edge = c != b && a != d;
      out.setPixel(2 * x, 2 * y, edge && c == a ? a : p);
      out.setPixel(2 * x + 1, 2 * y, edge && a == b ? b : p);
      out.setPixel(2 * x, 2 * y + 1, edge && d == c ? c : p);
      out.setPixel(2 * x + 1, 2 * y + 1, edge && b == d ? d : p);
    }
  return out;
}

QImage Scale3x(const QImage& src) {
  const QImage in = src.convertToFormat(QImage::Format_ARGB32);
  QImage out(in.width() * 3, in.height() * 3, QImage::Format_ARGB32);
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      // The neighbourhood is named row by row, with E the pixel being enlarged.
      const QRgb A = At(in, x - 1, y - 1), B = At(in, x, y - 1), C = At(in, x + 1, y - 1),
                 D = At(in, x - 1, y), E = At(in, x, y), F = At(in, x + 1, y),
                 G = At(in, x - 1, y + 1), H = At(in, x, y + 1), I = At(in, x + 1, y + 1);
      // Each cell starts as E, and the centre, e[4], is never changed.
      QRgb e[9] = {E, E, E, E, E, E, E, E, E};
      if (B != H && D != F) {
        e[0] = D == B ? D : E;
        // A middle cell follows a matching pair only if the corner pixel at the pair's far end
        // differs from E. With D and B black and E white, e[1] turns black when C is black but
        // stays white when C is white.
        e[1] = (D == B && E != C) || (B == F && E != A) ? B : E;
        e[2] = B == F ? F : E;
        e[3] = (D == B && E != G) || (D == H && E != A) ? D : E;
        e[5] = (B == F && E != I) || (H == F && E != C) ? F : E;
        e[6] = D == H ? D : E;
        e[7] = (D == H && E != I) || (H == F && E != G) ? H : E;
        e[8] = H == F ? F : E;
      }
      // k runs row by row: k = 5 is column 2, row 1 of the block.
      for (int k = 0; k < 9; ++k) out.setPixel(3 * x + k % 3, 3 * y + k / 3, e[k]);
    }
  return out;
}

QImage ScaledGlyph(const QImage& glyph, int halfSteps) {
  QImage out;
  // For 3 half steps a 16 x 15 glyph grows to 48 x 45 and shrinks to 24 x 22, as the integer
  // division drops the half row.
  if (halfSteps >= 4) out = Scale2x(glyph);
  else if (halfSteps == 3)
    out = Scale3x(glyph).scaled(glyph.width() * 3 / 2, glyph.height() * 3 / 2, Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
  else out = glyph.convertToFormat(QImage::Format_ARGB32);
  // The ratio comes from the widths, 24 / 16 = 1.5, so the glyph must not be empty.
  out.setDevicePixelRatio(double(out.width()) / glyph.width());
  return out;
}

}  // namespace platform::qt
