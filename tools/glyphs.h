// glyphs.h: drawing lettering for the OCR training set and the accuracy
// sheets: single-stroke Hershey fonts (drawn with a round pen) and outline
// fonts through FreeType, with height, stroke width, slant, aspect and a
// quarter-turn rotation.
#pragma once
#include <cstdint>
#include <utility>
#include <random>
#include <string>
#include <vector>

namespace glyphs {

// A small 1-bit picture: Ink[y * Width + x] is 1 for black.
struct Bitmap {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Ink;
  bool At(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && Ink[std::size_t(y) * Width + x];
  }
  void Set(int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) Ink[std::size_t(y) * Width + x] = 1;
  }
};

// How one piece of lettering is drawn.
struct Style {
  double CapHeight = 20;  // pixels from baseline to the top of a capital
  double Stroke = 2;      // pen width of stroke fonts, pixels
  double Slant = 0;       // x shift per pixel of height (0.2 leans right)
  double Aspect = 1;      // horizontal stretch
  double Spacing = 1;     // letter spacing factor
  double Embolden = 0;    // outline fonts: pixels added to every stroke
};

// A font: "hershey:NAME" (a .jhf file of hershey-fonts-data) or the path
// of a TrueType / OpenType file. `Valid` is false when it cannot be read.
struct HersheyGlyph {
  int32_t Left = 0, Right = 0;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> Strokes;
};
struct Font {
  std::string Name;
  bool Valid = false;
  bool Stroked = false;                 // a Hershey font
  std::vector<HersheyGlyph> Hershey;    // ASCII 32..126
  void* Face = nullptr;                 // FT_Face of an outline font
  double CapRatio = 0.7;                // cap height per em
};
Font LoadFont(const std::string& source);
// The text drawn upright with a white margin of `margin` pixels; the
// baseline row is stored in `*baseline` when given.
Bitmap Draw(const Font& font, const std::string& text, const Style& style, int32_t margin,
            int32_t* baseline = nullptr);

// The picture turned counter-clockwise by `degrees` (0, 90, 180, 270), as
// text of that angle stands on a drawing.
Bitmap Turn(const Bitmap& b, int degrees);
// Flips each ink pixel that has a white 4-neighbour with probability p
// (ragged edges of a scan).
void Roughen(Bitmap& b, double p, std::mt19937& rng);

}  // namespace glyphs
