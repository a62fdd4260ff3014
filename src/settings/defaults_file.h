// defaults_file.h: the defaults file ("defaults.ini"), which carries the
// program's choices from one run to the next, and the start-up step that
// reads it and puts the saved preset in force.
//
// Owns `gDefaults`: the 42 values as they were last read or gathered.
// Values whose owner exists are handed to it when the file is read and
// taken back from it when the file is written: the preset flags and paths
// (settings), the OCR settings and net paths (`ocr::gOcrSettings`), the
// results-message switch (`vectorise::gRunState`) and the drawing extent
// limit (`raster::gDrawingExtentLimit`). The view and editing choices
// (cursor type, line colours, grab points, pen size, grab snap, attaching,
// auto-save intervals) are held here; their modules take them through
// `gDefaultsHooks`.
//
// File: 42 lines, each ended by a line break. Path lines (1-9, 19-21) are
// read whole, without a trailing CR, and hold at most `kMaxDefaultsPath`
// characters: a longer or empty path line is refused and the value keeps
// what it had. Number lines are read as whitespace-separated integers: a
// token that is not a 32-bit integer, or a missing one, leaves its value.
// A short or damaged file thus keeps the initial values it cannot supply.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace settings {

inline constexpr const char* kDefaultsFileName = "defaults.ini";
inline constexpr int kDefaultsLines = 42;
// Longest path a path line may hold (longer lines are refused, not cut).
inline constexpr std::size_t kMaxDefaultsPath = 259;

// The file's values, in file order. The initializers are the program's
// initial values.
struct DefaultsValues {
  std::string DefaultsPath = kDefaultsFileName;  // 1: where the file is written at exit
  // 2-9: preset files, table order; empty = the preset's default place.
  std::array<std::string, kFilePresets> PresetPaths;
  // 10-18: ArchType .. OutlineType, UserType, ScanLineType (0/1).
  std::array<int32_t, kFilePresets + 1> PresetFlags{};
  // 19-21: first standard, second standard and user net files.
  std::array<std::string, 3> NetPaths{"StandPt1.net", "StandPt2.net", "User.net"};
  int32_t CharSizeMax = 48;      // 22: pixels
  int32_t RecognitionMin = 10;   // 23: per cent
  int32_t StandardCharSet = 1;   // 24: 0/1
  int32_t UserCharSet = 0;       // 25: 0/1
  int32_t ContextRules = 1;      // 26: 0/1
  int32_t OcrRotation = 0;       // 27: degrees, or -1 for automatic
  int32_t TextDisplayMode = 1;   // 28: always written as 1
  int32_t ResultsMessageOff = 0; // 29: 0/1
  int32_t GuideLineCursor = 0;   // 30: 1 "Guide Line", 0 "Pointer"
  int32_t LineColours = 0;       // 31: 0/1
  int32_t GrabPointsShown = 0;   // 32: 0/1
  int32_t PolylineGrabPoints = 0;  // 33: 0/1
  int32_t GrabPointSize = 2;     // 34: 1 .. 5
  int32_t TextExtents = 1;       // 35: 0/1
  int32_t PenSize = 1;           // 36: 1 .. 5
  int32_t GrabSnap = 1;          // 37: 0, 1, 2, 4 or 8
  int32_t AttachGrabPoints = 1;  // 38: 0/1
  int32_t RasterSaveInterval = 0;  // 39: minutes, 0, 10, 20 or 30
  int32_t VectorSaveInterval = 0;  // 40: minutes, 0, 10, 20 or 30
  int32_t ExtentWin9x = 32767;   // 41: drawing extent on 16-bit hosts (kept, unused here)
  int32_t ExtentOther = 65535;   // 42: drawing extent on this host
};

struct DefaultsState {
  DefaultsValues Values;
  // The folder of `DefaultsPath` as named in the file, up to and including
  // its last '/'; "" when the path has none or the file could not be read.
  // Auto-save copies and the training net file go there.
  std::string SettingsFolder;
};
extern DefaultsState gDefaults;

// What the view and editing modules do with their values. `Apply` runs at
// the end of `ReadDefaults` (take the values from `gDefaults.Values`,
// re-create the vector pens); `Collect` runs at the start of
// `WriteDefaults` (store the values now in force into `gDefaults.Values`).
struct DefaultsHooks {
  void (*Apply)() = nullptr;
  void (*Collect)() = nullptr;
};
extern DefaultsHooks gDefaultsHooks;

// The text of a defaults file read over `v`: what cannot be read keeps
// v's value.
void ParseDefaults(std::string_view text, DefaultsValues& v);
// The 42 lines ("%s\n" for paths, "%d\n" for numbers; line 28 is "1").
std::string FormatDefaults(const DefaultsValues& v);

// Reads the defaults file at `path` ("defaults.ini" in the current folder
// unless the front end keeps it elsewhere), hands the values to their
// owners, fixes the OCR temp file name, selects the saved preset (the
// first flag that is 1 in the order Arch, Elec, Mech, Cnc, Map, Sketch,
// Outline, ScanLine, User; its title then has no spaces inside the
// brackets, "Vectorisation Settings  [arch.set]") and brings the menu ticks
// and the attach field in line. A preset file that cannot be read has
// shown its own message. kOk, or kFileError after "Defaults.ini file could
// not be opened" titled "Drawmill - Defaults File Error" (nothing changed).
[[nodiscard]] int ReadDefaults(const std::string& path = kDefaultsFileName);

// Writes the 42 lines to `DefaultsPath`, beside the target and renamed over
// it. kOk, or kFileError after "Defaults.ini file has not been opened"
// titled "Drawmill - Defaults File Error" (the old file is left as it was).
[[nodiscard]] int WriteDefaults();

// The start-up sequence around `ReadDefaults`: `SettingsLoaded` := 0; read;
// when the file cannot be read, "Default Architectural settings used."
// (titled "Drawmill - Defaults File Error"), the paths at their defaults
// (`DefaultsPath` := `path`, so the file is made there at exit) and
// `ArchitecturalDefaults`; otherwise, when neither ScanLine is active nor a
// preset file was read, "Could not load settings file.\nDefault
// Architectural settings used." (titled "Drawmill - Default Settings
// Error") and `ArchitecturalDefaults`. The caller loads the networks next.
void LoadStartUpDefaults(const std::string& path = kDefaultsFileName);

// Start-up state: the initial values, no settings folder, no hooks.
void ResetDefaults();

}  // namespace settings
