// raster_cleanup_bench.cpp: speckle removal, rotation by 1.5 degrees and
// scaling by 0.5 on a 10000 x 14000 drawing (an E-size sheet at 300 dpi),
// with ImageMagick's `convert -rotate 1.5` on the same picture in the same
// run for comparison. Build with -DDRAWMILL_BENCH=ON in a Release tree and
// run build/bin/raster_cleanup_bench. The ImageMagick case is skipped when
// /usr/bin/convert is missing; it runs with a private policy that lifts the
// Debian default pixel-cache limits (128 MP) and with at most 8 threads.
//
// The drawing is synthetic and the same in every run: a border, ruled
// lines 2..8 pixels thick, diagonals, circles, text-sized strokes, three
// solid areas and 150000 one- to three-pixel specks (about 4 % ink).
#include <benchmark/benchmark.h>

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
#include "raster/rotate_scale.h"
#include "raster/speckle.h"

namespace {

using bench::kHeight;
using bench::kMegapixels;
using bench::kWidth;
using bench::Lcg;
using bench::Sheet;

const std::vector<uint8_t>& Drawing() {
  static const std::vector<uint8_t> bits = [] {
    Sheet s;
    Lcg r;
    s.Box(40, 40, kWidth - 41, 59);
    s.Box(40, kHeight - 60, kWidth - 41, kHeight - 41);
    s.Box(40, 40, 59, kHeight - 41);
    s.Box(kWidth - 60, 40, kWidth - 41, kHeight - 41);
    for (int i = 0; i < 600; ++i) {
      const int32_t t = r.In(2, 8), x = r.In(100, 9000), y = r.In(100, 13800);
      if (i % 2) s.Line(x, y, x + r.In(200, 900), y, t);
      else s.Line(x, y, x, std::min(y + r.In(200, 900), 13900), t);
    }
    for (int i = 0; i < 300; ++i) {
      const int32_t x = r.In(100, 9000), y = r.In(100, 13000);
      s.Line(x, y, x + r.In(-600, 600), y + r.In(100, 800), 3);
    }
    for (int i = 0; i < 200; ++i) {
      const int32_t cx = r.In(500, 9500), cy = r.In(500, 13500), rad = r.In(20, 400);
      for (int a = 0; a < 3600; ++a) {
        const double t = a * 3.14159265358979 / 1800;
        s.Box(int32_t(cx + rad * std::cos(t)), int32_t(cy + rad * std::sin(t)),
              int32_t(cx + rad * std::cos(t)) + 2, int32_t(cy + rad * std::sin(t)) + 2);
      }
    }
    for (int i = 0; i < 40000; ++i) {  // text-sized strokes: 3 per character
      const int32_t x = r.In(100, 9800), y = r.In(100, 13800);
      for (int k = 0; k < 3; ++k) s.Line(x + r.In(0, 16), y + r.In(0, 24), x + r.In(0, 16), y + r.In(0, 24), 2);
    }
    s.Box(7000, 12500, 9800, 13800);
    s.Box(500, 500, 1500, 900);
    s.Box(4000, 7000, 4300, 9000);
    for (int i = 0; i < 150000; ++i) {
      const int32_t x = r.In(0, kWidth - 1), y = r.In(0, kHeight - 1), n = r.In(1, 3);
      s.Box(x, y, x + n - 1, y + n - 1);
    }
    return s.Bits();
  }();
  return bits;
}

void LoadDrawing() {
  auto& img = raster::gRasterImage;
  img.Width = kWidth;
  img.Height = kHeight;
  img.Stride = raster::StrideFor(kWidth);
  img.ImageBytes = int64_t(img.Stride) * kHeight;
  img.FileRowBytes = (kWidth + 7) / 8;
  img.Bits = Drawing();
  img.RasterOpen = true;
  raster::ResetWorkWindow();
}

void Quiet() {
  platform::script::SetStrict(false);
  platform::script::ClearTranscript();
}

template <class Op>
void RunOnDrawing(benchmark::State& state, Op op) {
  Quiet();
  for (auto _ : state) {
    state.PauseTiming();
    LoadDrawing();
    platform::script::ClearTranscript();
    state.ResumeTiming();
    if (op() < 0) state.SkipWithError("operation failed");
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SpeckleRemoval3(benchmark::State& state) {
  RunOnDrawing(state, [] { return raster::SpeckleRemovalCommand(3); });
}
BENCHMARK(BM_SpeckleRemoval3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_HoleRemoval3(benchmark::State& state) {
  RunOnDrawing(state, [] { return raster::HoleRemovalCommand(3); });
}
BENCHMARK(BM_HoleRemoval3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_Rotate1_5(benchmark::State& state) {
  RunOnDrawing(state, [] { return raster::RotateImage(1.5); });
}
BENCHMARK(BM_Rotate1_5)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_Rotate90(benchmark::State& state) {
  RunOnDrawing(state, [] { return raster::RotateImage(90.0); });
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_Scale0_5(benchmark::State& state) {
  RunOnDrawing(state, [] { return raster::ScaleImage(0.5f, 0.5f); });
}
BENCHMARK(BM_Scale0_5)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// ImageMagick on the same picture as a PBM; the counter `ratio` is its time
// over ours, measured here in the same run.
void BM_ImageMagickRotate1_5(benchmark::State& state) {
  if (std::system("test -x /usr/bin/convert") != 0) {
    state.SkipWithError("ImageMagick not installed");
    return;
  }
  Quiet();
  const std::string dir = platform::PrivateTempDir();
  const std::string in = dir + "/sheet.pbm", out = dir + "/sheet_rotated.pbm";
  const std::string policy = dir + "/magick";
  std::system(("mkdir -p " + policy).c_str());
  if (std::FILE* f = std::fopen((policy + "/policy.xml").c_str(), "w")) {
    std::fputs("<policymap>\n"
               "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
               "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
               "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
               "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
               "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
               "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
               "</policymap>\n",
               f);
    std::fclose(f);
  }
  {
    // PBM: 1 is black, rows padded to bytes, the opposite polarity of ours.
    std::FILE* f = std::fopen(in.c_str(), "wb");
    std::fprintf(f, "P4\n%d %d\n", kWidth, kHeight);
    const auto& bits = Drawing();
    const int32_t stride = raster::StrideFor(kWidth), rowBytes = (kWidth + 7) / 8;
    std::vector<uint8_t> row(std::size_t(rowBytes), 0);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t b = 0; b < rowBytes; ++b) row[std::size_t(b)] = uint8_t(~bits[std::size_t(y) * stride + b]);
      std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
  }
  const std::string command = "MAGICK_CONFIGURE_PATH=" + policy +
                              " /usr/bin/convert -limit thread 8 " + in + " -rotate 1.5 " + out;
  double magickSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    magickSeconds += s;
  }
  LoadDrawing();
  const auto t0 = std::chrono::steady_clock::now();
  if (raster::RotateImage(1.5) < 0) state.SkipWithError("rotation failed");
  const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.counters["Mpx/s"] =
      benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawmill_s"] = ours;
  state.counters["ratio"] = magickSeconds / double(state.iterations()) / ours;
  std::remove(in.c_str());
  std::remove(out.c_str());
}
BENCHMARK(BM_ImageMagickRotate1_5)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
