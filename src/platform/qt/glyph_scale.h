// glyph_scale.h: the toolbar glyphs at the screen's scale. The artwork is
// 16 x 15 pixel art; at 2x it is enlarged by the Scale2x rule (a pixel's
// four quarters take a neighbour's colour where two neighbours agree), so
// diagonals stay stepped and crisp and no new colour appears; at 1.5x it is
// enlarged by Scale3x and halved with area averaging. The size is chosen
// by the device pixel ratio: 16 below 1.25, 24 below 1.75, else 32.
#pragma once
#include <QImage>

namespace platform::qt {

// The factor in half steps for a device pixel ratio: 2 (16 px), 3 (24 px)
// or 4 (32 px).
int GlyphHalfSteps(double devicePixelRatio);
// The glyph enlarged to `halfSteps` / 2 of its size (ARGB32), with its
// device pixel ratio set, so it paints at the glyph's size in points.
QImage ScaledGlyph(const QImage& glyph, int halfSteps);
// The two enlargements (exposed for tests).
QImage Scale2x(const QImage& in);
QImage Scale3x(const QImage& in);

}  // namespace platform::qt
