// settings.cpp: the settings record, the "&Type" presets, settings files
// and the settings dialog's rules (see settings.h).
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"

namespace settings {

// Keeps one set of vectorisation values in force, fills it from a preset's file or a file the user
// picks, and edits it through a dialog's working copy. Selecting a preset sets the flag, menu
// tick, path and title in `gPresets`; `ReadSettingsFile` then reads whatever `SettingsFilePath`
// names, so the path has to be set first. Dialog handlers change `Working`, which reaches
// `gVectorSettings` on OK or Save. File order, the control table and the field names all rest on
// the order `FieldsOf` returns, so they have to change together.
VectorSettings gVectorSettings;
PresetState gPresets;
std::string gDataFolder;

namespace {

constexpr const char* kSettingsFileError = "Settings File Error";
constexpr const char* kScanLineName = "ScanLine";

// A settings file is under 100 bytes; a large file chosen by mistake is
// looked at only this far (a token cut at the limit is dropped).
constexpr std::size_t kSettingsReadLimit = 64 * 1024;

// Column: the control, the field's position in file order.
struct ControlField {
  int controlId;
  int field;
  bool checkBox;
};
constexpr ControlField kControls[] = {
    {kRasterLineWidthBox, 0, false}, {kLineDeviationBox, 1, false},
    {kArcDeviationBox, 2, false},    {kHVSnapBox, 3, false},
    {kCornerSnapBox, 4, false},      {kPassThroSnapBox, 5, false},
    {kOrthogonalityCheck, 6, true},  {kOcrOnCheck, 7, true},
    {kPolyOnCheck, 8, true},
};
// This checks the number of rows only. A wrong `field` number still compiles and would tie a
// control to another setting.
static_assert(std::size(kControls) == kSettingsFields);

// The fields' names in file order, as the dialog labels them.
constexpr const char* kFieldNames[] = {
    "Raster Line Width",       "Line Deviation factor", "Arc Deviation factor",
    "Vector Hline/Vline Snap", "Vector Corner Snap",    "Vector Pass-Thro Snap",
    "Orthogonality",           "OCR On",                "Poly On"};
// Names pair with `FieldsOf` by position: index 4 is "Vector Corner Snap" and must stay the place
// of `CornerSnap`.
static_assert(std::size(kFieldNames) == kSettingsFields);

// Why a settings file's text cannot be settings ("" when it can): a NUL or
// a control byte other than blanks and line breaks marks a binary file.
std::string TextProblem(std::string_view text) {
  for (char ch : text) {
    // Where plain char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the `<
    // 0x20` test; the cast keeps accented text from being taken for binary.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
      return "is not a text file";
  }
  return {};
}

const ControlField* ControlOf(int controlId) {
  for (const auto& c : kControls)
    if (c.controlId == controlId) return &c;
  return nullptr;
}

// Reads at most `kSettingsReadLimit` bytes; false when the stream reports
// an error (a folder opens but cannot be read).
bool ReadSmallFile(std::FILE* f, std::string& out) {
  out.clear();
  char buf[4096];
  // The limit is 16 full blocks, and `<=` allows a 17th read at exactly 65536 bytes. That read
  // tells a file ending there, which is kept whole, from a longer one, which is cut below.
  while (out.size() <= kSettingsReadLimit) {
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    out.append(buf, n);
    // A short read means end of file or an error; `ferror` below tells them apart.
    if (n < sizeof buf) break;
  }
  if (std::ferror(f)) return false;
  if (out.size() > kSettingsReadLimit) {
    out.resize(kSettingsReadLimit);
    // The last token may run on past the limit: keep only whole tokens.
    std::size_t end = out.find_last_of(" \t\r\n\v\f");
    // With no blank within the limit the text becomes empty, and `ReadSettingsFile` then refuses
    // it for holding no number.
    out.resize(end == std::string::npos ? 0 : end);
  }
  return true;
}

// ScanLine has no row in the preset table, so its menu id needs its own branch; `Preset::None`
// ticks nothing.
void TickPreset(Preset p) {
  if (const PresetInfo* info = InfoOf(p)) platform::CheckMenuItem(info->menuId, true);
  else if (p == Preset::ScanLine) platform::CheckMenuItem(kScanLineMenuId, true);
}

// Steps 1 and 2 of selecting a file-backed preset.
void MakeActive(Preset p) {
  // The row and the flag pointer are used unchecked, so `p` must be a file-backed preset. Clearing
  // comes before setting, which keeps at most one flag at 1.
  const PresetInfo* info = InfoOf(p);
  ClearPresetFlags();
  *FlagOf(p) = 1;
  TickPreset(p);
  gPresets.SettingsFilePath = PresetPathOf(p);
  gPresets.SettingsTitle = PresetTitle(p);
  gPresets.SettingsName = info->fileName;
}

platform::FileDialog SettingsFileDialog(const char* title) {
  platform::FileDialog fd;
  fd.title = title;
  fd.filters = {{"*.set", "*.set"}, {"*.*", "*.*"}};
  fd.defaultExtension = "set";
  return fd;
}

}  // namespace

// The clamping works on a copy, so the record in force keeps what was typed or loaded: 2000000
// goes to the engine as 1048576 but still shows as 2000000 in the dialog.
VectorSettings EngineValues(const VectorSettings& s) {
  VectorSettings out = s;
  for (int32_t* field : FieldsOf(out))
    *field = std::clamp(*field, -kMaxSettingValue, kMaxSettingValue);
  return out;
}

std::string SettingsRangeProblem(const VectorSettings& s) {
  // `FieldsOf` needs a record it may modify, hence the copy of a const argument.
  VectorSettings copy = s;
  const auto fields = FieldsOf(copy);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (*fields[i] < -kMaxSettingValue || *fields[i] > kMaxSettingValue)
      return common::FormatC("%s %d is outside %d .. %d", kFieldNames[i], *fields[i],
                             -kMaxSettingValue, kMaxSettingValue);
  return {};
}

// The pointers lead into `s` itself, so writing through them changes the record, and they are
// valid only as long as it lives.
std::array<int32_t*, kSettingsFields> FieldsOf(VectorSettings& s) {
  return {&s.RasterLineWidth, &s.LineDeviation, &s.ArcDeviation, &s.HVSnap, &s.CornerSnap,
          &s.PassThroSnap,    &s.Orthogonality, &s.OcrOn,        &s.PolyOn};
}

// Callers that dereference the result must rule out `Preset::None` first.
int32_t* FlagOf(Preset p) {
  auto& g = gPresets;
  switch (p) {
    case Preset::Arch: return &g.ArchType;
    case Preset::Elec: return &g.ElecType;
    case Preset::Mech: return &g.MechType;
    case Preset::Cnc: return &g.CncType;
    case Preset::Map: return &g.MapType;
    case Preset::Sketch: return &g.SketchType;
    case Preset::Outline: return &g.OutlineType;
    case Preset::User: return &g.UserType;
    case Preset::ScanLine: return &g.ScanLineType;
    case Preset::None: break;
  }
  return nullptr;
}

Preset ActivePreset() {
  for (const auto& info : kPresetTable)
    if (*FlagOf(info.preset) == 1) return info.preset;
  if (gPresets.ScanLineType == 1) return Preset::ScanLine;
  return Preset::None;
}

const PresetInfo* InfoOf(Preset p) {
  for (const auto& info : kPresetTable)
    if (info.preset == p) return &info;
  return nullptr;
}

std::string PresetTitle(Preset p) {
  const PresetInfo* info = InfoOf(p);
  // Any preset without a table row gets the ScanLine name here, `Preset::None` included.
  const char* name = info ? info->fileName : kScanLineName;
  return common::FormatC("Vectorisation Settings  [ %s ]", name);
}

std::string DefaultPresetPath(Preset p) {
  const PresetInfo* info = InfoOf(p);
  if (info == nullptr) return {};
  if (gDataFolder.empty()) return info->fileName;
  return gDataFolder + "/" + info->fileName;
}

std::string PresetPathOf(Preset p) {
  for (int i = 0; i < kFilePresets; ++i)
    if (kPresetTable[i].preset == p) {
      // The table row number is also the index into `PresetPaths`; moving a row without moving its
      // path would hand one preset another's file.
      const std::string& path = gPresets.PresetPaths[std::size_t(i)];
      return path.empty() ? DefaultPresetPath(p) : path;
    }
  return {};
}

std::string ShortenName(const std::string& name, std::size_t limit) {
  // Testing for a limit of 0 here keeps `limit - 1` below from wrapping round; the result is then
  // empty.
  if (name.size() <= limit || limit == 0) return name.substr(0, limit);
  // One place goes to the "~". With a limit of 19 and a name of 25 bytes, `from` is 25 - 18 = 7,
  // giving "~" and the last 18 bytes, or fewer when a split UTF-8 character is skipped.
  std::size_t from = name.size() - (limit - 1);
  // Start on a character, not inside a UTF-8 sequence.
  while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
  return "~" + name.substr(from);
}

int ReadSettingsFile() {
  const std::string& path = gPresets.SettingsFilePath;
  // Each refusal leaves through this lambda, which shows the message and clears `SettingsLoaded`.
  // `gVectorSettings` is assigned only after the last check, so a refused file changes no value in
  // force.
  auto refuse = [&path](const std::string& text) {
    platform::MessageBox(common::Lower(path) + " \n" + text, kSettingsFileError,
                         platform::Icon::Warning);
    gPresets.SettingsLoaded = 0;
    return kFileError;
  };
  // A pipe or device is refused before it is opened: opening a pipe would
  // wait for a writer, and a device such as /dev/zero never ends.
  std::string problem = common::InputFileProblem(path, common::kMaxTextInput);
  // Only these two problems stop the read here (`rfind` at position 0 is a prefix test). Other
  // problem texts fall through to the open and the checks after it.
  if (problem == "is empty" || problem.rfind("is a pipe", 0) == 0)
    return refuse("Settings file " + problem);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string text;
  bool ok = f != nullptr && ReadSmallFile(f, text);
  if (f != nullptr) std::fclose(f);
  if (!ok)
    return refuse("Settings file not found in current directory\n"
                  "Use the Vectorisation Settings Load option");
  if (problem = TextProblem(text); !problem.empty()) return refuse("Settings file " + problem);
  // Starting from the values in force lets fields the file does not set keep them. "14 x 75" sets
  // fields 0 and 2, leaves `LineDeviation` alone and counts two numbers.
  VectorSettings values = gVectorSettings;
  std::string_view rest = text;
  int numbers = 0;
  for (int32_t* field : FieldsOf(values)) {
    std::string_view token = common::NextToken(rest);
    if (token.empty()) break;
    if (auto value = common::ParseInt(token)) {
      *field = *value;
      // Parsed numbers are counted, not tokens, so a text of plain words ends with 0 and is
      // refused.
      ++numbers;
    }
  }
  if (numbers == 0) return refuse("Settings file holds no settings");
  // All nine fields are checked, including those the file left as they were.
  if (problem = SettingsRangeProblem(values); !problem.empty())
    return refuse("Settings value " + problem);
  gVectorSettings = values;
  gPresets.SettingsLoaded = 1;
  return kOk;
}

// Success rests on both `Open` and `Commit`; the values have not replaced the target until
// `Commit` succeeds.
int WriteSettingsFile() {
  const std::string& path = gPresets.SettingsFilePath;
  common::SaveFile out;
  bool ok = out.Open(path, true);
  if (ok) {
    for (int32_t* field : FieldsOf(gVectorSettings)) out.Put(common::FormatC("%d\n", *field));
    ok = out.Commit();
  }
  if (!ok) {
    platform::MessageBox(common::Lower(path) + " \nSettings File has not been opened",
                         kSettingsFileError, platform::Icon::Warning);
    gPresets.SettingsLoaded = 0;
    return kFileError;
  }
  gPresets.SettingsLoaded = 1;
  return kOk;
}

void ClearPresetFlags() {
  for (const auto& info : kPresetTable) {
    *FlagOf(info.preset) = 0;
    platform::CheckMenuItem(info.menuId, false);
  }
  gPresets.ScanLineType = 0;
  platform::CheckMenuItem(kScanLineMenuId, false);
}

int SelectPreset(Preset p) {
  if (InfoOf(p) == nullptr) return kFileError;  // not a file-backed preset
  // This has to come before the read, because it sets the `SettingsFilePath` that
  // `ReadSettingsFile` opens.
  MakeActive(p);
  return ReadSettingsFile();
}

void ArchitecturalDefaults() {
  // `SettingsFilePath` now names the Architectural file, although the values come from the
  // constant.
  MakeActive(Preset::Arch);
  gVectorSettings = kArchitecturalValues;
}

int SelectScanLine() {
  ClearPresetFlags();
  gPresets.ScanLineType = 1;
  TickPreset(Preset::ScanLine);
  auto& v = gVectorSettings;
  const int32_t passThro = v.PassThroSnap;
  // The whole record is replaced in declaration order, so the kept value must stand sixth.
  v = VectorSettings{1, 0, 0, 0, 0, passThro, 0, 0, 0};
  gPresets.SettingsTitle = PresetTitle(Preset::ScanLine);
  gPresets.SettingsName = kScanLineName;
  return kOk;
}

// --- the settings dialog ---

int32_t* FieldOfControl(SettingsDialogState& d, int controlId) {
  const ControlField* c = ControlOf(controlId);
  // The pointer leads into `d.Working`, so it must not outlive `d`.
  return c ? FieldsOf(d.Working)[std::size_t(c->field)] : nullptr;
}

std::string FieldText(const SettingsDialogState& d, int controlId) {
  SettingsDialogState copy = d;
  int32_t* field = FieldOfControl(copy, controlId);
  // A stored -1 shows as 4294967295, which `SettingsFieldChanged` turns back into -1.
  return field ? common::FormatC("%u", static_cast<uint32_t>(*field)) : std::string();
}

bool FieldTicked(const SettingsDialogState& d, int controlId) {
  SettingsDialogState copy = d;
  int32_t* field = FieldOfControl(copy, controlId);
  // A value such as 2 from a file shows unticked and stays 2 until the box is clicked.
  return field != nullptr && *field == 1;
}

SettingsDialogState OpenSettingsDialog() {
  SettingsDialogState d;
  d.Caption = gPresets.SettingsTitle;
  d.Working = gVectorSettings;
  gPresets.DialogCancelled = 0;
  return d;
}

void SettingsFieldChanged(SettingsDialogState& d, int controlId, const std::string& text) {
  const ControlField* c = ControlOf(controlId);
  // Check boxes are ignored here and number boxes in `SettingsCheckChanged`, so a misrouted event
  // changes nothing.
  if (c == nullptr || c->checkBox) return;
  std::string_view rest = text;
  std::string_view token = common::NextToken(rest);
  uint32_t value = 0;
  // The second `NextToken` call must find nothing: "12 5" reads as 0, and so does "-1" because of
  // its sign.
  bool digitsOnly = !token.empty() && common::NextToken(rest).empty();
  for (char ch : token) digitsOnly = digitsOnly && ch >= '0' && ch <= '9';
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum. 4294967296 passes the
  // length test but fails the range test and reads as 0.
  if (digitsOnly && token.size() <= 10) {
    uint64_t wide = 0;
    for (char ch : token) wide = wide * 10 + uint64_t(ch - '0');
    if (wide <= UINT32_MAX) value = uint32_t(wide);
  }
  *FieldsOf(d.Working)[std::size_t(c->field)] = static_cast<int32_t>(value);
}

void SettingsCheckChanged(SettingsDialogState& d, int controlId, bool ticked) {
  const ControlField* c = ControlOf(controlId);
  if (c == nullptr || !c->checkBox) return;
  *FieldsOf(d.Working)[std::size_t(c->field)] = ticked ? 1 : 0;
}

void SettingsOk(SettingsDialogState& d) { gVectorSettings = d.Working; }

void SettingsCancel(SettingsDialogState&) { gPresets.DialogCancelled = 1; }

void SettingsHelp(const SettingsDialogState&) {
  if (const PresetInfo* info = InfoOf(ActivePreset())) platform::ShowHelp(info->helpTopic);
}

void SettingsLoad(SettingsDialogState& d) {
  platform::FileDialog fd = SettingsFileDialog("Load Vectorisation Settings");
  if (!platform::OpenFileDialog(fd)) return;
  // The chosen path stays set even when the read fails; the working copy, title and name do not
  // change then.
  gPresets.SettingsFilePath = fd.path;
  if (ReadSettingsFile() != kOk) return;
  const std::string name = common::Lower(common::FileNameOf(fd.path));
  // Outside batch setup the title and caption go on naming the preset, and only `SettingsName`
  // follows the loaded file.
  if (gPresets.BatchSetupMode == 1) {
    gPresets.SettingsTitle = common::FormatC("Vectorisation Settings  [ %s ]",
                                             ShortenName(name, kMaxTitleName).c_str());
    d.Caption = gPresets.SettingsTitle;
  }
  gPresets.SettingsName = ShortenName(name, kMaxSettingsName);
  // Without this copy, OK would put the values from before the load back in force.
  d.Working = gVectorSettings;
}

void SettingsSave(SettingsDialogState& d) {
  platform::FileDialog fd = SettingsFileDialog("Save Vectorisation Settings");
  if (!platform::SaveFileDialog(fd)) return;
  gPresets.SettingsFilePath = fd.path;
  // `WriteSettingsFile` writes the global record, so the working copy has to go there first. It
  // stays in force even if the write fails or the dialog is then cancelled.
  gVectorSettings = d.Working;
  (void)WriteSettingsFile();  // a failure has shown its message; the dialog stays open
}

bool RunSettingsDialog() {
  SettingsDialogState d = OpenSettingsDialog();
  bool ok = platform::SettingsDialog(d);
  if (ok) SettingsOk(d);
  else SettingsCancel(d);
  return ok;
}

void TypeMenuCommand(Preset p) {
  // `flag` is null for `Preset::None`; the table check on the next line returns before it is used.
  int32_t* flag = FlagOf(p);
  if (InfoOf(p) == nullptr) return;
  if (*flag != 1) (void)SelectPreset(p);  // a failure has shown its message
  RunSettingsDialog();
  platform::RepaintWindow();
  // Clearing also zeroes this preset's flag, so the flag is set afterwards. The dialog's result is
  // not consulted: the preset stays active after Cancel too.
  ClearPresetFlags();
  *flag = 1;
  TickPreset(p);
}

void ResetSettings() {
  gVectorSettings = kArchitecturalValues;
  // A fresh state also empties the remembered paths and ends batch setup mode; menu ticks are not
  // touched here.
  gPresets = PresetState{};
}

}  // namespace settings
