// text_editing.h: correcting the recognised text: deleting characters and
// strings in a box, the one-character box ("OCRCHARIN") and the string box
// ("OCRSTRINGIN") of the Edit Vector text tool, and finding the string
// under a point.
//
// Works on the character and string tables (text_tables.h). Deleting
// characters compacts the character table and renumbers its reading order;
// deleting strings only marks them and negates their `TextLength`. Edited
// texts are appended to the OCR temp file; nothing is removed from it.
// The functions change the tables only; the caller redraws the view.
#pragma once
#include <cstdint>
#include <string>

namespace ocr {

inline constexpr int kNotOpened = -1;
// The string box's text field gives back at most this many characters.
inline constexpr std::size_t kStringBoxChars = 254;
// Help topic of the string box's "Help".
inline constexpr int kStringBoxHelpTopic = 74;

// "OCRCHARIN": one edit field (1000) holding at most one character; the
// field is read back on every change.
struct CharDialogState {
  std::string Text;
};

// "OCRSTRINGIN": what the box shows, read back on every change. The
// numbers are signed integers; an unreadable field counts as 0.
struct StringDialogState {
  std::string Text;                 // field 1000
  int32_t Angle = 0;                // 1004, whole degrees
  int32_t Height = 0;               // 1001, pixels
  int32_t OriginX = 0, OriginY = 0; // 1002, 1003, pixels
  bool Cancelled = false;           // "Cancel" (2)
  bool NewLine = false;             // "New Line" (3)
};
// A field's text as the box reads it back: the text cut to
// `kStringBoxChars`, the numbers parsed as signed integers (0 when not).
void StringFieldChanged(StringDialogState& state, int field, const std::string& text);

// Marks every character whose box lies wholly inside the rectangle
// (x1 <= x2, y1 <= y2) and compacts the table; greys Edit Vector "&UnDo".
// True when a character went.
bool DeleteCharsInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Deletes every string whose box lies wholly inside the rectangle (corners
// in any order) or whose insertion point lies inside it, and the
// characters inside their boxes. True when a string went.
bool DeleteStringsInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Deletes one string and the characters inside its box.
void DeleteString(int32_t index);
// The first string drawn under p (its middle line passes within half its
// height less 4 pixels), or -1.
int32_t FindStringAt(int32_t x, int32_t y);
// The first string whose box outline or insertion point lies within `snap`
// of p, or -1 (the erase click).
int32_t StringTouchedAt(int32_t x, int32_t y, int32_t snap);

// The text tool with characters displayed: the first character whose box
// holds the rectangle gets the one-character box. 1 when it changed.
int EditChar(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The text tool with strings displayed: the string at the rectangle (its
// insertion point within `snap`, else under the press point (x1, y1)), or
// a new string at the press point, in the string box; "New Line" goes on
// with a new string one line further. 1 when something changed, 0 when
// not, kNotOpened after "%s has not been opened" titled "OCR Temp File
// Error".
int EditString(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t snap);

// The class a typed character gets: 1 upper-case letter, 2 lower-case, 3
// digit, 4 other printable or space, 255 otherwise.
uint8_t ClassOfTyped(unsigned char c);
// Tenths of a degree from the box's angle and back.
int32_t AngleFromBox(int32_t degrees);
int32_t AngleToBox(int32_t tenths);

}  // namespace ocr

namespace platform {
// The two boxes of the text tool; the headless platform answers them from
// its script, the desktop shows them. True unless cancelled.
bool CharInDialog(ocr::CharDialogState& state);
bool StringInDialog(ocr::StringDialogState& state);
}  // namespace platform
