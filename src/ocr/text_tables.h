// text_tables.h: the recognised-character and recognised-string tables and
// the OCR temp file that holds the strings' texts.
//
// Owns `gCharTable` and `gStringTable`. Both use -1 for "empty" in their
// last-index fields. The texts of the strings lie back to back in the OCR
// temp file ("ocrtemp.txt" in the private temporary folder); an entry
// names its text by byte offset and length.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace ocr {

// Capacity of either table; recognition stops adding when it is full.
inline constexpr int32_t kMaxChars = 8000;
inline constexpr int32_t kMaxStrings = 8000;

struct CharTable {
  int32_t LastCharIndex = -1;  // index of the last character, -1 when empty
  int32_t FirstNewChar = -1;
};

struct StringEntry {
  int64_t TextOffset = 0;  // bytes into the OCR temp file
  int32_t TextLength = 0;  // bytes; 0 = a deleted or empty string
  int32_t Angle = 0;       // tenths of a degree, counter-clockwise on screen
  int32_t StringHeight = 0;  // pixels
  int32_t OriginX = 0, OriginY = 0;  // insertion point, pixels
};

struct StringTable {
  int32_t LastStringIndex = -1;  // -1 when empty
  std::array<StringEntry, kMaxStrings>* Entries = nullptr;  // see `Strings()`
};

extern CharTable gCharTable;
extern StringTable gStringTable;

// The entries of the string table (allocated on first use).
std::array<StringEntry, kMaxStrings>& Strings();
// Full path of the OCR temp file.
const std::string& OcrTempPath();
// Entries 0..LastStringIndex with text.
int32_t CountStrings();

// Start-up state: both tables empty.
void ResetTextTables();

}  // namespace ocr
