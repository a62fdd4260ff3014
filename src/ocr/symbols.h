// symbols.h: the drawing symbols of recognised text (diameter, degree,
// plus-minus): UTF-8 in the strings and the text file, the control codes
// CAD programs render in the DXF.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ocr/text_tables.h"

namespace ocr {

// Codes of the symbols in the character table (one byte each, as Latin-1
// has them); `SymbolText` gives their UTF-8.
inline constexpr uint8_t kDiameterCode = 0xD8, kDegreeCode = 0xB0, kPlusMinusCode = 0xB1;
// A character code as text: the symbols as UTF-8, anything else as it is.
std::string SymbolText(uint8_t code);

// An object picture in the reading frame: Ink[y * Width + x], y down.
struct Shape {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Ink;
  bool At(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && Ink[std::size_t(y * Width + x)] != 0;
  }
};
// The object of character `c` on the raster (its seed's pixels within its
// box), turned into the reading frame of `rotation`.
Shape ShapeOf(const CharEntry& c, int32_t rotation);
// True when the shape encloses white (a ring, the bowl of a letter).
bool HasHole(const Shape& s);
// A ring crossed by a stroke from the lower left beyond it to the upper
// right beyond it: the diameter sign.
bool LooksLikeDiameter(const Shape& s);
// A small ring at the top of the line: the degree sign. `top` is the
// line's cap line and `height` its character height (reading frame);
// `box` the object's reading-frame box.
bool LooksLikeDegree(const Shape& s, const CharBox& box, int32_t top, int32_t height);

inline constexpr const char* kDiameterUtf8 = "\u2300";   // ⌀
inline constexpr const char* kDegreeUtf8 = "\u00b0";     // °
inline constexpr const char* kPlusMinusUtf8 = "\u00b1";  // ±

// A recogniser's reading with the look-alikes of the diameter sign (Ø, ø)
// written as ⌀.
std::string NormaliseSymbols(const std::string& text);

// A string's text for a DXF TEXT entity: ⌀ (and Ø, ø) as %%c, ° as %%d,
// ± as %%p, a literal "%%" as "%%%%%%" (each sign as %%%, so it cannot
// start a control code); every other byte unchanged.
std::string DxfSymbols(const std::string& text);

}  // namespace ocr
