// strings.h: lines and strings from recognised characters, the context
// rules that correct characters by their neighbours, and the string table
// entries (the text entities of the drawing).
//
// Works on the character table and `CharOrder` (text_tables.h). The line
// building measures each line in its reading frame (the text turned to
// read left to right, y down) and turns the boxes back before it returns.
#pragma once
#include <cstdint>
#include <string>

#include "ocr/text_tables.h"

namespace ocr {

// A box of an image of w x h pixels turned into the reading frame of
// `rotation` (text read left to right, y down), and back.
CharBox ToReadingFrame(const CharBox& b, int32_t rotation, int32_t w, int32_t h);
CharBox FromReadingFrame(const CharBox& f, int32_t rotation, int32_t w, int32_t h);

// Lowest and highest accepted text length of one string; longer texts are
// cut to this many bytes.
inline constexpr int32_t kMaxStringText = 1020;

// Orders positions first..last into lines and strings (`EndMark`),
// measures each line (`CharGap`, `TextHeight`, `Baseline`) and, with
// `ContextRules` on, applies the per-string rules.
void BuildLines(int32_t first, int32_t last);

// Joins the characters `FirstNewChar`..`LastCharIndex` into strings,
// appends their texts to the OCR temp file and enters them in the string
// table. 0, or -1 after "%s has not been opened" titled "OCR Temp File
// Error" (no strings made).
[[nodiscard]] int BuildStrings();

// Appends `text` to the OCR temp file and enters it as the next string of
// the table, at the origin the rotation of its first character `head`
// gives, with `extents` as its box. 0, or -1 when the temp file took
// nothing (no string entered; the caller says so).
[[nodiscard]] int EnterString(const std::string& text, const CharEntry& head,
                              const CharBox& extents);

// "OCR &Build Strings" (command 201): `BuildStrings`, then the strings
// are shown (`TextDisplayMode` := 1) and the window redrawn.
inline constexpr int kBuildStringsCommand = 201;
void BuildStringsCommand();

}  // namespace ocr
