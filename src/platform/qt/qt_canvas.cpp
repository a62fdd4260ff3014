// qt_canvas.cpp: the drawing surface: every drawing call of platform.h
// paints into the off-screen canvas (a 32-bit QImage of the client's size),
// which the client area copies to the screen when it paints.
//
// XOR mode uses the raster operation source-xor-destination, so a figure
// drawn twice in white leaves the canvas as it was. The 1-bit blit writes
// the canvas's pixels directly: for each screen pixel it combines every
// image pixel that maps onto it, black winning, so a one-pixel line stays
// visible however far the view is reduced.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/qt_internal.h"

namespace platform::qt {
namespace {

QColor ToQColor(Rgb c) { return QColor(c.R, c.G, c.B); }

QRect Inclusive(int32_t l, int32_t t, int32_t r, int32_t b) {
  return QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r), std::max(t, b)));
}

// The painter keeps the pen between calls; it is set again only when the
// colour changed (50000 vectors make 50000 drawing calls).
void ApplyPen(QPainter& p) {
  auto& s = State();
  if (s.penApplied && p.pen().color() == s.pen) return;
  QPen pen(s.pen);
  pen.setWidth(0);  // cosmetic one-point pen
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  s.penApplied = true;
}

QFont FontOfHeight(int32_t height) {
  QFont f(SansFamily());
  f.setPixelSize(std::max(1, int(height)));
  return f;
}

// True when any pixel from column lo to hi (inclusive, image columns
// relative to bit 0 of `row`) is black (a 0 bit).
bool AnyBlack(const uint8_t* row, int32_t lo, int32_t hi) {
  int32_t b0 = lo >> 3, b1 = hi >> 3;
  uint8_t first = uint8_t(0xFFu >> (lo & 7));
  uint8_t last = uint8_t(0xFFu << (7 - (hi & 7)));
  if (b0 == b1) return (row[b0] & (first & last)) != (first & last);
  if ((row[b0] & first) != first) return true;
  for (int32_t b = b0 + 1; b < b1; ++b)
    if (row[b] != 0xFF) return true;
  return (row[b1] & last) != last;
}

// For each screen coordinate from `begin` the first and last image
// coordinates that map onto it.
struct Spans {
  int32_t begin = 0;
  std::vector<int32_t> lo, hi;
};
void MapSpans(double scale, int32_t origin, int32_t screenOrigin, int32_t first, int32_t last,
              Spans& s) {
  s.lo.clear();
  s.hi.clear();
  s.begin = MapToScreen(scale, origin, screenOrigin, first);
  int32_t a = s.begin;
  for (int32_t v = first; v <= last; ++v) {
    const int32_t next = MapToScreen(scale, origin, screenOrigin, v + 1);
    const int32_t b = std::max(next, a + 1);
    for (int32_t p = a; p < b; ++p) {
      std::size_t i = std::size_t(p - s.begin);
      if (i >= s.lo.size()) {
        s.lo.push_back(v);
        s.hi.push_back(v);
      } else {
        s.hi[i] = v;
      }
    }
    a = next;
  }
}

// The column spans of the last blit: the strips of one raster redraw share
// their columns, so they are worked out once per redraw.
struct ColumnCache {
  double scale = 0;
  int32_t origin = 0, screenOrigin = 0, first = 0, last = -1;
  Spans spans;
};
const Spans& ColumnSpans(double scale, int32_t origin, int32_t screenOrigin, int32_t first,
                         int32_t last) {
  static ColumnCache c;
  if (c.scale != scale || c.origin != origin || c.screenOrigin != screenOrigin ||
      c.first != first || c.last != last) {
    MapSpans(scale, origin, screenOrigin, first, last, c.spans);
    c.scale = scale;
    c.origin = origin;
    c.screenOrigin = screenOrigin;
    c.first = first;
    c.last = last;
  }
  return c.spans;
}

// Lines wait here and go to the painter in one call (a redraw makes tens
// of thousands of them); every other drawing call sends them first.
std::vector<QLine>& PendingLines() {
  static std::vector<QLine> lines;
  return lines;
}

}  // namespace

// The painter on the canvas, opened on demand, without sending the batch.
QPainter& OpenPainter() {
  auto& s = State();
  if (!s.painter) {
    s.painter = std::make_unique<QPainter>(&s.canvas);
    s.painter->setRenderHint(QPainter::Antialiasing, false);
    s.painter->setRenderHint(QPainter::TextAntialiasing, true);
    if (s.clipOn) s.painter->setClipRect(s.clip);
    s.painter->setCompositionMode(s.xorMode ? QPainter::RasterOp_SourceXorDestination
                                            : QPainter::CompositionMode_SourceOver);
  }
  return *s.painter;
}

void FlushLines() {
  auto& lines = PendingLines();
  if (lines.empty()) return;
  QPainter& p = OpenPainter();
  ApplyPen(p);
  p.drawLines(lines.data(), int(lines.size()));
  lines.clear();
}

void EndPainter() {
  FlushLines();
  State().painter.reset();
  State().penApplied = false;
}

// Every drawing call but a line's: the waiting lines go first.
QPainter& Painter() {
  FlushLines();
  return OpenPainter();
}

void ResizeCanvas(const QSize& size) {
  auto& s = State();
  EndPainter();
  if (s.canvas.size() == size) return;
  QImage next(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  next.fill(Qt::white);
  if (!s.canvas.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, s.canvas);
  }
  s.canvas = next;
}

}  // namespace platform::qt

namespace platform {
using qt::Painter;
using qt::State;

void SetClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  qt::FlushLines();
  auto& s = State();
  s.clip = qt::Inclusive(l, t, r, b);
  s.clipOn = true;
  Painter().setClipRect(s.clip);
}

void ResetClip() {
  qt::FlushLines();
  auto& s = State();
  s.clipOn = false;
  if (s.painter) s.painter->setClipping(false);
}

void SetPen(Rgb colour) {
  const QColor c = qt::ToQColor(colour);
  if (c != State().pen) qt::FlushLines();
  State().pen = c;
}

void SetXorMode(bool on) {
  qt::FlushLines();
  auto& s = State();
  s.xorMode = on;
  if (s.painter)
    s.painter->setCompositionMode(on ? QPainter::RasterOp_SourceXorDestination
                                     : QPainter::CompositionMode_SourceOver);
}

void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, Rgb colour) {
  Painter().fillRect(qt::Inclusive(l, t, r, b), qt::ToQColor(colour));
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2 && y1 == y2) {
    QPainter& p = Painter();
    qt::ApplyPen(p);
    p.drawPoint(x1, y1);
    return;
  }
  qt::PendingLines().emplace_back(x1, y1, x2, y2);
}

void DrawRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  QPainter& p = Painter();
  qt::ApplyPen(p);
  QRect q = qt::Inclusive(l, t, r, b);
  p.drawRect(q.x(), q.y(), q.width() - 1, q.height() - 1);
}

void DrawEllipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  QPainter& p = Painter();
  qt::ApplyPen(p);
  QRect q = qt::Inclusive(l, t, r, b);
  p.drawEllipse(q.x(), q.y(), q.width() - 1, q.height() - 1);
}

void DrawArc(int32_t l, int32_t t, int32_t r, int32_t b, double startDegrees,
             double spanDegrees) {
  QPainter& p = Painter();
  qt::ApplyPen(p);
  QRect q = qt::Inclusive(l, t, r, b);
  p.drawArc(QRect(q.x(), q.y(), q.width() - 1, q.height() - 1), int(std::lround(startDegrees * 16)),
            int(std::lround(spanDegrees * 16)));
}

void DrawPolyline(const ScreenPoint* points, std::size_t count) {
  if (count == 0) return;
  QPainter& p = Painter();
  qt::ApplyPen(p);
  std::vector<QPoint> q;
  q.reserve(count);
  for (std::size_t i = 0; i < count; ++i) q.emplace_back(points[i].X, points[i].Y);
  p.drawPolyline(q.data(), int(q.size()));
}

void DrawFocusRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  auto& s = State();
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white);
  pen.setWidth(0);
  pen.setDashPattern({1, 1});
  p.setPen(pen);
  s.penApplied = false;
  p.setBrush(Qt::NoBrush);
  QRect q = qt::Inclusive(l, t, r, b);
  p.drawRect(q.x(), q.y(), q.width() - 1, q.height() - 1);
  p.setCompositionMode(s.xorMode ? QPainter::RasterOp_SourceXorDestination
                                 : QPainter::CompositionMode_SourceOver);
}

void DrawText(int32_t x, int32_t y, const std::string& text, int32_t height, int32_t escapement,
              Rgb colour) {
  QPainter& p = Painter();
  QFont f = qt::FontOfHeight(height);
  QFontMetrics m(f);
  p.save();
  p.setFont(f);
  p.setPen(qt::ToQColor(colour));
  State().penApplied = false;
  p.translate(x, y);
  p.rotate(-escapement / 10.0);  // Qt turns clockwise on the screen
  p.drawText(0, -m.descent(), QString::fromUtf8(text.data(), int(text.size())));
  p.restore();
}

void TextExtent(const std::string& text, int32_t height, int32_t& width, int32_t& textHeight) {
  QFontMetrics m(qt::FontOfHeight(height));
  width = m.horizontalAdvance(QString::fromUtf8(text.data(), int(text.size())));
  textHeight = m.height();
}

void BlitMono(const MonoBlit& b) {
  auto& s = State();
  if (b.Bits == nullptr || b.Right < b.Left || b.Bottom < b.Top || s.canvas.isNull()) return;
  qt::EndPainter();
  const qt::Spans& cols = qt::ColumnSpans(b.Scale, b.OriginX, b.ScreenX, b.Left, b.Right);
  qt::Spans rows;
  qt::MapSpans(b.Scale, b.OriginY, b.ScreenY, b.Top, b.Bottom, rows);
  QRect bounds = s.canvas.rect();
  if (s.clipOn) bounds = bounds.intersected(s.clip);
  const int32_t firstByte = b.Left / 8;
  const int32_t rowBytes = b.Right / 8 - firstByte + 1;
  std::vector<uint8_t> merged(std::size_t(rowBytes) + 1, 0xFF);
  int32_t mergedLo = -1, mergedHi = -1;
  const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
  for (std::size_t r = 0; r < rows.lo.size(); ++r) {
    const int32_t sy = rows.begin + int32_t(r);
    if (sy < bounds.top() || sy > bounds.bottom()) continue;
    // The image rows of this screen row, combined: a 0 bit in any of them
    // stays 0.
    if (rows.lo[r] != mergedLo || rows.hi[r] != mergedHi) {
      mergedLo = rows.lo[r];
      mergedHi = rows.hi[r];
      const uint8_t* src = b.Bits + std::size_t(mergedLo) * std::size_t(b.Stride) + firstByte;
      std::copy(src, src + rowBytes, merged.begin());
      for (int32_t y = mergedLo + 1; y <= mergedHi; ++y) {
        const uint8_t* more = b.Bits + std::size_t(y) * std::size_t(b.Stride) + firstByte;
        for (int32_t i = 0; i < rowBytes; ++i) merged[std::size_t(i)] &= more[i];
      }
    }
    auto* line = reinterpret_cast<uint32_t*>(s.canvas.scanLine(sy));
    const int32_t bitBase = firstByte * 8;
    for (std::size_t c = 0; c < cols.lo.size(); ++c) {
      const int32_t sx = cols.begin + int32_t(c);
      if (sx < bounds.left() || sx > bounds.right()) continue;
      const bool ink = qt::AnyBlack(merged.data(), cols.lo[c] - bitBase, cols.hi[c] - bitBase);
      switch (b.Op) {
        case BlitOp::Copy: line[sx] = ink ? black : white; break;
        case BlitOp::And: if (ink) line[sx] = black; break;
        case BlitOp::Or: if (!ink) line[sx] = white; break;
      }
    }
  }
}

void PresentCanvas() {
  auto& s = State();
  qt::EndPainter();
  if (s.window && s.window->Client()) s.window->Client()->update();
}

}  // namespace platform
