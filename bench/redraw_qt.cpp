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
#include "redraw_drawing.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

constexpr int32_t kWidth = bench::kRedrawWidth, kHeight = bench::kRedrawHeight, kVectors = 50000;
constexpr int32_t kViewWidth = 1600, kViewHeight = 1000, kScrollBar = 16;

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
  bench::OpenRedrawRaster();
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
