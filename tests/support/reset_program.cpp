// reset_program.cpp: see reset_program.h.
#include "support/reset_program.h"

#include "common/files.h"
#include "ocr/ocr_state.h"
#include "ocr/text_tables.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/paths_file.h"
#include "raster/raster_image.h"
#include "raster/raster_tools.h"
#include "raster/rotate_scale.h"
#include "raster/speckle.h"
#include "raster/thinning.h"
#include "refine/refine.h"
#include "settings/defaults_file.h"
#include "settings/settings.h"
#include "vectorise/line_batch.h"
#include "vectorise/path_tracking.h"
#include "vectorise/run.h"
#include "vectors/dxf_writer.h"
#include "vectors/grab_tools.h"
#include "vectors/vector_undo.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace testsupport {

// Runs each module's own reset in one fixed sequence, so state held in globals cannot leak from
// one test or fuzz input into the next. It leaves the environment alone: `ScriptedTest::SetUp`
// points the per-user folders at scratch ones after this returns.
void ResetProgram() {
  platform::script::Reset();
  platform::ResetMenuState();
  // 0 disarms both hooks, before the module resets, so a failure still armed cannot strike during
  // them.
  common::FailAllocationAfter(0);
  common::FailWriteAfter(0);
  raster::ResetRasterStore();
  raster::ResetSpeckleState();
  raster::ResetRotateScaleState();
  raster::ResetPathsWorkFile();
  raster::ResetThinning();
  raster::ResetRasterTools();
  ocr::ResetTextTables();
  ocr::ResetOcr();
  vectors::ResetVectorsStore();
  vectors::ResetVectorUndo();
  vectors::ResetVectorTools();
  vectors::ResetGrabTools();
  vectors::ResetVectorScale();
  vectors::ResetDxfWriter();
  settings::ResetSettings();
  settings::ResetDefaults();
  // Assigned after the settings resets, so this value stands whatever they leave there; `DataFile`
  // builds its paths from the same macro.
  settings::gDataFolder = DRAWMILL_DATA;
  vectorise::ResetRunState();
  refine::ResetRefineState();
  vectorise::ResetLineBatch();
  vectorise::ResetPathTracking();
  // Last, so a test's event checks start after anything the resets recorded.
  platform::script::ClearTranscript();
}

}  // namespace testsupport
