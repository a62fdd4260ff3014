// auto_save.cpp: see auto_save.h.
#include "shell/auto_save.h"

#include "common/text.h"
#include "platform/platform.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "settings/defaults_file.h"
#include "shell/command_handlers.h"
#include "shell/commands.h"
#include "vectors/dxf_writer.h"
#include "vectors/vectors_file.h"

namespace shell {

// Turns one-minute timer ticks into backups of the open drawing and the open raster, each
// alternating between two file names. `AutoSaveCommand` sets an interval and starts or stops that
// kind's timer; `OnTimer` counts ticks and calls the backup writer when the interval is reached.
// Both kinds follow the same path but keep their own interval, count and next name in `gAutoSave`.
AutoSaveState gAutoSave;

namespace {

constexpr int kVectorItems = 290, kRasterItems = 294;  // first of four: 0, 10, 20, 30

int Other(int n) { return n == 1 ? 2 : 1; }

void WriteVectorBackup() {
  const std::string path = VectorBackupPath(gAutoSave.VectorBackupNext);
  // The turn passes to the other name before the result is known, so after a failed save the next
  // backup goes to the other file.
  gAutoSave.VectorBackupNext = Other(gAutoSave.VectorBackupNext);
  // Raised for this one call only, so that later saves find it false again.
  vectors::gSkipOverwriteQuestion = true;
  const int result = vectors::SaveVectorFile(path);
  vectors::gSkipOverwriteQuestion = false;
  if (result == vectors::kDxfOk) platform::StatusLine("Vectors Auto Saved");
}

// The whole image in the format of the backup's extension. The image's
// own file was not written, so the edits still count as unsaved: closing
// and exit go on warning about them.
void WriteRasterBackup() {
  auto& img = raster::gRasterImage;
  const std::string path = RasterBackupPath(gAutoSave.RasterBackupNext);
  gAutoSave.RasterBackupNext = Other(gAutoSave.RasterBackupNext);
  const bool changed = img.RasterChanged;
  if (raster::SaveRaster(path, raster::kSaveSame) == raster::kOk)
    platform::StatusLine("Raster file saved");
  img.RasterChanged = changed;
}

}  // namespace

std::string VectorBackupPath(int n) {
  // Folder and name are joined without a separator, so `SettingsFolder` has to end in one.
  return settings::gDefaults.SettingsFolder + (n == 2 ? "Autobak2.dxf" : "Autobak1.dxf");
}

std::string RasterBackupPath(int n) {
  return common::FormatC(n == 2 ? "%sAutobak2.%s" : "%sAutobak1.%s",
                         settings::gDefaults.SettingsFolder.c_str(),
                         common::Lower(raster::gRasterImage.RasterExtension).c_str());
}

void StartVectorTimer() {
  // Stopping first means a restart begins a fresh minute. The timer period stays one minute
  // whatever the interval, which `OnTimer` measures by counting.
  StopVectorTimer();
  if (gAutoSave.VectorSaveInterval <= 0) return;
  platform::StartTimer(kVectorTimer, kMinuteMs);
  gAutoSave.VectorTimer = true;
}

void StopVectorTimer() {
  if (gAutoSave.VectorSaveInterval <= 0 || !gAutoSave.VectorTimer) return;
  platform::StopTimer(kVectorTimer);
  gAutoSave.VectorTimer = false;
}

void StartRasterTimer() {
  StopRasterTimer();
  if (gAutoSave.RasterSaveInterval <= 0) return;
  platform::StartTimer(kRasterTimer, kMinuteMs);
  gAutoSave.RasterTimer = true;
}

void StopRasterTimer() {
  if (gAutoSave.RasterSaveInterval <= 0 || !gAutoSave.RasterTimer) return;
  platform::StopTimer(kRasterTimer);
  gAutoSave.RasterTimer = false;
}

void AutoSaveCommand(int id) {
  const bool vector = id < kRasterItems;
  const int first = vector ? kVectorItems : kRasterItems;
  // The item's place in its group gives the minutes: 292 is 10 * (292 - 290) = 20, and 297 is 10 *
  // (297 - 294) = 30.
  const int32_t minutes = 10 * (id - first);
  auto& a = gAutoSave;
  if (minutes == 0) {
    // Stopped first: stopping does nothing once the interval is 0.
    if (vector) StopVectorTimer();
    else StopRasterTimer();
  }
  (vector ? a.VectorSaveInterval : a.RasterSaveInterval) = minutes;
  if (minutes > 0) {
    if (vector) StartVectorTimer();
    else StartRasterTimer();
  }
  for (int i = first; i < first + 4; ++i) CheckItem(i, i == id);
}

void OnTimer(int id) {
  auto& a = gAutoSave;
  if (id == kVectorTimer) {
    if (a.VectorSaveInterval <= 0) return;
    // The count survives a change of interval: with 15 minutes counted towards 30, choosing 10
    // makes the next tick reach 16 and write a backup at once.
    if (++a.VectorMinutes < a.VectorSaveInterval) return;
    // Reset before the open check, so with no drawing open a full interval passes before the next
    // try.
    a.VectorMinutes = 0;
    if (vectors::gVectorsWorkFile.VectorsOpen) WriteVectorBackup();
  } else if (id == kRasterTimer) {
    if (a.RasterSaveInterval <= 0) return;
    if (++a.RasterMinutes < a.RasterSaveInterval) return;
    a.RasterMinutes = 0;
    if (raster::gRasterImage.RasterOpen) WriteRasterBackup();
  }
}

void ResetAutoSave() {
  // The platform is called directly because `StopVectorTimer` does nothing at interval 0. This
  // must precede the assignment, which clears the running flags.
  if (gAutoSave.VectorTimer) platform::StopTimer(kVectorTimer);
  if (gAutoSave.RasterTimer) platform::StopTimer(kRasterTimer);
  gAutoSave = AutoSaveState{};
}

}  // namespace shell
