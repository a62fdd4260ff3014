// run.h: the conversion run: the "&Run" menu's commands, their undo
// commands and the statistics.
//
// Owns `gRunState`. One run at a time; the raster buffer is the scratch
// surface of every stage, and the run puts the raster back as it found it
// (from the start copy) before it returns. The marks let "UnDo OCR" and
// "UnDo Vectorisation" take back what the last run added.
#pragma once
#include <cstdint>
#include <string>

#include "vectors/vectors_file.h"

namespace vectorise {

inline constexpr int kOk = 0;
inline constexpr int kNoRaster = -1;

// Menu ids of the run commands.
inline constexpr int kOcrCommand = 108, kVectoriseCommand = 211, kAllCommand = 212,
                     kUndoOcrCommand = 282, kUndoVectorisationCommand = 283,
                     kStatisticsCommand = 23;

struct RunState {
  int32_t VectoriseFlag = 0;         // 1 when this run vectorises
  int32_t OcrOnlyRequest = 0;        // set by "&OCR\tF6" for the inner run
  int32_t VectoriseOnlyRequest = 0;  // set by "&Vectorisation\tF7"
  int32_t AbortFlag = 0;             // Escape during a thinning pass
  int64_t RunStartClock = 0, RunEndClock = 0;  // milliseconds
  int32_t RunSeconds = 0;
  int32_t SnapShotCount = 0;   // batches handed to the optimisation passes
  int32_t VectorUndoMark = 0;  // record count when tracking began
  int32_t ArcStartMark = 0;    // record count when arc identification began
  int32_t OcrUndoChars = 0, OcrUndoStrings = 0;
  int32_t ResultsMessageOff = 0;  // 1: no VECTRESULTS message after a run
};
extern RunState gRunState;

// What the front end does once a run has produced a drawing (command 212
// step 4: title, menus, redraw). The headless front end leaves it empty.
struct RunHooks {
  void (*VectorDrawingCreated)() = nullptr;  // the first run made "untitled.dxf"
  void (*RunFinished)() = nullptr;           // menus, toolbar, redraw
  void (*ShowResultsMessage)() = nullptr;    // the VECTRESULTS dialog
};
extern RunHooks gRunHooks;

// The run on the `WorkWindow`. kNoRaster after "%s \nRaster File has not
// been opened"; otherwise kOk, also after the memory message (nothing was
// traced then).
[[nodiscard]] int ConversionRun();

// Commands 212 ("&All\tF8"), 108 ("&OCR\tF6"), 211 ("&Vectorisation\tF7").
// Return the result of `ConversionRun`, or kNoRaster when the work file
// could not be created.
int RunAllCommand();
int RunOcrCommand();
int RunVectoriseCommand();
// Commands 282 and 283.
void UndoOcrCommand();
void UndoVectorisationCommand();

// The statistics: entity counts of the work file plus the run's figures.
struct RunStatistics {
  vectors::EntityCounts Counts;
  std::string Time;  // "%02d:%02d:%02d"
  int32_t SnapShots = 0;
};
RunStatistics CollectStatistics();
std::string FormatRunTime(int32_t seconds);

// Start-up state.
void ResetRunState();

}  // namespace vectorise
