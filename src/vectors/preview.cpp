// preview.cpp: the vectors drawn over the faint raster as a palette PNG
// (see svg_writer.h).
//
// Drawing units go back to the loaded image's pixels by the inverse of the
// DXF writer's frame: x = X / scale - TileOffsetX, y = TileRowsBelow +
// Height - Y / scale. One byte per pixel (a palette index), so the preview
// of an A1 scan at 300 dpi takes 70 MB; lines are drawn one pixel wide,
// thicker on large pictures so that they stay visible when shrunk.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "common/files.h"
#include "raster/raster_image.h"
#include "vectors/svg_writer.h"
#include "vectors/vector_scale.h"

namespace vectors {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
// Palette: 0 paper, 1 the raster's ink (faint), 2.. the entity kinds.
constexpr uint8_t kPaper = 0, kFaintInk = 1, kFirstKind = 2;
constexpr unsigned kFaintInkColour = 0xC8C8C8;

struct Canvas {
  int32_t width = 0, height = 0, pen = 1;
  std::vector<uint8_t> pixels;
  void Dot(double x, double y, uint8_t colour) {
    const int32_t cx = int32_t(std::lround(x)), cy = int32_t(std::lround(y));
    const int32_t lo = -(pen - 1) / 2, hi = pen / 2;
    for (int32_t dy = lo; dy <= hi; ++dy)
      for (int32_t dx = lo; dx <= hi; ++dx) {
        const int32_t px = cx + dx, py = cy + dy;
        if (px >= 0 && py >= 0 && px < width && py < height)
          pixels[std::size_t(py) * std::size_t(width) + std::size_t(px)] = colour;
      }
  }
  void Segment(double x0, double y0, double x1, double y1, uint8_t colour) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
      return;
    const double steps = std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
    // Far outside the picture nothing is drawn: no endless loop on a
    // damaged coordinate.
    if (steps > 4.0 * (double(width) + double(height))) return;
    for (double k = 0; k <= steps; ++k) {
      const double t = steps > 0 ? k / steps : 0;
      Dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, colour);
    }
  }
  // Counter-clockwise (y up) from `a0` to `a1` degrees about (cx, cy), in
  // pixel space where y runs down.
  void Arc(double cx, double cy, double r, double a0, double a1, uint8_t colour) {
    double sweep = std::fmod(a1 - a0, 360.0);
    if (sweep <= 0) sweep += 360;
    const int n = int(std::clamp(std::ceil(sweep * kRadiansPerDegree * r / 2), 8.0, 20000.0));
    double px = 0, py = 0;
    for (int k = 0; k <= n; ++k) {
      const double t = (a0 + sweep * k / n) * kRadiansPerDegree;
      const double x = cx + r * std::cos(t), y = cy - r * std::sin(t);
      if (k > 0) Segment(px, py, x, y, colour);
      px = x;
      py = y;
    }
  }
};

struct PngWriter {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
};

bool Encode(PngWriter& w, const Canvas& c) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, w.file);
  png_set_IHDR(w.png, w.info, png_uint_32(c.width), png_uint_32(c.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kFirstKind + std::size(kKindColours)];
  auto set = [&palette](int i, unsigned rgb) {
    palette[i] = {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
  };
  set(kPaper, 0xFFFFFF);
  set(kFaintInk, kFaintInkColour);
  for (std::size_t k = 0; k < std::size(kKindColours); ++k) set(int(kFirstKind + k), kKindColours[k]);
  png_set_PLTE(w.png, w.info, palette, int(std::size(palette)));
  png_write_info(w.png, w.info);
  for (int32_t y = 0; y < c.height; ++y)
    png_write_row(w.png, c.pixels.data() + std::size_t(y) * std::size_t(c.width));
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

int WritePreviewPng(const DxfDrawing& d, const std::string& path) {
  const raster::RasterImage& img = raster::gRasterImage;
  Canvas c;
  const bool haveRaster = img.RasterOpen && !img.Bits.empty();
  c.width = haveRaster ? img.Width : std::max(1, DrawingWidth());
  c.height = haveRaster ? img.Height : std::max(1, DrawingHeight());
  c.pen = std::max(1, std::max(c.width, c.height) / 2500);
  if (!common::TryAllocate(c.pixels, std::size_t(c.width) * std::size_t(c.height), kPaper))
    return kPictureFailed;
  if (haveRaster)
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        if (raster::PixelIsBlack(img, x, y))
          c.pixels[std::size_t(y) * std::size_t(c.width) + std::size_t(x)] = kFaintInk;

  const double scale = gDxfScale > 0 ? gDxfScale : 1;
  const double tileX = img.TileOffsetX, top = double(img.TileRowsBelow) + DrawingHeight();
  auto px = [&](double x) { return x / scale - tileX; };
  auto py = [&](double y) { return top - y / scale; };
  for (const DxfShape& e : d.shapes) {
    const uint8_t colour = uint8_t(kFirstKind + e.kind);
    switch (e.kind) {
      case DxfShape::Line:
        c.Segment(px(e.points[0].first), py(e.points[0].second), px(e.points[1].first),
                  py(e.points[1].second), colour);
        break;
      case DxfShape::Circle:
        c.Arc(px(e.points[0].first), py(e.points[0].second), e.radius / scale, 0, 360, colour);
        break;
      case DxfShape::Arc:
        c.Arc(px(e.points[0].first), py(e.points[0].second), e.radius / scale, e.startAngle,
              e.endAngle, colour);
        break;
      case DxfShape::Polyline:
        for (std::size_t k = 1; k < e.points.size(); ++k)
          c.Segment(px(e.points[k - 1].first), py(e.points[k - 1].second), px(e.points[k].first),
                    py(e.points[k].second), colour);
        break;
      case DxfShape::Point:
        c.Dot(px(e.points[0].first), py(e.points[0].second), colour);
        break;
      case DxfShape::Text: {
        // The text's box: its height, and 0.7 of it per character along the
        // baseline, turned by the text's angle.
        const double x = px(e.points[0].first), y = py(e.points[0].second);
        const double h = e.height / scale, len = 0.7 * h * double(std::max<std::size_t>(1, e.text.size()));
        const double t = e.angle * kRadiansPerDegree, ux = std::cos(t), uy = -std::sin(t);
        const double corners[4][2] = {{x, y},
                                      {x + len * ux, y + len * uy},
                                      {x + len * ux + h * uy, y + len * uy - h * ux},
                                      {x + h * uy, y - h * ux}};
        for (int k = 0; k < 4; ++k)
          c.Segment(corners[k][0], corners[k][1], corners[(k + 1) % 4][0], corners[(k + 1) % 4][1],
                    colour);
        break;
      }
    }
  }

  PngWriter w;
  common::SaveFile out;
  if (!out.Open(path)) return kPictureFailed;
  w.file = out.Stream();
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (w.png != nullptr) w.info = png_create_info_struct(w.png);
  if (w.png == nullptr || w.info == nullptr || !Encode(w, c)) return kPictureFailed;
  std::fflush(w.file);
  return out.Commit() ? kPictureOk : kPictureFailed;
}

}  // namespace vectors
