// run.cpp: the conversion run driver (see run.h).
//
// The route is chosen from the drawing type and the run's flags:
//   scanline  (ScanLine, vectorising): scanline tracking only;
//   outline   (Outline, vectorising): thicken, thin once in outline mode,
//             separate edges, right-angle passes, tracking, arcs;
//   normal    (everything else): thin by (RasterLineWidth + 1) / 2 passes,
//             right-angle passes, OCR when on, tracking, arcs (not Sketch).
// A run with vectorising off still prepares the skeleton, for OCR.
#include "vectorise/run.h"

#include <cstdio>

#include "common/files.h"
#include "common/text.h"
#include "ocr/line_separation.h"
#include "ocr/networks.h"
#include "ocr/recognition.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/thinning.h"
#include "refine/arc_refit.h"
#include "refine/freehand.h"
#include "refine/line_joins.h"
#include "refine/refine.h"
#include "refine/scan_cleanup.h"
#include "refine/stroke_merge.h"
#include "settings/settings.h"
#include "vectorise/arcs.h"
#include "vectorise/line_fitting.h"
#include "vectorise/optimise.h"
#include "vectorise/path_tracking.h"
#include "vectorise/polylines.h"
#include "vectorise/preparation.h"
#include "vectorise/right_angle.h"
#include "vectorise/scanline.h"
#include "vectorise/text_masking.h"
#include "vectors/vectors_file.h"

namespace vectorise {

RunState gRunState;
RunHooks gRunHooks;

namespace {

// Menu items and toolbar buttons the run greys, enables or redraws.
constexpr int kEditRasterUndoItem = 280, kEditVectorUndoItem = 164, kSaveTextItem = 195;
constexpr int kUndoButton = 11, kOcrButton = 28, kVectoriseButton = 29;

int32_t RecordCount() { return vectors::gVectorsWorkFile.RecordCount; }

void CopyRaster(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
  if (from.size() == to.size()) to = from;
}

// Normal and outline routes: the skeleton's preparation after thinning.
void RightAnglePasses() {
  // stage: right-angle passes
  RightAnglePass1();
  RightAnglePass2();
}

}  // namespace

std::string FormatRunTime(int32_t s) {
  return common::FormatC("%02d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
}

int ConversionRun() {
  auto& img = raster::gRasterImage;
  auto& vs = settings::gVectorSettings;
  auto& presets = settings::gPresets;
  auto& run = gRunState;
  auto& buffers = raster::gRasterBuffers;

  if (!img.RasterOpen) {
    platform::MessageBox(common::Lower(img.RasterFileName) + " \nRaster File has not been opened",
                         "Raster File Error", platform::Icon::Warning);
    return kNoRaster;
  }
  if (vs.RasterLineWidth < 1) vs.RasterLineWidth = 1;
  vs = settings::EngineValues(vs);  // no stage overflows on a value typed into the dialog
  platform::WaitCursor(true);
  run.RunStartClock = platform::ClockMs();
  run.RunEndClock = 0;
  run.SnapShotCount = 0;
  // stage: empty the line-fitting batch
  ResetLineBatch();
  RegisterOptimiser();  // the batch flush runs the optimisation passes

  if (!buffers.UndoCopy.empty()) std::vector<uint8_t>().swap(buffers.UndoCopy);
  platform::EnableMenuItem(kEditRasterUndoItem, false);
  platform::EnableMenuItem(kEditVectorUndoItem, false);
  platform::DrawToolbarButton(kUndoButton, platform::ButtonState::Disabled);

  // The start copy takes the raster undo copy's slot.
  platform::StatusLine("Allocating Image Memory ..  ");
  bool ok = common::TryAllocate(buffers.UndoCopy, img.Bits.size());
  if (ok) {
    buffers.UndoCopy = img.Bits;
    std::vector<uint8_t>().swap(buffers.PreparedCopy);
    platform::StatusLine("Allocating Image Memory ..  ");
    ok = common::TryAllocate(buffers.PreparedCopy, img.Bits.size());
  }
  if (!ok) {
    platform::MessageBox(common::Lower(img.RasterFileName) + " \nUnable to allocate Image memory",
                         "Raster File Error", platform::Icon::Warning);
    return kOk;  // the run counts as done; nothing was traced
  }
  std::vector<uint8_t>& startCopy = buffers.UndoCopy;
  std::vector<uint8_t>& prepared = buffers.PreparedCopy;

  // stage: text masking (characters already recognised)
  MaskOcrText();

  if (presets.ScanLineType == 1 && run.VectoriseFlag == 1) {
    run.VectorUndoMark = RecordCount();
    // stage: scanline
    TrackScanlines();
    platform::EnableMenuItem(kUndoVectorisationCommand, true);
  } else {
    bool aborted = false;
    if (presets.OutlineType == 1 && run.VectoriseFlag == 1) {
      // stage: outline preparation (thicken thin lines)
      ThickenThinLines();
      CopyRaster(img.Bits, prepared);
      // stage: thinning (1 pass, mode 4, final flag 1)
      (void)raster::ThinImage(1, raster::kInteriorOnly, 1);
      aborted = run.AbortFlag != 0;
      if (!aborted) {
        // stage: outline preparation (separate edges)
        SeparateEdges();
      }
    } else {
      // stage: refined scan clean-up (specks and pin holes)
      if (refine::RefinementOn()) (void)refine::CleanScan();
      // stage: thinning ((RasterLineWidth + 1) / 2 passes, mode 2, final flag 0)
      (void)raster::ThinImage((vs.RasterLineWidth + 1) / 2, raster::kThinThenInterior, 0);
      aborted = run.AbortFlag != 0;
    }
    if (!aborted) {
      RightAnglePasses();
      CopyRaster(img.Bits, prepared);
      aborted = run.AbortFlag != 0;
    }
    if (!aborted) {
      if (vs.OcrOn == 1 && !(presets.OutlineType == 1 && run.VectoriseFlag == 1)) {
        run.OcrUndoChars = ocr::gCharTable.LastCharIndex + 1;
        run.OcrUndoStrings = ocr::gStringTable.LastStringIndex + 1;
        // stage: recognition run, then text masking of the new characters
        ocr::gOcrStartRecord = RecordCount();
        (void)ocr::RecogniseText();
        MaskOcrText();
        std::vector<uint8_t>().swap(ocr::PartedCopy());  // belongs to this raster only
        platform::EnableMenuItem(kSaveTextItem, true);
        platform::EnableMenuItem(kUndoOcrCommand, true);
      }
      if (run.VectoriseFlag == 1) {
        run.VectorUndoMark = RecordCount();
        // stage: tracking (then the final flush of the line batch)
        TrackPaths();
        FinishBatch();
        platform::EnableMenuItem(kUndoVectorisationCommand, true);
      }
    }
    // Back to the prepared skeleton for arc identification.
    CopyRaster(prepared, img.Bits);
    run.ArcStartMark = RecordCount();
    if (run.AbortFlag == 0 && run.VectoriseFlag == 1 &&
        (presets.SketchType != 1 || refine::RefinementOn()) &&
        presets.ScanLineType != 1) {
      // stage: arcs (the refined run fits its circles by least squares)
      if (refine::RefinementOn())
        refine::RefitArcs();
      else
        IdentifyArcs();
    }
    if (refine::RefinementOn() && run.AbortFlag == 0 && run.VectoriseFlag == 1 &&
        presets.ScanLineType != 1) {
      // stage: refined line joins (collinear merges, corners, T-junctions)
      refine::JoinLines();
      // stage: refined stroke merge (the pieces of a skewed scanned stroke)
      refine::MergeStrokes();
      // stage: refined freehand strokes (smooth chains of lines as polylines)
      refine::MakeFreehandPolylines();
    }
  }

  // The user sees the raster the run started with.
  CopyRaster(startCopy, img.Bits);
  std::vector<uint8_t>().swap(buffers.UndoCopy);
  std::vector<uint8_t>().swap(buffers.PreparedCopy);

  if (run.VectoriseFlag == 1 && vs.PolyOn == 1) {
    // stage: polylines (does nothing unless ArcStartMark - VectorUndoMark >= 2)
    MakePolylines();
  }

  run.RunEndClock = platform::ClockMs();
  run.RunSeconds = int32_t((run.RunEndClock - run.RunStartClock) / 1000);
  platform::StatusLine("Completed  ..  ");
  platform::WaitCursor(false);
  return kOk;
}

int RunAllCommand() {
  auto& vs = settings::gVectorSettings;
  auto& presets = settings::gPresets;
  auto& run = gRunState;
  auto& file = vectors::gVectorsWorkFile;

  if (!file.VectorsOpen && vectors::Reset() != vectors::kOk) return kNoRaster;

  const int32_t savedOcrOn = vs.OcrOn, savedVectorise = run.VectoriseFlag;
  if (run.VectoriseOnlyRequest == 1) {
    vs.OcrOn = 0;
  } else {
    vs.OcrOn = 1;
    if (presets.OutlineType == 1 || presets.ScanLineType == 1) vs.RasterLineWidth = 14;
  }
  run.VectoriseFlag = run.OcrOnlyRequest == 1 ? 0 : 1;
  run.AbortFlag = 0;

  int result = ConversionRun();
  if (result == kOk) {
    if (!file.VectorsOpen) {
      file.VectorsOpen = true;
      if (gRunHooks.VectorDrawingCreated) gRunHooks.VectorDrawingCreated();
    }
    if (gRunHooks.RunFinished) gRunHooks.RunFinished();
  }
  if (vs.OcrOn == 1 && (presets.OutlineType == 1 || presets.ScanLineType == 1))
    vs.RasterLineWidth = 1;
  vs.OcrOn = savedOcrOn;
  run.VectoriseFlag = savedVectorise;
  if (run.ResultsMessageOff != 1 && gRunHooks.ShowResultsMessage) gRunHooks.ShowResultsMessage();
  return result;
}

int RunOcrCommand() {
  // stage: load the OCR networks if not yet loaded ("No OCR Net File Loaded")
  (void)ocr::LoadNetworks();  // shows its message; the command goes on regardless
  gRunState.OcrOnlyRequest = 1;
  int result = RunAllCommand();
  gRunState.OcrOnlyRequest = 0;
  platform::DrawToolbarButton(kOcrButton, platform::ButtonState::Released);
  return result;
}

int RunVectoriseCommand() {
  gRunState.VectoriseOnlyRequest = 1;
  int result = RunAllCommand();
  gRunState.VectoriseOnlyRequest = 0;
  platform::DrawToolbarButton(kVectoriseButton, platform::ButtonState::Released);
  return result;
}

void UndoOcrCommand() {
  ocr::gCharTable.LastCharIndex = gRunState.OcrUndoChars - 1;
  ocr::gStringTable.LastStringIndex = gRunState.OcrUndoStrings - 1;
  platform::RepaintWindow();
  platform::EnableMenuItem(kUndoOcrCommand, false);
}

void UndoVectorisationCommand() {
  vectors::CutRecords(gRunState.VectorUndoMark);
  platform::RepaintWindow();
  platform::EnableMenuItem(kUndoVectorisationCommand, false);
}

RunStatistics CollectStatistics() {
  RunStatistics s;
  s.Counts = vectors::CountEntities(0);
  s.Time = FormatRunTime(gRunState.RunSeconds);
  s.SnapShots = gRunState.SnapShotCount;
  return s;
}

void ResetRunState() {
  gRunState = RunState{};
  platform::EnableMenuItem(kUndoOcrCommand, false);
  platform::EnableMenuItem(kUndoVectorisationCommand, false);
}

}  // namespace vectorise
