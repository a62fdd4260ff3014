// edit_fps_qt.cpp: frames per second of the vector tools' drags in the
// real desktop window (run it under an X server: xvfb-run -a -s "-screen 0
// 1920x1200x24" edit_fps_qt). The drawing is a 10000 x 14000 raster with
// 50000 vectors: a mesh of lines whose nodes each join four lines, and
// circles between them. One frame is one mouse move handed to the shell
// as the window would hand it, the canvas painted onto the window at once,
// and a one-pixel read back from the X server, which returns only after
// the server has put that paint on its screen. Printed per drag: frames,
// seconds, frames per second, and the time of the release (the edit and
// the redraw of what it changed).
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "common/files.h"
#include "display/drawing.h"
#include "display/view.h"
#include "platform/platform.h"
#include "platform/qt/desktop.h"
#include "platform/qt/qt_internal.h"
#include "raster/raster_image.h"
#include "redraw_drawing.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "vectors/grab_tools.h"
#include "vectors/vectors_file.h"

namespace {

constexpr int32_t kWidth = 10000, kHeight = 14000;
// The mesh: kColumns x kRows nodes; every node joins the next to its right
// and the next below, 2 x 24800 lines; 400 circles make it 50000.
constexpr int32_t kColumns = 124, kRows = 200, kStepX = 80, kStepY = 70, kCircles = 400;
constexpr int kFrames = 300;

void MakeRaster() {
  bench::OpenBlankRaster(kWidth, kHeight);
  auto& img = raster::gRasterImage;
  img.RasterPath = "bench.tif";
  // Ink along every mesh line, two pixels wide, as a scan would hold it.
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      if ((x % kStepX < 2 && x / kStepX < kColumns) || (y % kStepY < 2 && y / kStepY < kRows))
        img.Bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] &=
            uint8_t(~(0x80u >> (x % 8)));
}

int32_t MakeVectors() {
  if (vectors::Reset() != vectors::kOk) std::abort();
  vectors::gVectorsWorkFile.VectorsOpen = true;
  vectors::SeekEnd();
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kColumns; ++c) {
      const double x = c * kStepX, y = r * kStepY;
      vectors::AppendRecord(vectors::kLine, x, y, x + kStepX, y, 1);
      vectors::AppendRecord(vectors::kLine, x, y, x, y + kStepY, 1);
    }
  std::mt19937 rng(5);
  for (int i = 0; i < kCircles; ++i) {
    const double x = double(rng() % kColumns) * kStepX + 20, y = double(rng() % kRows) * kStepY + 15;
    vectors::AppendRecord(vectors::kCircle, x, y, x + 40, y + 40, 1);
  }
  vectors::Flush();
  return vectors::gVectorsWorkFile.RecordCount;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// One frame on the screen: the paint done and read back from the server.
void ShowFrame() {
  auto& s = platform::qt::State();
  s.window->Client()->repaint();
  (void)QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1, 1);
}

// The screen point of image pixel (x, y) in the client.
platform::ScreenPoint On(int32_t x, int32_t y) {
  display::Cell c = display::CellOf(x, y);
  return {c.CentreX, c.CentreY};
}

// A drag of `kFrames` moves from (x0, y0) round a circle of `reach`
// pixels and back, with `tool` chosen; prints the figures.
void Measure(const char* what, int tool, int32_t x0, int32_t y0, int32_t reach) {
  if (tool != 0 && shell::gShellFlags.ActiveTool != tool) shell::Dispatch(tool);
  display::RedrawView();
  ShowFrame();
  const platform::ScreenPoint a = On(x0, y0);
  const display::ImagePoint pick = display::ScreenToImage(a.X, a.Y);
  const std::size_t following =
      tool == 197 ? vectors::AttachedEnds({pick.X, pick.Y}, display::gDisplay.GrabSnap, true).size()
                  : 0;
  shell::MouseMove(a.X, a.Y, false);
  shell::LeftDown(a.X, a.Y);
  QElapsedTimer t;
  t.start();
  platform::ScreenPoint p = a;
  for (int i = 1; i <= kFrames; ++i) {
    const double turn = 6.283185307 * i / kFrames;
    p = On(x0 + int32_t(reach * std::sin(turn)), y0 + int32_t(reach * (1 - std::cos(turn)) / 2));
    shell::MouseMove(p.X, p.Y, true);
    ShowFrame();
  }
  const double seconds = double(t.nsecsElapsed()) / 1e9;
  t.restart();
  shell::LeftUp(p.X, p.Y);
  ShowFrame();
  const double release = double(t.nsecsElapsed()) / 1e6;
  std::printf("%-34s %4d frames %6.3f s %7.1f frames/s  release %6.1f ms", what, kFrames,
              seconds, kFrames / seconds, release);
  if (tool == 197) std::printf("  (%zu lines follow the mouse)", following);
  std::printf("\n");
  std::fflush(stdout);
  // The edit is taken back so that every drag starts on the same drawing.
  shell::Dispatch(164);
  Settle();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  platform::qt::test::SetTestMode(true);  // start-up messages are recorded, not shown
  const std::string data = common::DataFolderBesideProgram();
  platform::qt::CreateMainWindow(data + "/help");
  platform::SetWindowEvents(shell::MakeWindowEvents());
  platform::qt::ShowMainWindowMaximized();
  Settle();
  shell::StartUp(data, "bench");
  Settle();
  MakeRaster();
  const int32_t records = MakeVectors();
  display::PushHistory();
  shell::Dispatch(172);  // vector edit mode
  shell::ViewCommand(119);
  shell::Dispatch(278);  // draw mode
  Settle();
  const auto& v = display::gView;
  std::printf("drawing %d x %d, %d vector records; view %d x %d points\n", kWidth, kHeight,
              records, v.ViewWidth, v.ViewHeight);

  const int32_t nx = 60 * kStepX, ny = 100 * kStepY;  // a mesh node, four lines meet
  for (int zoomed = 0; zoomed < 2; ++zoomed) {
    if (zoomed) {
      raster::gWorkWindow = {nx - 800, ny - 500, nx + 799, ny + 499};
      display::PushHistory();
    } else {
      raster::gWorkWindow = {0, 0, kWidth - 1, kHeight - 1};
    }
    display::RefreshDerived();
    display::RedrawView();
    Settle();
    std::printf("-- %s: scale %.4f\n", zoomed ? "zoomed to 1600 x 1000 pixels" : "whole drawing",
                display::gView.Scale);
    const int32_t reach = zoomed ? 300 : 3000;
    // Where one screen point covers many pixels the press lands on the
    // first pixel of its point: the snap of 8 and a node found there.
    shell::Dispatch(206);
    int32_t gx = nx, gy = ny;
    for (int k = 0; k < 40; ++k) {
      const platform::ScreenPoint a = On(gx, gy);
      const display::ImagePoint q = display::ScreenToImage(a.X, a.Y);
      if (vectors::AttachedEnds({q.X, q.Y}, 8, true).size() == 4) break;
      gx += kStepX;
      if (k % 8 == 7) gx = nx, gy += kStepY;
    }
    Measure("grab point drag (197)", 197, gx, gy, reach);
    shell::Dispatch(278);
    Measure("line rubber band (267)", 267, nx + 10, ny + 10, reach);
    Measure("rectangle rubber band (269)", 269, nx + 10, ny + 10, reach);
    Measure("circle rubber band (270)", 270, nx + 10, ny + 10, reach);
  }
  return 0;
}
