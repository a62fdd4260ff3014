// auto_save.h: backups of the open drawing and the open raster every 10,
// 20 or 30 minutes, on two one-minute timers.
//
// Owns `gAutoSave`. The intervals are the choices of File > "Auto Save
// Vector" (290..293) and "Auto Save Raster" (294..297), kept in the
// defaults file; the file commands start a kind's timer when a drawing or
// an image opens and stop it when it closes. Each tick counts a minute;
// when the minutes reach the interval the backup is written to one of two
// files in the settings folder, alternately ("Autobak1.dxf", "Autobak2.dxf";
// "Autobak1.<ext>", "Autobak2.<ext>" with the raster's extension in lower
// case). A backup is written beside its target and renamed over it only
// when complete (common::SaveFile), so a failed or interrupted backup
// leaves the previous backup of that name as it was.
#pragma once
#include <cstdint>
#include <string>

namespace shell {

inline constexpr int kVectorTimer = 1, kRasterTimer = 2;  // timer identifiers
inline constexpr int kMinuteMs = 60000;

struct AutoSaveState {
  int32_t VectorSaveInterval = 0, RasterSaveInterval = 0;  // minutes: 0 (off), 10, 20, 30
  int32_t VectorMinutes = 0, RasterMinutes = 0;  // counted since the last backup
  bool VectorTimer = false, RasterTimer = false;  // running
  int VectorBackupNext = 1, RasterBackupNext = 1;  // 1 or 2
};
extern AutoSaveState gAutoSave;

// Commands 290..297: 290 and 294 stop their timer and set the interval to
// 0; the others set 10, 20 or 30 minutes and (re)start it. The chosen item
// is ticked, the other three of its kind unticked; the minutes already
// counted are kept.
void AutoSaveCommand(int id);

// Start: stops the timer, then starts it when the interval is above 0.
// Stop: nothing when the interval is 0 or no timer runs.
void StartVectorTimer();
void StopVectorTimer();
void StartRasterTimer();
void StopRasterTimer();

// The window's timer message. A vector backup shows "Vectors Auto Saved"
// when it was written, a raster backup "Raster file saved"; a failure
// shows the writer's messages. The names of the open files do not change.
void OnTimer(int id);

// The backup file names (n = 1 or 2).
std::string VectorBackupPath(int n);
std::string RasterBackupPath(int n);

// Start-up state: intervals 0, nothing counted, no timer.
void ResetAutoSave();

}  // namespace shell
