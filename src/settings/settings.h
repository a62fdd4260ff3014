// settings.h: the vectorisation settings record, the drawing-type presets
// and the settings files ("*.set").
//
// Owns `gVectorSettings` and `gPresets`. At most one preset flag is 1. The
// nine settings are signed 32-bit integers with no range limit; the flags
// among them are meant to be 0 or 1. A settings file is nine decimal lines
// in record order, read as whitespace-separated integers: a missing or
// unreadable value leaves its field as it was.
//
// The shipped preset files lie in `gDataFolder` (share/drawmill); a preset
// whose `PresetPaths` entry is empty is read from there, so the program
// finds its presets whatever folder it is started in. The defaults file
// fills the entries with the paths remembered from the last run.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace settings {

inline constexpr int kOk = 0;
inline constexpr int kFileError = -1;

struct VectorSettings {
  int32_t RasterLineWidth = 14;  // pixels
  int32_t LineDeviation = 0;     // line fitting tolerance factor
  int32_t ArcDeviation = 75;     // arc identification tolerance factor
  int32_t HVSnap = 2;            // pixels
  int32_t CornerSnap = 5;        // pixels
  int32_t PassThroSnap = 5;      // pixels
  int32_t Orthogonality = 1;     // 0/1
  int32_t OcrOn = 0;             // 0/1
  int32_t PolyOn = 0;            // 0/1
};
inline constexpr int kSettingsFields = 9;
// The fields in file order.
std::array<int32_t*, kSettingsFields> FieldsOf(VectorSettings& s);

// Every setting is a distance, a factor or a flag inside an image of at
// most 65536 x 65536 pixels, whose diagonal is under 92682 pixels: a value
// beyond +-kMaxSettingValue means nothing that kMaxSettingValue does not,
// and stays far from int32 overflow in the engine's sums (2 * value +
// coordinate). Settings and batch files holding a value beyond it are
// refused where they are read; the engine takes `EngineValues`, so no value
// that gets through (typed into the dialog) can overflow a stage.
inline constexpr int32_t kMaxSettingValue = 1 << 20;
// `s` with every field clamped to -kMaxSettingValue .. kMaxSettingValue.
VectorSettings EngineValues(const VectorSettings& s);
// "" when every field lies within the range; else the reason naming the
// first field beyond it and its value ("Vector Corner Snap 2147483647 is
// outside -1048576 .. 1048576").
std::string SettingsRangeProblem(const VectorSettings& s);

// The built-in Architectural values: 14, 0, 75, 2, 5, 5, 1, 0, 0.
inline constexpr VectorSettings kArchitecturalValues{};

// The file-backed presets, in the order of `PresetPaths` and the defaults
// file. ORDER PRESET
enum class Preset { Arch, Elec, Mech, Cnc, Map, Sketch, Outline, User, ScanLine, None };
inline constexpr int kFilePresets = 8;

struct PresetInfo {
  Preset preset;
  int menuId;
  const char* menuText;
  const char* fileName;  // default file name
  int helpTopic;
};
// Columns: preset, menu id, menu text, default file name, help topic.
inline constexpr PresetInfo kPresetTable[kFilePresets] = {
    {Preset::Arch, 126, "&Architectural...", "arch.set", 88},
    {Preset::Elec, 134, "&Electrical...", "elec.set", 89},
    {Preset::Mech, 127, "&Mechanical...", "mech.set", 90},
    {Preset::Cnc, 252, "&CNC Profiles...", "cnc.set", 91},
    {Preset::Map, 128, "Ma&p...", "map.set", 92},
    {Preset::Sketch, 129, "&Sketch...", "sketch.set", 93},
    {Preset::Outline, 179, "&Outline...", "outline.set", 94},
    {Preset::User, 135, "&User...", "user.set", 95},
};
inline constexpr int kScanLineMenuId = 131;

// Longest texts the name and title hold. A longer file name keeps its
// end (where the preset keys "ARCH." ... and the extension are) behind a
// leading "~": see `ShortenName`. The title "Vectorisation Settings  [ %s ]"
// leaves room for 19 characters of name.
inline constexpr std::size_t kMaxSettingsName = 31, kMaxSettingsTitle = 47,
                             kMaxSettingsPath = 260, kMaxTitleName = 19;

struct PresetState {
  // ORDER PRESET: the nine flags.
  int32_t ArchType = 0, ElecType = 0, MechType = 0, CncType = 0, MapType = 0,
          SketchType = 0, OutlineType = 0, UserType = 0, ScanLineType = 0;
  // One per file-backed preset, in table order. An empty entry stands for
  // the preset's default place (`DefaultPresetPath`); read them through
  // `PresetPathOf`.
  std::array<std::string, kFilePresets> PresetPaths;
  std::string SettingsFilePath;  // next read or write
  std::string SettingsName;      // at most kMaxSettingsName characters
  std::string SettingsTitle;     // at most kMaxSettingsTitle characters
  int32_t SettingsLoaded = 0;    // 1 after the last read or write succeeded
  int32_t BatchSetupMode = 0;    // 1 while the batch setup's "Add Task" has the dialog open
  int32_t DialogCancelled = 0;   // 1 when the dialog was left with Cancel
};

extern VectorSettings gVectorSettings;
extern PresetState gPresets;

// The flag of a preset (nullptr for Preset::None) and the active preset:
// the first flag that is 1 in table order, then ScanLine; None when no
// flag is set.
int32_t* FlagOf(Preset p);
Preset ActivePreset();
// The table row of a file-backed preset (nullptr for ScanLine and None).
const PresetInfo* InfoOf(Preset p);
// "Vectorisation Settings  [ arch.set ]" ... "Vectorisation Settings  [ ScanLine ]".
std::string PresetTitle(Preset p);

// Where a file-backed preset's settings file lies: its `PresetPaths` entry,
// or, when that is empty, `DefaultPresetPath`.
std::string PresetPathOf(Preset p);
// The shipped file in `gDataFolder` ("<folder>/arch.set"), or the bare
// default file name (read from the current folder) when no data folder is
// set.
std::string DefaultPresetPath(Preset p);

// `name` itself when it has at most `limit` characters, else "~" followed
// by its last characters (never starting inside a UTF-8 sequence), so
// that the extension and a preset key before it survive.
std::string ShortenName(const std::string& name, std::size_t limit);

// Reads `SettingsFilePath` into `gVectorSettings`: the whitespace-separated
// tokens in order, the i-th going to the i-th field; a token that is not a
// 32-bit integer leaves its field (the next token still goes to the next
// field), missing tokens leave the rest, tokens after the ninth are
// ignored. kOk with `SettingsLoaded` 1, or kFileError with `SettingsLoaded`
// 0 and the record untouched after it showed "%s \nSettings file not found
// in current directory\nUse the Vectorisation Settings Load option"
// (path lower-cased) titled "Settings File Error" (also when the path opens
// but cannot be read, such as a folder). The same title, the path first and
// the reason after, refuses a pipe or device, an empty file, a file that is
// not text (a NUL or other control byte), one holding no number at all,
// and one holding a value beyond kMaxSettingValue (`SettingsRangeProblem`).
[[nodiscard]] int ReadSettingsFile();
// Writes `gVectorSettings` to `SettingsFilePath` as nine lines "%d\n",
// beside the target and renamed over it. kOk with `SettingsLoaded` 1, or
// kFileError with `SettingsLoaded` 0 after "%s \nSettings File has not been
// opened" titled "Settings File Error" (also when a write fails: the old
// file is then left as it was).
[[nodiscard]] int WriteSettingsFile();
// Makes a file-backed preset active (flag, tick, path, title, name) and
// reads its file; returns the read's result. On failure the previous values
// stay in force and the preset stays active.
int SelectPreset(Preset p);
// Architectural active with the built-in values; no file read and
// `SettingsLoaded` untouched.
void ArchitecturalDefaults();
// "Scan&Line" (command 131): ScanLine active with its built-in values
// (RasterLineWidth 1, the rest 0 except `PassThroSnap`, which is kept).
// No file is read and `SettingsFilePath` stays. Returns kOk.
int SelectScanLine();
// Clears all nine flags and their menu ticks.
void ClearPresetFlags();

// The settings dialog ("SETTINGS"). The platform binds its controls to
// `Working` (number boxes show `FieldText`), calls the handlers below for
// changes and buttons, refreshes every control from `Working` and the
// caption from `Caption` after each handler, and returns true for OK and
// false for Cancel. `RunSettingsDialog` applies OK or Cancel by that result,
// so a binding need not call `SettingsOk`/`SettingsCancel` itself (doing so
// as well is harmless: both are idempotent).
inline constexpr int kRasterLineWidthBox = 1000, kLineDeviationBox = 1001,
                     kArcDeviationBox = 1007, kHVSnapBox = 1002, kCornerSnapBox = 1003,
                     kPassThroSnapBox = 1004, kOrthogonalityCheck = 1008, kPolyOnCheck = 1069,
                     kOcrOnCheck = 1009, kLoadButton = 1005, kSaveButton = 1006,
                     kOkButton = 1, kCancelButton = 2, kHelpButton = 3;
struct SettingsDialogState {
  VectorSettings Working;  // the values the controls show
  std::string Caption;     // the dialog's caption
};
// The field a number box or check box edits (nullptr for other ids).
int32_t* FieldOfControl(SettingsDialogState& d, int controlId);
// A number box's text: the field as an unsigned decimal, so that a negative
// value from a file shows as its 32-bit pattern and reads back unchanged.
std::string FieldText(const SettingsDialogState& d, int controlId);
// A check box is ticked exactly when its value is 1.
bool FieldTicked(const SettingsDialogState& d, int controlId);

// Opening: caption := `SettingsTitle`, working copy := `gVectorSettings`,
// `DialogCancelled` := 0.
SettingsDialogState OpenSettingsDialog();
// A number box changed: its text read as an unsigned 32-bit number (leading
// and trailing blanks allowed) and stored bit for bit; anything else,
// including an empty box, reads as 0.
void SettingsFieldChanged(SettingsDialogState& d, int controlId, const std::string& text);
// A check box clicked: 1 when now ticked, else 0.
void SettingsCheckChanged(SettingsDialogState& d, int controlId, bool ticked);
// "OK": the working copy goes into `gVectorSettings`.
void SettingsOk(SettingsDialogState& d);
// "Cancel": `DialogCancelled` := 1; values put in force by Load or Save stay.
void SettingsCancel(SettingsDialogState& d);
// "Help": topic 88 .. 95 of the active file-backed preset; nothing for
// ScanLine or no preset.
void SettingsHelp(const SettingsDialogState& d);
// "Load" and "Save": ask for a file through the platform's file dialog
// ("Load Vectorisation Settings" / "Save Vectorisation Settings", filters
// "*.set" and "*.*", default extension "set"). Load reads the file into
// `gVectorSettings` and the working copy; Save puts the working copy in
// force and writes it. A cancelled file dialog changes nothing.
void SettingsLoad(SettingsDialogState& d);
void SettingsSave(SettingsDialogState& d);
// Opens the dialog modally and applies OK or Cancel. True for OK.
bool RunSettingsDialog();

// "&Type" menu command for a file-backed preset (126, 134, 127, 252, 128,
// 129, 179, 135): selects it unless it is already active (a failed read
// has shown its message and the command goes on), opens the dialog,
// repaints, and makes the preset active and ticked again. Choosing the
// active preset therefore shows the values in force without re-reading.
void TypeMenuCommand(Preset p);

// The folder holding the shipped presets and data; set by the front end.
extern std::string gDataFolder;

// Start-up state: built-in Architectural values, no preset flag, every
// preset path at its default place (empty entries), `SettingsLoaded` 0.
// `gDataFolder` is left as it is.
void ResetSettings();

}  // namespace settings
