// clean_vectors_bench.cpp: the clean-up stages of a conversion run, each
// timed on its own, on the 10000 x 14000 drawing of vectorise_bench.cpp
//:
// the optimisation passes over every batch of fitted lines, arc and
// circle identification, making and unmaking polylines over the whole
// file, scanline tracking, and the outline route's thickening and edge
// separation. Build with -DDRAWMILL_BENCH=ON in a Release tree and run
// build/bin/clean_vectors_bench.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_sheet.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/thinning.h"
#include "settings/settings.h"
#include "vectorise/arcs.h"
#include "vectorise/line_fitting.h"
#include "vectorise/optimise.h"
#include "vectorise/path_tracking.h"
#include "vectorise/polylines.h"
#include "vectorise/preparation.h"
#include "vectorise/right_angle.h"
#include "vectorise/run.h"
#include "vectorise/scanline.h"
#include "vectors/vectors_file.h"

namespace {

using bench::kHeight;
using bench::kLineWidth;
using bench::kMegapixels;
using bench::kWidth;
using bench::MakeDrawing;
using bench::Sheet;

using bench::Clock;
using bench::Seconds;

void Report(const char* what, double s) { std::printf("%-40s %8.3f s\n", what, s); }

void LoadInto(const Sheet& s) {
  auto& img = raster::gRasterImage;
  img.Width = kWidth;
  img.Height = kHeight;
  if (raster::AllocateImage() != raster::kOk) std::abort();
  img.Bits = s.Bits();
  img.FileRowBytes = (kWidth + 7) / 8;
  img.RasterOpen = true;
  img.RasterPath = "bench.bmp";
  img.RasterFileName = "bench.bmp";
  raster::ResetWorkWindow();
}

// The optimisation hook, timed.
double gOptimiseSeconds = 0;
int32_t gBatches = 0;
void TimedOptimise(vectorise::LineBatch& batch) {
  const auto t0 = Clock::now();
  vectorise::OptimiseBatch(batch);
  gOptimiseSeconds += Seconds(t0, Clock::now());
  ++gBatches;
}

int32_t LiveLines() {
  return int32_t(vectors::CountEntities(0).Lines);
}

}  // namespace

int main() {
  platform::script::SetStrict(false);
  settings::ResetSettings();
  settings::gPresets.ArchType = 1;  // the Architectural preset's values
  auto& vs = settings::gVectorSettings;
  vs.RasterLineWidth = kLineWidth;
  const Sheet sheet = MakeDrawing();
  std::printf("drawing %d x %d, RasterLineWidth %d, Architectural settings\n", kWidth, kHeight,
              kLineWidth);

  // The skeleton, as a run makes it.
  LoadInto(sheet);
  auto& buffers = raster::gRasterBuffers;
  buffers.UndoCopy = raster::gRasterImage.Bits;
  (void)raster::ThinImage((kLineWidth + 1) / 2, raster::kThinThenInterior, 0);
  vectorise::RightAnglePass1();
  vectorise::RightAnglePass2();
  buffers.PreparedCopy = raster::gRasterImage.Bits;

  // Fitting without and with the optimisation passes.
  if (vectors::Reset() != vectors::kOk) return 1;
  vectorise::ResetLineBatch();
  vectorise::gOptimiseBatch = nullptr;
  vectorise::TrackPaths();
  vectorise::FinishBatch();
  const int32_t fitted = LiveLines();
  raster::gRasterImage.Bits = buffers.PreparedCopy;
  if (vectors::Reset() != vectors::kOk) return 1;
  vectorise::ResetLineBatch();
  vectorise::gOptimiseBatch = TimedOptimise;
  vectorise::TrackPaths();
  vectorise::FinishBatch();
  const int32_t optimised = LiveLines();
  std::printf("%d lines fitted; %d after the optimisation passes (%d batches)\n", fitted,
              optimised, gBatches);
  Report("optimisation passes, all batches", gOptimiseSeconds);

  // Arcs and circles over the run's records, on the skeleton.
  raster::gRasterImage.Bits = buffers.PreparedCopy;
  auto& run = vectorise::gRunState;
  run.VectorUndoMark = 0;
  run.ArcStartMark = vectors::gVectorsWorkFile.RecordCount;
  auto t0 = Clock::now();
  vectorise::IdentifyArcs();
  auto t1 = Clock::now();
  const auto counts = vectors::CountEntities(0);
  std::printf("%d records; after arcs: %.0f lines, %.0f arcs, %.0f circles\n",
              run.ArcStartMark, counts.Lines, counts.Arcs, counts.Circles);
  Report("arc and circle identification", Seconds(t0, t1));

  t0 = Clock::now();
  vectorise::MakePolylinesCommand();
  t1 = Clock::now();
  std::printf("%.0f polylines, %.0f lines left\n", vectors::CountEntities(0).Polylines,
              vectors::CountEntities(0).Lines);
  Report("make polylines (whole file)", Seconds(t0, t1));
  t0 = Clock::now();
  vectorise::UnmakePolylinesCommand();
  t1 = Clock::now();
  Report("unmake polylines (whole file)", Seconds(t0, t1));

  // The scanline route on the drawing as loaded.
  raster::gRasterImage.Bits = sheet.Bits();
  if (vectors::Reset() != vectors::kOk) return 1;
  t0 = Clock::now();
  vectorise::TrackScanlines();
  t1 = Clock::now();
  std::printf("%d scanline records\n", vectors::gVectorsWorkFile.RecordCount);
  Report("scanline tracking", Seconds(t0, t1));

  // The outline route's preparation.
  raster::gRasterImage.Bits = sheet.Bits();
  t0 = Clock::now();
  vectorise::ThickenThinLines();
  t1 = Clock::now();
  Report("thicken thin lines", Seconds(t0, t1));
  buffers.PreparedCopy = raster::gRasterImage.Bits;
  (void)raster::ThinImage(1, raster::kInteriorOnly, 1);
  t0 = Clock::now();
  vectorise::SeparateEdges();
  t1 = Clock::now();
  Report("separate edges", Seconds(t0, t1));
  return 0;
}
