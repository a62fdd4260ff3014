// refined_text.h: the refined reading of a recognition run: each text
// area's rotation decided by the networks' confidence over the whole area,
// the 0/O rule that looks at both neighbours, and strings spaced by the
// line's own character height and gaps, with the Tesseract engine's
// reading of each string and a filter for strings made of line work.
//
// Used only with refinement on; works on the same tables as the classic
// stages (text_tables.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ocr/engine.h"
#include "ocr/text_tables.h"

namespace ocr {

// Auto rotation of the text area at positions g..e: every character is
// classified at each rotation the area's shape allows (0 and 1800 when its
// characters run across, 900 and 2700 when they run up or down, all four
// when it cannot tell) and the rotation with the highest summed confidence
// wins; its results stay in the entries. Returns that rotation.
int32_t OrientArea(int32_t g, int32_t e);

// The 0/O rule of one string (positions s..e): a 0, O or Q beside a digit
// (or beside a decimal point next to one) is 0 ("R0.5", "M10", "100N");
// a 0 beside letters only is O ("DWG NO").
void ZeroAndOByNeighbours(int32_t s, int32_t e);
// The same rule on a text (a Tesseract reading), and S, I, l and B beside
// a digit and beside no letter read as 5, 1, 1 and 8 ("R0.S", "1I5"),
// and a capital X between numbers as the multiplication x ("2 X 45").
std::string ZeroAndOInText(const std::string& text);

// A Tesseract reading with a space only where the networks' reading `nets`
// (spaced by the line's own gaps) has one too, or where `nets` has two
// (a gap of `SplitGaps` kind 3), and the networks' drawing
// symbols (found by shape) in place of what Tesseract read there, when
// both have as many characters bar spaces. Otherwise the reading with its
// own spaces, a symbol of the networks replacing the character it lines
// up with. With equal counts a digit of the networks also replaces a
// look-alike letter of Tesseract ("AS" for "A3", "RO.S" for "R0.5") where
// the word makes it a number: a digit or decimal mark beside it, or a word
// of a letter and it.
std::string RespaceReading(const std::string& reading, const std::string& nets);

// Word breaks of one line: the gaps between consecutive characters
// (reading frame, pixels) and the line's character height. Returns per
// gap 0 (same word), 1 (a space), 3 (a space so wide that it stands
// whatever another reading says) or 2 (a new string).
std::vector<int32_t> SplitGaps(const std::vector<int32_t>& gaps, int32_t charHeight);

// True when a string of these characters is line work rather than text:
// nothing but "?" or marks, or one weak character.
struct JunkProbe {
  std::string Text;            // as the networks read it
  int32_t MeanConfidence = 0;  // of its counted characters
  int32_t Letters = 0;         // letters and digits among them
  int32_t Count = 0;           // counted characters
};
bool IsJunk(const JunkProbe& p);

// Runs of spaces as one, none at the end.
std::string SqueezeSpaces(const std::string& text);

// The refined string building (`BuildStrings` with refinement on): one
// string per line, split only at a gap of several character heights,
// single spaces at word gaps; with the Tesseract engine each string is
// read from its crop turned upright. Same results as `BuildStrings`.
[[nodiscard]] int BuildRefinedStrings();

// Characters Tesseract may answer with: those of the chosen networks and
// the drawing symbols.
std::string EngineWhitelist();

}  // namespace ocr
