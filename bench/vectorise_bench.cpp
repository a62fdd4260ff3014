// vectorise_bench.cpp: thinning, right-angle repair, tracking and line
// fitting, each on its own and as the whole conversion run, on a 10000 x
// 14000 drawing (an A0 sheet at 300 dpi), with peak memory; and in the
// same run scikit-image's `skeletonize` on the same picture for
// comparison. Build with -DDRAWMILL_BENCH=ON in a Release tree and run
// build/bin/vectorise_bench. The scikit-image case is skipped when
// /usr/bin/python3 cannot import skimage (Debian: python3-skimage).
//
// The drawing is synthetic and the same in every run: a border, a grid of
// ruled lines 3 to 7 pixels thick, diagonals, circles and text-sized
// strokes (about 4 % ink). `RasterLineWidth` is 7, so thinning runs 5
// passes as a run of the Architectural preset would.
#include <sys/resource.h>
#include <unistd.h>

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
#include "vectorise/line_fitting.h"
#include "vectorise/path_tracking.h"
#include "vectorise/right_angle.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace {

using bench::kHeight;
using bench::kLineWidth;
using bench::kMegapixels;
using bench::kWidth;
using bench::MakeDrawing;
using bench::Sheet;

using bench::Seconds;

void Report(const char* what, double s) {
  std::printf("%-34s %8.3f s  %8.1f MP/s\n", what, s, kMegapixels / s);
}

int64_t gSteps = 0;
int CountStep(int32_t, int32_t, int32_t, int32_t) {
  ++gSteps;
  return 0;
}

void LoadInto(const Sheet& s) {
  auto& img = raster::gRasterImage;
  img.Width = kWidth;
  img.Height = kHeight;
  img.Stride = s.Stride();
  img.ImageBytes = int64_t(s.Bits().size());
  if (raster::AllocateImage() != raster::kOk) std::abort();
  img.Bits = s.Bits();
  img.FileRowBytes = (kWidth + 7) / 8;
  img.RasterOpen = true;
  img.RasterPath = "bench.bmp";
  img.RasterFileName = "bench.bmp";
  raster::ResetWorkWindow();
}

// scikit-image's skeletonize on the same picture, timed inside Python
// (the file reading is not counted). Returns the seconds, or -1.
double SkimageSeconds(const Sheet& s) {
  if (std::system("/usr/bin/python3 -c 'import skimage' 2>/dev/null") != 0) return -1;
  const std::string dir = platform::PrivateTempDir();
  const std::string pbm = dir + "/bench.pbm", py = dir + "/skel.py", out = dir + "/skel.txt";
  FILE* f = std::fopen(pbm.c_str(), "wb");
  std::fprintf(f, "P4\n%d %d\n", kWidth, kHeight);
  const int32_t rowBytes = (kWidth + 7) / 8;
  std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes));
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t b = 0; b < rowBytes; ++b)
      row[std::size_t(b)] = uint8_t(~s.Bits()[std::size_t(y) * s.Stride() + std::size_t(b)]);
    std::fwrite(row.data(), 1, row.size(), f);  // PBM: 1 is ink
  }
  std::fclose(f);
  f = std::fopen(py.c_str(), "w");
  std::fprintf(f,
               "import sys, time, numpy as np\n"
               "from skimage.morphology import skeletonize\n"
               "data = open(sys.argv[1], 'rb').read()\n"
               "w, h = %d, %d\n"
               "bits = np.frombuffer(data[len(data) - h * ((w + 7) // 8):], dtype=np.uint8)\n"
               "img = np.unpackbits(bits.reshape(h, (w + 7) // 8), axis=1)[:, :w].astype(bool)\n"
               "t = time.perf_counter(); sk = skeletonize(img); t = time.perf_counter() - t\n"
               "open(sys.argv[2], 'w').write('%%f %%d\\n' %% (t, int(sk.sum())))\n",
               kWidth, kHeight);
  std::fclose(f);
  const std::string cmd = "/usr/bin/python3 " + py + " " + pbm + " " + out;
  if (std::system(cmd.c_str()) != 0) return -1;
  double t = -1;
  long pixels = 0;
  f = std::fopen(out.c_str(), "r");
  if (f != nullptr) {
    if (std::fscanf(f, "%lf %ld", &t, &pixels) != 2) t = -1;
    std::fclose(f);
  }
  std::printf("%-34s %ld skeleton pixels\n", "scikit-image skeletonize", pixels);
  std::remove(pbm.c_str());
  return t;
}

}  // namespace

int main() {
  platform::script::SetStrict(false);
  settings::ResetSettings();
  auto& vs = settings::gVectorSettings;
  vs.RasterLineWidth = kLineWidth;
  const Sheet sheet = MakeDrawing();
  int64_t ink = 0;
  for (uint8_t b : sheet.Bits()) ink += 8 - __builtin_popcount(b);
  std::printf("drawing %d x %d (%.0f MP), %.1f %% ink, RasterLineWidth %d\n", kWidth, kHeight,
              kMegapixels, 100.0 * double(ink) / (double(kWidth) * kHeight), kLineWidth);

  LoadInto(sheet);
  auto& buffers = raster::gRasterBuffers;
  buffers.UndoCopy = raster::gRasterImage.Bits;
  auto t0 = std::chrono::steady_clock::now();
  (void)raster::ThinImage((kLineWidth + 1) / 2, raster::kThinThenInterior, 0);
  auto t1 = std::chrono::steady_clock::now();
  vectorise::RightAnglePass1();
  vectorise::RightAnglePass2();
  auto t2 = std::chrono::steady_clock::now();
  const double thin = Seconds(t0, t1), repair = Seconds(t1, t2);
  buffers.PreparedCopy = raster::gRasterImage.Bits;
  int64_t skeleton = 0;
  for (uint8_t b : buffers.PreparedCopy) skeleton += 8 - __builtin_popcount(b);

  // Tracking alone (steps counted, not fitted), then tracking with fitting.
  vectorise::gSegmentSink = CountStep;
  t0 = std::chrono::steady_clock::now();
  vectorise::TrackPaths();
  t1 = std::chrono::steady_clock::now();
  vectorise::gSegmentSink = nullptr;
  const double track = Seconds(t0, t1);
  raster::gRasterImage.Bits = buffers.PreparedCopy;
  if (vectors::Reset() != vectors::kOk) return 1;
  vectorise::ResetLineBatch();
  vectorise::gOptimiseBatch = nullptr;
  t0 = std::chrono::steady_clock::now();
  vectorise::TrackPaths();
  vectorise::FinishBatch();
  t1 = std::chrono::steady_clock::now();
  const double trackFit = Seconds(t0, t1);
  const int32_t fitted = vectors::gVectorsWorkFile.RecordCount;

  // The whole run as "&Vectorisation": masking, thinning, repair,
  // tracking, fitting, optimisation, arcs.
  raster::ReleaseImage();
  LoadInto(sheet);
  if (vectors::Reset() != vectors::kOk) return 1;
  vectorise::gRunState.ResultsMessageOff = 1;
  t0 = std::chrono::steady_clock::now();
  (void)vectorise::RunVectoriseCommand();
  t1 = std::chrono::steady_clock::now();
  const double whole = Seconds(t0, t1);
  const auto counts = vectors::CountEntities(0);

  std::printf(
      "skeleton %lld pixels; %lld steps; %d lines fitted; run: %.0f lines, %.0f arcs, "
      "%.0f circles\n",
      (long long)skeleton, (long long)gSteps, fitted, counts.Lines, counts.Arcs, counts.Circles);
  Report("thinning (5 passes, mode 2)", thin);
  Report("right-angle passes 1 and 2", repair);
  Report("tracking", track);
  Report("line fitting (tracking + fitting - tracking)", trackFit - track);
  Report("whole conversion run", whole);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%-34s %8.1f MiB\n", "peak resident memory", ru.ru_maxrss / 1024.0);

  const double sk = SkimageSeconds(sheet);
  if (sk > 0) {
    Report("scikit-image skeletonize", sk);
    std::printf("%-34s %8.2f\n", "thinning time / skeletonize time", thin / sk);
  } else {
    std::printf("scikit-image skeletonize: skipped (no skimage for /usr/bin/python3)\n");
  }
  return 0;
}
