// raster_file_bench.cpp: reading and writing a large Group 4 TIFF, a
// 10000 x 14000 drawing (a ruled sheet with boxes and diagonals), in
// megapixels per second. Build with -DDRAWMILL_BENCH=ON in a Release tree
// and run bench/raster_file_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"

namespace {

constexpr int32_t kWidth = 10000, kHeight = 14000;

// A drawing-like picture: a 200-pixel grid of 3-pixel lines, a box every
// 1000 pixels and a diagonal across each 1000-pixel cell.
void DrawSheet() {
  auto& img = raster::gRasterImage;
  img.Width = kWidth;
  img.Height = kHeight;
  if (raster::AllocateImage() != raster::kOk) return;
  img.FileRowBytes = img.Stride;
  img.RasterOpen = true;
  raster::ResetWorkWindow();
  auto& w = raster::gWorkWindow;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool grid = x % 200 < 3 || y % 200 < 3;
      const bool box = (x % 1000 > 100 && x % 1000 < 400 && (y % 1000 == 150 || y % 1000 == 350));
      const bool diagonal = (x % 1000) == (y % 1000);
      if (grid || box || diagonal) raster::MakeBlack(img, w, x, y);
    }
}

std::string SheetPath() { return platform::PrivateTempDir() + "/sheet.tif"; }

void BM_WriteG4Tiff(benchmark::State& state) {
  platform::script::SetStrict(false);
  DrawSheet();
  for (auto _ : state) {
    if (raster::SaveRaster(SheetPath(), raster::kSaveTifG4) != raster::kOk)
      state.SkipWithError("write failed");
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteG4Tiff)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadG4Tiff(benchmark::State& state) {
  platform::script::SetStrict(false);
  DrawSheet();
  if (raster::SaveRaster(SheetPath(), raster::kSaveTifG4) != raster::kOk)
    state.SkipWithError("write failed");
  for (auto _ : state) {
    if (raster::LoadRaster(SheetPath()) != raster::kOk) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(raster::gRasterImage.Bits.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadG4Tiff)->Unit(benchmark::kMillisecond)->Iterations(3);

// A real page for comparison: the ITU chart 8 (1728 x 2376, Group 4, a
// handwritten memo with a large black block).
void BM_ReadFaxChart(benchmark::State& state) {
  platform::script::SetStrict(false);
  const std::string path = std::string(DRAWMILL_TESTDATA) + "/fax_ccitt/CCITT_8.TIF";
  for (auto _ : state) {
    if (raster::LoadRaster(path) != raster::kOk) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(raster::gRasterImage.Bits.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(1728.0 * 2376 / 1e6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadFaxChart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
