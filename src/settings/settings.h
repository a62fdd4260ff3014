// settings.h: the vectorisation settings record, the drawing-type presets
// and the settings files ("*.set").
//
// Owns `gVectorSettings` and `gPresets`. At most one preset flag is 1. The
// nine settings are signed 32-bit integers with no range limit; the flags
// among them are meant to be 0 or 1. A settings file is nine decimal lines
// in record order, read as whitespace-separated integers: a missing or
// unreadable value leaves its field as it was.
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

// Longest texts the name and title hold (longer ones are shortened).
inline constexpr std::size_t kMaxSettingsName = 31, kMaxSettingsTitle = 47,
                             kMaxSettingsPath = 260;

struct PresetState {
  // ORDER PRESET: the nine flags.
  int32_t ArchType = 0, ElecType = 0, MechType = 0, CncType = 0, MapType = 0,
          SketchType = 0, OutlineType = 0, UserType = 0, ScanLineType = 0;
  std::array<std::string, kFilePresets> PresetPaths;  // one per file-backed preset
  std::string SettingsFilePath;                       // next read or write
  std::string SettingsName;                           // at most 31 characters
  std::string SettingsTitle;                          // at most 47 characters
  int32_t SettingsLoaded = 0;
  int32_t BatchSetupMode = 0;
  int32_t DialogCancelled = 0;
};

extern VectorSettings gVectorSettings;
extern PresetState gPresets;

// The flag of a preset (nullptr for Preset::None) and the active preset.
int32_t* FlagOf(Preset p);
Preset ActivePreset();

// Reads `SettingsFilePath` into `gVectorSettings`. kOk, or kFileError after
// "%s \nSettings file not found in current directory\nUse the
// Vectorisation Settings Load option" titled "Settings File Error".
[[nodiscard]] int ReadSettingsFile();
// Writes `gVectorSettings` to `SettingsFilePath` (atomically). kOk, or
// kFileError after "%s \nSettings File has not been opened".
[[nodiscard]] int WriteSettingsFile();
// Makes a file-backed preset active and reads its file (its result).
int SelectPreset(Preset p);
// Architectural active with the built-in values; no file read.
void ArchitecturalDefaults();
// "Scan&Line" (command 131): ScanLine active with its built-in values.
int SelectScanLine();
// Clears all nine flags and their menu ticks.
void ClearPresetFlags();

// The settings dialog's working state. The dialog binds its controls to
// `Working`; the functions below are its buttons.
struct SettingsDialogState {
  VectorSettings Working;
  std::string Caption;
};
// Opening: caption and working copy; `DialogCancelled` := 0.
SettingsDialogState OpenSettingsDialog();
// A number box changed: its text read as an unsigned number (not a number
// reads as 0).
void SettingsFieldChanged(SettingsDialogState& d, int controlId, const std::string& text);
// A check box clicked.
void SettingsCheckChanged(SettingsDialogState& d, int controlId, bool ticked);
void SettingsOk(SettingsDialogState& d);
void SettingsCancel(SettingsDialogState& d);
void SettingsHelp(const SettingsDialogState& d);
// "Load" and "Save": ask for a file through the platform's file dialog.
void SettingsLoad(SettingsDialogState& d);
void SettingsSave(SettingsDialogState& d);

// "&Type" menu command for a file-backed preset: select unless active,
// open the dialog, select again.
void TypeMenuCommand(Preset p);

// The folder holding the shipped presets and data; set by the front end.
extern std::string gDataFolder;

// Start-up state: built-in Architectural values, no preset flag, preset
// paths = bare default names.
void ResetSettings();

}  // namespace settings
