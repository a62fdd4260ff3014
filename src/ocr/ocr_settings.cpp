// ocr_settings.cpp: see ocr_settings.h.
#include "ocr/ocr_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/platform.h"
#include "settings/settings.h"

namespace ocr {

// Holds the live recognition settings and applies the dialog's changes to them at once. Opening
// the dialog copies the settings aside, the field and button handlers write straight to
// gOcrSettings, Cancel writes copied values back, and OK has nothing left to do. The dialog state
// must therefore come from OpenOcrSettingsDialog before Cancel uses it.
OcrSettings gOcrSettings;

// Only '/' marks a path as having a folder; such a path, like one used while no data folder is
// set, comes back unchanged. With the folder "data", "User.net" becomes "data/User.net".
std::string ResolveNetPath(const std::string& path) {
  if (path.find('/') != std::string::npos || settings::gDataFolder.empty()) return path;
  return settings::gDataFolder + "/" + path;
}

// The command's offset picks the angle, so 256 - 254 = 2 gives 180; a command outside the four is
// ignored.
void RotationCommand(int command) {
  static constexpr int32_t kAngles[4] = {0, 90, 180, 270};
  int i = command - kRotationCommandFirst;
  if (i >= 0 && i < 4) gOcrSettings.OcrRotation = kAngles[i];
}

namespace {

// Leading decimal digits as an unsigned number, as a dialog's number box
// reads them; nothing numeric reads as 0. Clamped to 32 bits.
int64_t ReadUnsigned(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  int64_t v = 0;
  bool any = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    any = true;
    // Capping after every digit keeps v * 10 far inside 64 bits however long the text is.
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), 4294967295LL);
  }
  return any ? v : 0;
}

// A signed reading for the minimum box ("-5" is held to 0).
int64_t ReadSigned(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int64_t v = ReadUnsigned(text.substr(i));
  return negative ? -v : v;
}

// Writes the three limits together, so the applied width and height stay equal to CharSizeMax.
void SetSizeLimit(int32_t size) {
  gOcrSettings.CharSizeMax = size;
  gOcrSettings.MaxCharWidth = size;
  gOcrSettings.MaxCharHeight = size;
}

}  // namespace

OcrSettingsDialogState OpenOcrSettingsDialog() {
  OcrSettingsDialogState d;
  d.Saved = gOcrSettings;
  d.OpeningDisplayMode = gOcrSettings.TextDisplayMode;
  d.SizeText = std::to_string(gOcrSettings.CharSizeMax);
  d.MinimumText = std::to_string(gOcrSettings.RecognitionMin);
  return d;
}

void OcrSettingsFieldChanged(OcrSettingsDialogState& d, int controlId, const std::string& text) {
  // The box keeps the text as typed even when another value is applied: an emptied size box stays
  // empty while the limits go to 48.
  if (controlId == kSizeBox) {
    d.SizeText = text;
    int64_t v = ReadUnsigned(text);
    // A size beyond what a 32-bit setting holds is as unusable as 0.
    SetSizeLimit(v == 0 || v > INT32_MAX ? kDefaultCharSize : int32_t(v));
  } else if (controlId == kMinimumBox) {
    d.MinimumText = text;
    gOcrSettings.RecognitionMin = int32_t(std::clamp<int64_t>(ReadSigned(text), 0, 100));
  }
}

void OcrSettingsButton(OcrSettingsDialogState&, int controlId, bool ticked) {
  auto& s = gOcrSettings;
  switch (controlId) {
    // Both flags are written in either case, so exactly one is 1 afterwards; unticking one set
    // selects the other.
    case kStandardButton:
      s.StandardCharSet = ticked ? 1 : 0;
      s.UserCharSet = ticked ? 0 : 1;
      break;
    case kUserButton:
      s.UserCharSet = ticked ? 1 : 0;
      s.StandardCharSet = ticked ? 0 : 1;
      break;
    case kRotate0Button: s.OcrRotation = 0; break;
    case kRotate90Button: s.OcrRotation = 90; break;
    case kRotate180Button: s.OcrRotation = 180; break;
    case kRotate270Button: s.OcrRotation = 270; break;
    case kRotateAutoButton: s.OcrRotation = kAutoRotation; break;
    case kStringsButton: s.TextDisplayMode = 1; break;
    case kCharsButton: s.TextDisplayMode = 0; break;
    default: break;
  }
}

bool OcrSettingsButtonTicked(int controlId) {
  const auto& s = gOcrSettings;
  switch (controlId) {
    case kStandardButton: return s.StandardCharSet == 1;
    case kUserButton: return s.UserCharSet == 1;
    case kRotate0Button: return s.OcrRotation == 0;
    case kRotate90Button: return s.OcrRotation == 90;
    case kRotate180Button: return s.OcrRotation == 180;
    case kRotate270Button: return s.OcrRotation == 270;
    case kRotateAutoButton: return s.OcrRotation == kAutoRotation;
    case kStringsButton: return s.TextDisplayMode == 1;
    case kCharsButton: return s.TextDisplayMode == 0;
    default: return false;
  }
}

void OcrSettingsOk(OcrSettingsDialogState&) {}

// Copies back the fields the dialog can change and leaves the net paths, loaded flags and
// ContextRules as they are now.
void OcrSettingsCancel(OcrSettingsDialogState& d) {
  auto& s = gOcrSettings;
  s.RecognitionMin = d.Saved.RecognitionMin;
  s.StandardCharSet = d.Saved.StandardCharSet;
  s.UserCharSet = d.Saved.UserCharSet;
  s.OcrRotation = d.Saved.OcrRotation;
  s.TextDisplayMode = d.Saved.TextDisplayMode;
  SetSizeLimit(d.Saved.CharSizeMax);
}

void OcrSettingsHelp(const OcrSettingsDialogState&) { platform::ShowHelp(kOcrSettingsHelpTopic); }

// False after Cancel as well, because the mode is then back at its opening value.
bool OcrSettingsDisplayModeChanged(const OcrSettingsDialogState& d) {
  return gOcrSettings.TextDisplayMode != d.OpeningDisplayMode;
}

void ResetOcrSettings() { gOcrSettings = OcrSettings{}; }

}  // namespace ocr
