// text_file.h: "Save &Text File..." (command 195): the recognised strings
// as a plain text file, laid out roughly as they stand on the drawing.
#pragma once
#include <string>

#include "platform/platform.h"

namespace ocr {

inline constexpr int kSaveTextFileCommand = 195;

// Writes the strings of the string table to `path` (replacing the file only
// once the new one is complete). Strings on one insertion row share a line;
// the left margin and the spacing follow the insertion points in units of
// a quarter of the leftmost string's height. 0; -1 after "%s has not been
// opened" titled "OCR Temp File Error" (temp file unreadable) or "Ascii
// File Error" (output not writable). StatusLine "Ascii file saved".
[[nodiscard]] int SaveTextFile(const std::string& path);

// The command: asks for the file with `dialog` (the shell's "Save Ascii
// File"), then `SaveTextFile`. Returns its result, or 1 when the dialog was
// cancelled.
int SaveTextFileCommand(platform::FileDialog dialog);

}  // namespace ocr
