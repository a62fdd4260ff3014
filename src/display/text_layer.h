// text_layer.h: the recognised text drawn over the vectors: the strings
// (their boxes, insertion marks and texts) or the characters (box, code
// and confidence), whichever `TextDisplayMode` shows.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace display {

// Every string of the table with text, in magenta (light grey when marked
// for deletion), bottom-aligned at its insertion point and turned by its
// angle; with `TextExtents` its box, with `GrabPointsShown` a mark at its
// insertion point. Shows "%s has not been opened" (the OCR temp file's
// path) titled "OCR Temp File Error" once when a text cannot be read.
void DrawStrings(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Every character whose box meets the rectangle: the box, the code in the
// colour of its class and the confidence below it.
void DrawChars(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Colour of a character class (`CharEntry::Class`).
platform::Rgb ClassColour(uint8_t characterClass);

}  // namespace display
