// symbols.h: the drawing symbols of recognised text (diameter, degree,
// plus-minus): UTF-8 in the strings and the text file, the control codes
// CAD programs render in the DXF.
#pragma once
#include <string>

namespace ocr {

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
