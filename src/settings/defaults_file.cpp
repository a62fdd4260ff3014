// defaults_file.cpp: reading and writing "defaults.ini" (see defaults_file.h).
#include "settings/defaults_file.h"

#include <cerrno>
#include <cstring>

#include <cstdio>

#include "common/files.h"
#include "common/text.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/line_reader.h"
#include "vectorise/run.h"

namespace settings {

DefaultsState gDefaults;
DefaultsHooks gDefaultsHooks;

namespace {

constexpr const char* kDefaultsError = "Drawmill - Defaults File Error";

// Menu items ticked from the values read.
constexpr int kPointerItem = 249, kGuideLineItem = 250, kLineColoursItem = 178,
              kGrabPointsItem = 198, kPolylineGrabItem = 237, kTextExtentsItem = 246,
              kAttachItem = 199;
constexpr int kGrabSizeItems[5] = {241, 242, 243, 244, 245};  // "x 1" .. "x 5"
constexpr int kPenSizeItems[5] = {165, 166, 167, 168, 169};   // "x 1" .. "x 5"
// Columns: grab snap value, its item.
constexpr int kGrabSnapValues[5] = {0, 1, 2, 4, 8};
constexpr int kGrabSnapItems[5] = {202, 203, 204, 205, 206};
constexpr int kIntervals[4] = {0, 10, 20, 30};  // minutes
constexpr int kRasterSaveItems[4] = {294, 295, 296, 297};
constexpr int kVectorSaveItems[4] = {290, 291, 292, 293};

// The preset selected at start-up: the first flag that is 1 in this order
// (ScanLine comes before User here, unlike the help order). Columns: the
// index into `PresetFlags`, the preset, the title it is shown with.
struct SavedPreset {
  int flag;
  Preset preset;
  const char* title;
};
constexpr SavedPreset kSavedPresets[] = {
    {0, Preset::Arch, "Vectorisation Settings  [arch.set]"},
    {1, Preset::Elec, "Vectorisation Settings  [elec.set]"},
    {2, Preset::Mech, "Vectorisation Settings  [mech.set]"},
    {3, Preset::Cnc, "Vectorisation Settings  [cnc.set]"},
    {4, Preset::Map, "Vectorisation Settings  [map.set]"},
    {5, Preset::Sketch, "Vectorisation Settings  [sketch.set]"},
    {6, Preset::Outline, "Vectorisation Settings  [outline.set]"},
    {8, Preset::ScanLine, "Vectorisation Settings  [ScanLine]"},
    {7, Preset::User, "Vectorisation Settings  [user.set]"},
};
static_assert(std::size(kSavedPresets) == kFilePresets + 1);

// The folder part of a path, up to and including its last '/'.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Ticks the item of `value` among `items` (`fallback` when it is none of
// `values`; -1: tick none) and unticks the others.
void TickOneOf(const int* values, const int* items, int n, int32_t value, int fallback) {
  int chosen = fallback;
  for (int i = 0; i < n; ++i)
    if (values[i] == value) chosen = i;
  for (int i = 0; i < n; ++i) platform::CheckMenuItem(items[i], i == chosen);
}

void TickMenus(const DefaultsValues& v) {
  platform::CheckMenuItem(kPointerItem, v.GuideLineCursor != 1);
  platform::CheckMenuItem(kGuideLineItem, v.GuideLineCursor == 1);
  platform::CheckMenuItem(kLineColoursItem, v.LineColours == 1);
  platform::CheckMenuItem(kGrabPointsItem, v.GrabPointsShown == 1);
  platform::CheckMenuItem(kPolylineGrabItem, v.PolylineGrabPoints == 1);
  platform::CheckMenuItem(kTextExtentsItem, v.TextExtents == 1);
  constexpr int kOneToFive[5] = {1, 2, 3, 4, 5};
  TickOneOf(kOneToFive, kGrabSizeItems, 5, v.GrabPointSize, 1);  // else "x 2"
  TickOneOf(kOneToFive, kPenSizeItems, 5, v.PenSize, 0);         // else "x 1"
  TickOneOf(kGrabSnapValues, kGrabSnapItems, 5, v.GrabSnap, 0);  // else "x 0"
  platform::CheckMenuItem(kAttachItem, v.AttachGrabPoints == 1);
  TickOneOf(kIntervals, kRasterSaveItems, 4, v.RasterSaveInterval, -1);
  TickOneOf(kIntervals, kVectorSaveItems, 4, v.VectorSaveInterval, -1);
  platform::AttachField(v.AttachGrabPoints == 1 ? "ATON" : "ATOFF");
}

// Hands the values that have an owner to it.
void HandOut(const DefaultsValues& v) {
  gPresets.PresetPaths = v.PresetPaths;
  auto& ocr = ocr::gOcrSettings;
  ocr.NetPaths = v.NetPaths;
  ocr.CharSizeMax = v.CharSizeMax;  // the two applied limits keep theirs
  ocr.RecognitionMin = v.RecognitionMin;
  ocr.StandardCharSet = v.StandardCharSet;
  ocr.UserCharSet = v.UserCharSet;
  ocr.ContextRules = v.ContextRules;
  ocr.OcrRotation = v.OcrRotation;
  ocr.TextDisplayMode = v.TextDisplayMode;
  vectorise::gRunState.ResultsMessageOff = v.ResultsMessageOff;
  // The limit is the extent + 1; an extent this host cannot hold (or whose
  // + 1 would overflow) keeps the limit the image store starts with.
  if (v.ExtentOther >= 1 && v.ExtentOther <= raster::kMaxImageExtent)
    raster::gDrawingExtentLimit = v.ExtentOther + 1;
}

// Takes the values that have an owner back from it.
void Gather(DefaultsValues& v) {
  for (int i = 0; i < kFilePresets; ++i) {
    v.PresetPaths[std::size_t(i)] = PresetPathOf(kPresetTable[i].preset);
    v.PresetFlags[std::size_t(i)] = *FlagOf(kPresetTable[i].preset);
  }
  v.PresetFlags[kFilePresets] = gPresets.ScanLineType;
  const auto& ocr = ocr::gOcrSettings;
  v.NetPaths = ocr.NetPaths;
  v.CharSizeMax = ocr.CharSizeMax;
  v.RecognitionMin = ocr.RecognitionMin;
  v.StandardCharSet = ocr.StandardCharSet;
  v.UserCharSet = ocr.UserCharSet;
  v.ContextRules = ocr.ContextRules;
  v.OcrRotation = ocr.OcrRotation;
  v.TextDisplayMode = ocr.TextDisplayMode;
  v.ResultsMessageOff = vectorise::gRunState.ResultsMessageOff;
}

}  // namespace

void ParseDefaults(std::string_view text, DefaultsValues& v) {
  LineReader r(text);
  // A path line that is empty or too long is refused: the value stays.
  auto path = [&r](std::string& value) {
    std::string line;
    if (r.Line(line) && !line.empty() && line.size() <= kMaxDefaultsPath) value = line;
  };
  path(v.DefaultsPath);
  for (auto& p : v.PresetPaths) path(p);
  for (auto& f : v.PresetFlags) r.Number(f);
  for (auto& p : v.NetPaths) path(p);
  for (int32_t* n : {&v.CharSizeMax, &v.RecognitionMin, &v.StandardCharSet, &v.UserCharSet,
                     &v.ContextRules, &v.OcrRotation, &v.TextDisplayMode, &v.ResultsMessageOff,
                     &v.GuideLineCursor, &v.LineColours, &v.GrabPointsShown,
                     &v.PolylineGrabPoints, &v.GrabPointSize, &v.TextExtents, &v.PenSize,
                     &v.GrabSnap, &v.AttachGrabPoints, &v.RasterSaveInterval,
                     &v.VectorSaveInterval, &v.ExtentWin9x, &v.ExtentOther})
    r.Number(*n);
}

std::string FormatDefaults(const DefaultsValues& v) {
  std::string out;
  auto path = [&out](const std::string& p) { out += p + "\n"; };
  auto number = [&out](int32_t n) { out += common::FormatC("%d\n", n); };
  path(v.DefaultsPath);
  for (const auto& p : v.PresetPaths) path(p);
  for (int32_t f : v.PresetFlags) number(f);
  for (const auto& p : v.NetPaths) path(p);
  for (int32_t n : {v.CharSizeMax, v.RecognitionMin, v.StandardCharSet, v.UserCharSet,
                    v.ContextRules, v.OcrRotation})
    number(n);
  number(1);  // strings are always shown at the next start
  for (int32_t n : {v.ResultsMessageOff, v.GuideLineCursor, v.LineColours, v.GrabPointsShown,
                    v.PolylineGrabPoints, v.GrabPointSize, v.TextExtents, v.PenSize, v.GrabSnap,
                    v.AttachGrabPoints, v.RasterSaveInterval, v.VectorSaveInterval,
                    v.ExtentWin9x, v.ExtentOther})
    number(n);
  return out;
}

int ReadDefaults(const std::string& path) {
  std::string text, why;
  const bool ok = common::ReadWholeFile(path, text, common::kMaxTextInput, &why);
  if (!ok) {
    // A missing file is the usual first start: the fixed text alone. A pipe,
    // device or huge file also names the file and why it was refused.
    const bool missing = why == std::strerror(ENOENT);
    platform::MessageBox(std::string("Defaults.ini file could not be opened") +
                             (missing || why.empty() ? "" : "\n" + common::Lower(path) + " " + why),
                         kDefaultsError, platform::Icon::Warning);
    return kFileError;
  }

  DefaultsValues& v = gDefaults.Values;
  ParseDefaults(text, v);
  HandOut(v);
  gDefaults.SettingsFolder = FolderOf(v.DefaultsPath);
  (void)ocr::OcrTempPath();  // fixes the temp file's name now

  ClearPresetFlags();
  for (const auto& s : kSavedPresets) {
    if (v.PresetFlags[std::size_t(s.flag)] != 1) continue;
    if (s.preset == Preset::ScanLine) SelectScanLine();
    else (void)SelectPreset(s.preset);  // a failure has shown its message
    gPresets.SettingsTitle = s.title;
    break;
  }

  TickMenus(v);
  if (gDefaultsHooks.Apply) gDefaultsHooks.Apply();
  return kOk;
}

int WriteDefaults() {
  if (gDefaultsHooks.Collect) gDefaultsHooks.Collect();
  DefaultsValues& v = gDefaults.Values;
  Gather(v);
  common::SaveFile out;
  bool ok = out.Open(v.DefaultsPath, true) && out.Put(FormatDefaults(v)) && out.Commit();
  if (!ok) {
    platform::MessageBox("Defaults.ini file has not been opened", kDefaultsError,
                         platform::Icon::Warning);
    return kFileError;
  }
  return kOk;
}

void LoadStartUpDefaults(const std::string& path) {
  gPresets.SettingsLoaded = 0;
  if (ReadDefaults(path) != kOk) {
    platform::MessageBox("Default Architectural settings used.", kDefaultsError,
                         platform::Icon::Warning);
    DefaultsValues initial;
    DefaultsValues& v = gDefaults.Values;
    v.DefaultsPath = path;
    v.PresetPaths = initial.PresetPaths;
    v.NetPaths = initial.NetPaths;
    gPresets.PresetPaths = v.PresetPaths;
    ocr::gOcrSettings.NetPaths = v.NetPaths;
    gDefaults.SettingsFolder.clear();
    (void)ocr::OcrTempPath();
    ArchitecturalDefaults();
    return;
  }
  if (gPresets.ScanLineType == 0 && gPresets.SettingsLoaded == 0) {
    platform::MessageBox("Could not load settings file.\nDefault Architectural settings used.",
                         "Drawmill - Default Settings Error", platform::Icon::Warning);
    ArchitecturalDefaults();
  }
}

void ResetDefaults() {
  gDefaults = DefaultsState{};
  gDefaultsHooks = DefaultsHooks{};
}

}  // namespace settings
