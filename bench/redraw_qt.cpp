// redraw_qt.cpp: how long a redraw of the view takes through the desktop
// program's drawing surface (the Qt platform on an offscreen canvas): a
// 10000 x 14000 raster with 50000 vectors, viewed whole, zoomed and with
// one image alone. The view is 1600 x 1000 points, a maximised window on
// a common screen. The copy of the canvas to the screen is measured apart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <random>

#include "display/drawing.h"
#include "display/view.h"
#include "platform/qt/qt_internal.h"
#include "raster/raster_image.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

constexpr int32_t kWidth = 10000, kHeight = 14000, kVectors = 50000;
constexpr int32_t kViewWidth = 1600, kViewHeight = 1000, kScrollBar = 16;

// A drawing-like raster: a 3-pixel grid every 250 pixels, one-pixel
// hatching every 40 pixels in some cells, and scattered specks.
void MakeRaster() {
  auto& img = raster::gRasterImage;
  img.Width = kWidth;
  img.Height = kHeight;
  img.Stride = raster::StrideFor(kWidth);
  img.FileRowBytes = img.Stride;
  img.ImageBytes = int64_t(img.Stride) * kHeight;
  img.Planes = img.BitsPerPixel = 1;
  if (raster::AllocateImage() != raster::kOk) std::abort();
  img.RasterOpen = true;
  raster::ResetWorkWindow();
  auto black = [&img](int32_t x, int32_t y) {
    img.Bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] &=
        uint8_t(~(0x80u >> (x % 8)));
  };
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      if (x % 250 < 3 || y % 250 < 3 || ((x / 250 + y / 250) % 3 == 0 && (x + y) % 40 == 0))
        black(x, y);
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) black(int32_t(rng() % kWidth), int32_t(rng() % kHeight));
}

// 50000 entities: mostly lines, some polyline segments, arcs and circles.
void MakeVectors() {
  if (vectors::Reset() != vectors::kOk) std::abort();
  vectors::gVectorsWorkFile.VectorsOpen = true;
  std::mt19937 rng(11);
  auto coord = [&rng](int32_t limit) { return double(rng() % uint32_t(limit)); };
  for (int i = 0; i < kVectors; ++i) {
    double x = coord(kWidth - 200), y = coord(kHeight - 200);
    switch (i % 10) {
      case 0:
        vectors::AppendRecord(vectors::kCircle, x, y, x + 40, y + 40, 1);
        break;
      case 1:
        vectors::AppendRecord(vectors::kArc, x + 50, y + 50, 50, 0, 1);
        vectors::AppendRecord(vectors::kArc, x + 100, y + 50, x + 50, y, 2);
        break;
      case 2:
        vectors::AppendRecord(vectors::kPolySegment, x, y, x + 60, y + 10, 1);
        break;
      default:
        vectors::AppendRecord(vectors::kLine, x, y, x + coord(180), y + coord(180), 1);
        break;
    }
  }
  vectors::Flush();
}

void SetUpDrawing() {
  static bool done = false;
  if (done) return;
  done = true;
  raster::ResetRasterStore();
  vectors::ResetVectorsStore();
  vectors::ResetVectorScale();
  display::ResetView();
  display::ResetDisplay();
  MakeRaster();
  MakeVectors();
  const int32_t w = kViewWidth + kScrollBar + 1;
  const int32_t h = kViewHeight + display::kStatusBarHeight + display::kToolbarHeight + kScrollBar + 1;
  platform::qt::ResizeCanvas(QSize(w, h));
  display::Layout(w, h, kScrollBar, kScrollBar);
}

void View(bool raster, bool vectors, raster::WorkWindow w) {
  SetUpDrawing();
  auto& d = display::gDisplay;
  d.ShowBoth = raster && vectors;
  d.ShowRaster = raster;
  d.ShowVectors = vectors;
  raster::gWorkWindow = w;
  display::RefreshDerived();
}

void Redraw(benchmark::State& state) {
  for (auto _ : state) {
    display::RedrawView();
    platform::qt::EndPainter();
  }
  state.counters["scale"] = display::gView.Scale;
}

constexpr raster::WorkWindow kWhole{0, 0, kWidth - 1, kHeight - 1};
constexpr raster::WorkWindow kZoomed{4000, 6000, 5599, 6999};  // 1600 x 1000: scale 1
constexpr raster::WorkWindow kDeep{4000, 6000, 4159, 6099};     // scale 10

void BM_WholeRasterOnly(benchmark::State& s) { View(true, false, kWhole); Redraw(s); }
void BM_WholeVectorsOnly(benchmark::State& s) { View(false, true, kWhole); Redraw(s); }
void BM_WholeBoth(benchmark::State& s) { View(true, true, kWhole); Redraw(s); }
void BM_ZoomedBoth(benchmark::State& s) { View(true, true, kZoomed); Redraw(s); }
void BM_DeepZoomBoth(benchmark::State& s) { View(true, true, kDeep); Redraw(s); }

// The paint event's part: the canvas copied onto a window-sized surface.
void BM_CanvasToScreen(benchmark::State& state) {
  SetUpDrawing();
  const QImage& canvas = platform::qt::State().canvas;
  QImage screen(canvas.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&screen);
    p.drawImage(0, 0, canvas);
  }
}

BENCHMARK(BM_WholeRasterOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeVectorsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeBoth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedBoth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepZoomBoth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasToScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::qt::test::SetTestMode(true);  // messages are recorded, never shown
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
