// text_tables.h: the recognised-character and recognised-string tables and
// the OCR temp file that holds the strings' texts.
//
// Owns `gCharTable` and `gStringTable`. Both use -1 for "empty" in their
// last-index fields. The texts of the strings lie back to back in the OCR
// temp file (in the private temporary folder, created with a unique name
// and exclusively on first use); an entry names its text by byte offset
// and length. Invariants:
//   - entries 0..`LastCharIndex` of `Chars()` are the recognised characters;
//     `CharOrder()[p]` is the entry at reading position p of a range, and
//     that entry's `Position` is p;
//   - entries 0..`LastStringIndex` of `Strings()` are the strings; an entry
//     whose `TextLength` is 0 or less is not a string (deleted entries have
//     it negated).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace ocr {

// Capacity of either table. The character table refuses the 8001st
// candidate with a message (objects.h); the string table overwrites its
// last entry with every further string.
inline constexpr int32_t kMaxChars = 8000;
inline constexpr int32_t kMaxStrings = 8000;

// Character classes (`CharEntry::Class`).
inline constexpr uint8_t kClassNone = 0;    // not classified, or a blank / mark
inline constexpr uint8_t kClassUpper = 1;   // "A" .. "Z"
inline constexpr uint8_t kClassLower = 2;   // "a" .. "z"
inline constexpr uint8_t kClassDigit = 3;   // "0" .. "9"
inline constexpr uint8_t kClassSymbol = 4;  // "(", ")", "+", "\", "/" and marks made by the rules
inline constexpr uint8_t kClassOther = 5;   // anything else, every user-network result
inline constexpr uint8_t kClassDeleted = 255;

struct CharBox {
  int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;  // inclusive, pixels, y down
};

struct CharEntry {
  CharBox Box;                  // `CharBox` of the object
  int32_t SeedX = 0, SeedY = 0; // first pixel met by the scan
  uint8_t Code = 0;             // the character
  uint8_t Confidence = 0;       // 0..100; 99 for characters set by the context rules
  uint8_t Class = 0;            // see kClass*
  uint8_t EndMark = 0;          // 1 last of a line, 2 last of a string inside a line
  int32_t Position = 0;         // place in the current reading order
  int32_t Rotation = 0;         // tenths of a degree: 0, 900, 1800, 2700
  int32_t TextHeight = 0, CharGap = 0, Baseline = 0;  // pixels, set by the line building
  int32_t AreaId = 0;           // text area, from 1
};

struct CharTable {
  int32_t LastCharIndex = -1;  // index of the last character, -1 when empty
  int32_t FirstNewChar = -1;   // first entry of the latest recognition run
};

struct StringEntry {
  uint8_t EntryFlag = 1;     // 1 normal, 255 marked for deletion
  int64_t TextOffset = 0;    // bytes into the OCR temp file
  int32_t TextLength = 0;    // bytes; 0 or less = not a string
  int32_t Angle = 0;         // tenths of a degree, counter-clockwise on screen
  int32_t StringHeight = 0;  // pixels
  int32_t OriginX = 0, OriginY = 0;  // insertion point, pixels (y down)
  CharBox StringBox;         // extents of its characters; all 0 when not from recognition
};

struct StringTable {
  int32_t LastStringIndex = -1;  // -1 when empty
  std::array<StringEntry, kMaxStrings>* Entries = nullptr;  // see `Strings()`
  // Character gap of the line measured last, pixels; the string building
  // and the text file keep their unit in it.
  int32_t CurrentGap = 8;
};

// Gap used when a line gives no measurable gap, pixels.
inline constexpr int32_t kDefaultGap = 2;

extern CharTable gCharTable;
extern StringTable gStringTable;

// The entries of the character table, the reading order and the sort keys
// (allocated on first use, 8000 each).
std::array<CharEntry, kMaxChars>& Chars();
std::array<int16_t, kMaxChars>& CharOrder();
std::array<double, kMaxChars>& SortKey();
// The entries of the string table (allocated on first use).
std::array<StringEntry, kMaxStrings>& Strings();

// Full path of the OCR temp file. The first call creates the file empty,
// exclusively, with mode 0600 in the private temporary folder, as
// "ocrtemp.txt" or, when that name is taken, a unique "ocrtempXXXXXX.txt".
const std::string& OcrTempPath();
// Entries 0..LastStringIndex with text.
int32_t CountStrings();

// Sorts the positions first..last of `CharOrder()` into ascending order of
// `SortKey()` (the keys move with their entries); equal keys keep their
// order. `Position` is left alone: callers renumber when they need to.
void SortPositions(int32_t first, int32_t last);
// Rebuilds `CharOrder()` for the entries first..last from their `Position`
// (a `Position` outside first..last is ignored).
void RebuildCharOrder(int32_t first, int32_t last);
// `Position` := p for the entry at each position p of first..last.
void RenumberPositions(int32_t first, int32_t last);

// Appends `text` to the OCR temp file; its offset, or -1 when the file
// cannot be opened or written (the caller shows the message).
int64_t AppendTempText(const std::string& text);
// The `length` bytes at `offset` of the temp file; false when unreadable.
bool ReadTempText(int64_t offset, int32_t length, std::string& text);

// Start-up state: both tables empty.
void ResetTextTables();

}  // namespace ocr
