// ocr_settings.h: the settings that steer recognition, the character-set
// state of the networks, and the rules of the "OCR Settings" dialog.
//
// Owns `gOcrSettings`. The defaults file stores `CharSizeMax` (not the two
// applied limits), `RecognitionMin`, the two character-set flags,
// `ContextRules`, `OcrRotation`, `TextDisplayMode` and the three `NetPaths`.
// Invariants: `RecognitionMin` lies in 0..100; at most the dialog and the
// character size tool set `MaxCharWidth` and `MaxCharHeight`, always both to
// `CharSizeMax`. A classification result never changes the character-set
// choice: only the user (dialog, defaults file) and a user network that
// cannot be loaded do.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace ocr {

inline constexpr int32_t kDefaultCharSize = 48;
inline constexpr int32_t kAutoRotation = -1;

// Index of each network in `NetPaths` and in the network tables.
inline constexpr int kStandardNet1 = 0, kStandardNet2 = 1, kUserNet = 2;
inline constexpr const char* kDefaultNetNames[3] = {"StandPt1.net", "StandPt2.net", "User.net"};

struct OcrSettings {
  int32_t CharSizeMax = kDefaultCharSize;    // "Character Size Limit", pixels
  int32_t MaxCharWidth = kDefaultCharSize;   // limits applied by identification, pixels
  int32_t MaxCharHeight = kDefaultCharSize;
  int32_t RecognitionMin = 10;               // confidence below it is written "?"
  int32_t StandardCharSet = 1, UserCharSet = 0;  // 0/1
  int32_t StandardNetsLoaded = 0, UserNetLoaded = 0;  // 0/1
  int32_t OcrRotation = 0;      // 0, 90, 180, 270, or kAutoRotation
  int32_t TextDisplayMode = 1;  // 1 strings, 0 characters
  int32_t ContextRules = 1;     // 1: apply the per-string context rules
  // Net files of the first and second standard network and the user
  // network. A path without a folder is looked up in the shipped data
  // folder (`settings::gDataFolder`) when that is set.
  std::array<std::string, 3> NetPaths{kDefaultNetNames[0], kDefaultNetNames[1],
                                      kDefaultNetNames[2]};
  // Training: the text net file trained in place and the folder of the 67
  // ".CSV" training files.
  std::string TrainNetPath = "train.net";
  std::string TrainingFolder = "ocr csvs";
};
extern OcrSettings gOcrSettings;

// The file a `NetPaths` entry names (see `NetPaths`).
std::string ResolveNetPath(const std::string& path);

// Commands 254..257 (F1..F4): `OcrRotation` := 0, 90, 180, 270.
inline constexpr int kRotationCommandFirst = 254;
void RotationCommand(int command);

// Control ids of the "OCRSETTINGS" dialog.
inline constexpr int kSizeBox = 1055, kMinimumBox = 1064, kStandardButton = 1059,
                     kUserButton = 1062, kRotate0Button = 1073, kRotate90Button = 1075,
                     kRotate180Button = 1077, kRotate270Button = 1074, kRotateAutoButton = 1076,
                     kStringsButton = 1083, kCharsButton = 1087;
inline constexpr int kOcrSettingsHelpTopic = 98;

// The dialog's state: what the controls show, plus the copy taken at
// opening for Cancel. The settings themselves change at once with every
// control change, as the dialog is live.
struct OcrSettingsDialogState {
  std::string SizeText, MinimumText;  // the two number boxes
  OcrSettings Saved;                  // copy taken at opening
  int32_t OpeningDisplayMode = 1;
};
// Opening: the copy aside, the boxes filled from the settings.
OcrSettingsDialogState OpenOcrSettingsDialog();
// A number box changed. Size: read as an unsigned number; 0 or not a
// number gives 48; sets `CharSizeMax`, `MaxCharWidth`, `MaxCharHeight`.
// Minimum: read as a number and held to 0..100.
void OcrSettingsFieldChanged(OcrSettingsDialogState& d, int controlId, const std::string& text);
// One of the exclusive buttons clicked (`ticked` its new state).
void OcrSettingsButton(OcrSettingsDialogState& d, int controlId, bool ticked);
// Which button of each group is ticked, for the platform to show.
bool OcrSettingsButtonTicked(int controlId);
void OcrSettingsOk(OcrSettingsDialogState& d);
// Puts every setting back to the copy (both limits := the saved
// `CharSizeMax`).
void OcrSettingsCancel(OcrSettingsDialogState& d);
void OcrSettingsHelp(const OcrSettingsDialogState& d);
// After the dialog: true when `TextDisplayMode` changed (the caller
// redraws the recognised text).
bool OcrSettingsDisplayModeChanged(const OcrSettingsDialogState& d);

// Start-up state.
void ResetOcrSettings();

}  // namespace ocr
