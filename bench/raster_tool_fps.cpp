// raster_tool_fps.cpp: frames per second of a freehand drag with the
// raster pen on a 10000 x 14000 drawing, in the desktop program's real
// window (run it under an X server: xvfb-run -a -s "-screen 0 1920x1200x24").
//
// Each frame is one mouse move sent to the view with the left button held,
// then the event loop run until the window has painted it (the move's pen
// line drawn into the image, the edited rectangle and the program's cursor
// redrawn, the canvas flushed to the X server). The drag runs at three
// zooms: the whole drawing, scale 1, and scale 10. Prints one line per zoom:
// frames, seconds, frames per second.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "common/files.h"
#include "display/view.h"
#include "platform/platform.h"
#include "platform/qt/desktop.h"
#include "platform/qt/qt_internal.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "redraw_drawing.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/shell.h"

namespace {

constexpr int32_t kWidth = bench::kRedrawWidth, kHeight = bench::kRedrawHeight;
constexpr int kFrames = 400;

// The drawing of the redraw benchmark: a 3-pixel grid every 250 pixels,
// hatching in some cells, scattered specks; saved once as a BMP.
std::string MakeDrawing() {
  bench::OpenRedrawRaster();
  const std::string path = platform::PrivateTempDir() + "/drawing.bmp";
  if (raster::SaveRaster(path, raster::kSaveBmp) != raster::kOk) std::abort();
  raster::ResetRasterStore();
  return path;
}

QWidget* Client() { return platform::qt::State().window->Client(); }

// Counts the paint events of the view, so that a frame that was never
// painted is not counted as one.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};
PaintCounter* gCounter = nullptr;

void Send(QEvent::Type type, QPoint p, Qt::MouseButtons held) {
  QMouseEvent e(type, p, Client()->mapToGlobal(p),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(Client(), &e);
}

// A drag of `kFrames` moves along a spiral (radius 40 to 240 points) in the
// middle of the picture.
void MeasureDrag(const char* zoom) {
  // About the middle of the window's picture (which need not fill the view).
  const auto& w = raster::gWorkWindow;
  const display::ImagePoint c = display::ImageToScreen((w.Left + w.Right) / 2.0,
                                                       (w.Top + w.Bottom) / 2.0);
  const int cx = c.X, cy = c.Y;
  auto at = [&](int i) {
    const double t = i * 0.05, r = 40 + i * 0.5;
    return QPoint(cx + int(r * std::cos(t)), cy + int(r * std::sin(t)));
  };
  Send(QEvent::MouseMove, at(0), Qt::NoButton);
  Send(QEvent::MouseButtonPress, at(0), Qt::LeftButton);
  QApplication::processEvents();
  QElapsedTimer clock;
  const int paintsBefore = gCounter->paints;
  clock.start();
  for (int i = 1; i <= kFrames; ++i) {
    Send(QEvent::MouseMove, at(i), Qt::LeftButton);
    QApplication::processEvents();  // the paint the move asked for
    QGuiApplication::sync();        // and the X server has it
  }
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  const int painted = gCounter->paints - paintsBefore;
  Send(QEvent::MouseButtonRelease, at(kFrames), Qt::NoButton);
  QApplication::processEvents();
  std::printf("%-14s scale %8.4f  %d moves  %d painted  %.3f s  %.1f frames per second\n", zoom,
              display::gView.Scale, kFrames, painted, seconds, painted / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::qt::test::SetTestMode(true);  // start-up messages are recorded, not shown
  const std::string data = common::DataFolderBesideProgram();
  platform::qt::CreateMainWindow(data + "/help");
  platform::SetWindowEvents(shell::MakeWindowEvents());
  platform::qt::ShowMainWindowMaximized();
  QApplication::processEvents();
  PaintCounter counter;
  gCounter = &counter;
  Client()->installEventFilter(&counter);
  shell::StartUp(data, "bench");
  const std::string drawing = MakeDrawing();
  if (shell::LoadRaster(drawing) != raster::kOk) return 1;
  QApplication::processEvents();
  shell::Dispatch(276);  // raster draw mode
  shell::Dispatch(167);  // pen x 3
  shell::Dispatch(263);  // freehand
  std::printf("view %d x %d points, drawing %d x %d pixels\n", display::gView.ViewWidth,
              display::gView.ViewHeight, kWidth, kHeight);
  MeasureDrag("whole drawing");
  auto zoomTo = [](int32_t left, int32_t top, int32_t side) {
    const auto& v = display::gView;
    raster::gWorkWindow = {left, top, left + v.ViewWidth / side - 1,
                           top + v.ViewHeight / side - 1};
    display::PushHistory();
    shell::Dispatch(222);  // ReDraw
    QApplication::processEvents();
  };
  zoomTo(4000, 6000, 1);
  MeasureDrag("scale 1");
  zoomTo(4000, 6000, 10);
  MeasureDrag("scale 10");
  return 0;
}
