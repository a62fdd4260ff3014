// fuzz_support.cpp: see fuzz_support.h.
#include "fuzz_support.h"

#include <cstdio>

#include "common/files.h"
#include "ocr/ocr_state.h"
#include "ocr/text_tables.h"
#include "platform/headless/script.h"
#include "support/reset_program.h"
#include "platform/platform.h"
#include "raster/paths_file.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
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
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace fuzz {

void ResetProgram() {
  // Runs first, so that the script settings below hold whatever the shared reset leaves behind.
  testsupport::ResetProgram();
  // Unqueued questions are answered No, and nothing is echoed.
  platform::script::SetStrict(false);
  platform::script::SetLenientAnswer(false);
  platform::script::SetEcho(false);
}

std::string WriteInput(const uint8_t* data, std::size_t size, const std::string& extension) {
  // The name is fixed for an extension, so an input replaces the one before it instead of filling
  // the folder.
  const std::string path = platform::PrivateTempDir() + "/input." + extension;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    // An empty input still creates an empty file, but fwrite is skipped because data may be null
    // then. The path is returned even if the file could not be opened.
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace fuzz
