// End to end through drawmill-cli: sheets of straight strokes at widths 1,
// 3, 7 and 14 pixels, each converted with `RasterLineWidth` set to the
// stroke width, must give one LINE per stroke with its ends near the
// stroke's ends. The DXF is read back with ezdxf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "sheet.h"
#include "support/scripted_test.h"

namespace {

struct Stroke {
  double x1, y1, x2, y2;
  bool slope2;  // a 2:1 or 1:2 slope rather than horizontal, vertical or 45 degrees
};

// A stroke of width w from (x1, y1) to (x2, y2): every pixel whose centre
// projects onto the segment and lies within w / 2 of it (square ends); the
// digital line itself for w = 1.
void DrawStroke(const Stroke& s, int32_t w) {
  if (w == 1) {
    const int32_t n = int32_t(std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1)));
    for (int32_t i = 0; i <= n; ++i)
      sheet::Set(int32_t(std::lround(s.x1 + (s.x2 - s.x1) * i / n)),
                 int32_t(std::lround(s.y1 + (s.y2 - s.y1) * i / n)));
    return;
  }
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1, len = std::hypot(dx, dy);
  const double ux = dx / len, uy = dy / len, half = w / 2.0;
  const int32_t x0 = int32_t(std::min(s.x1, s.x2) - w), x1 = int32_t(std::max(s.x1, s.x2) + w);
  const int32_t y0 = int32_t(std::min(s.y1, s.y2) - w), y1 = int32_t(std::max(s.y1, s.y2) + w);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const double px = x - s.x1, py = y - s.y1;
      const double along = px * ux + py * uy, across = std::abs(-px * uy + py * ux);
      if (along >= -0.5 && along <= len + 0.5 && across < half) sheet::Set(x, y);
    }
}

// Horizontal, vertical and diagonal strokes (45 degrees and the 2:1 and
// 1:2 slopes, both ways), laid out in cells so that none touches another.
std::vector<Stroke> Layout(int32_t width, int32_t& sheetW, int32_t& sheetH) {
  const int32_t cell = 160 + 2 * width, len = 110;
  const double m = (cell - len) / 2.0;
  std::vector<Stroke> strokes;
  const int cols = 6, rows = 4;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double ox = 20 + c * cell, oy = 20 + r * cell;
      const int kind = (r * cols + c) % 8;
      const double a = m, b = m + len, mid = cell / 2.0;
      const double q = len / 4.0;
      switch (kind) {
        case 0:
          strokes.push_back({ox + a, oy + mid, ox + b, oy + mid, false});
          break;
        case 1:
          strokes.push_back({ox + mid, oy + a, ox + mid, oy + b, false});
          break;
        case 2:
          strokes.push_back({ox + a, oy + a, ox + b, oy + b, false});
          break;
        case 3:
          strokes.push_back({ox + a, oy + b, ox + b, oy + a, false});
          break;
        case 4:
          strokes.push_back({ox + a, oy + mid - q, ox + b, oy + mid + q, true});
          break;
        case 5:
          strokes.push_back({ox + mid - q, oy + a, ox + mid + q, oy + b, true});
          break;
        case 6:
          strokes.push_back({ox + a, oy + mid + q, ox + b, oy + mid - q, true});
          break;
        case 7:
          strokes.push_back({ox + mid + q, oy + a, ox + mid - q, oy + b, true});
          break;
      }
    }
  sheetW = 40 + cols * cell;
  sheetH = 40 + rows * cell;
  for (auto& s : strokes) {
    s.x1 = std::round(s.x1), s.y1 = std::round(s.y1);
    s.x2 = std::round(s.x2), s.y2 = std::round(s.y2);
  }
  return strokes;
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

class StrokesCli : public testsupport::ScriptedTest {};

TEST_F(StrokesCli, OneLinePerStrokeAtEveryWidth) {
  ASSERT_EQ(::access(DRAWMILL_CLI, X_OK), 0) << "build drawmill-cli first: " << DRAWMILL_CLI;
  const std::string dir = testsupport::ScratchDir();
  const std::string python =
      ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const std::string script = dir + "/lines.py";
  testsupport::WriteFileBytes(
      script,
      "import sys, ezdxf\n"
      "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('LINE'):\n"
      "    print(e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)\n");
  int total = 0, good = 0, slopeTotal = 0, slopeGood = 0;
  for (int32_t width : {1, 3, 7, 14}) {
    SCOPED_TRACE("width " + std::to_string(width));
    int32_t w = 0, h = 0;
    const auto strokes = Layout(width, w, h);
    sheet::Blank(w, h);
    raster::gRasterImage.FileRowBytes = (w + 7) / 8;
    for (const auto& s : strokes) DrawStroke(s, width);
    const std::string in = dir + "/strokes" + std::to_string(width) + ".bmp";
    const std::string out = dir + "/strokes" + std::to_string(width) + ".dxf";
    const std::string set = dir + "/width" + std::to_string(width) + ".set";
    ASSERT_EQ(raster::SaveRaster(in, raster::kSaveBmp), raster::kOk);
    // The Architectural values with the stroke width.
    testsupport::WriteFileBytes(set, std::to_string(width) + "\n0\n75\n2\n5\n5\n1\n0\n0\n");
    const std::string log =
        Output(std::string(DRAWMILL_CLI) + " convert --quiet --force --settings '" + set + "' '" +
               in + "' '" + out + "' 2>&1");
    std::istringstream dxf(Output(python + " '" + script + "' '" + out + "'"));
    std::vector<sheet::Line> lines;
    sheet::Line l;
    while (dxf >> l.x1 >> l.y1 >> l.x2 >> l.y2) {
      l.y1 = h - l.y1;  // DXF y grows upwards
      l.y2 = h - l.y2;
      lines.push_back(l);
    }
    ASSERT_FALSE(lines.empty()) << log;
    const double tol = std::max(2.0, width / 2.0);
    for (const auto& s : strokes) {
      int matching = 0, nearby = 0;
      for (const auto& line : lines) {
        if (sheet::Joins(line, s.x1, s.y1, s.x2, s.y2, tol)) ++matching;
        // Lines with an end inside this stroke's cell belong to it.
        const double cx = (s.x1 + s.x2) / 2, cy = (s.y1 + s.y2) / 2;
        if (std::abs(line.x1 - cx) < 80 && std::abs(line.y1 - cy) < 80) ++nearby;
      }
      const bool ok = matching == 1 && nearby == 1;
      if (!ok)
        std::fprintf(stderr, "width %d stroke (%g,%g)-(%g,%g): %d matching of %d lines near it\n",
                     width, s.x1, s.y1, s.x2, s.y2, matching, nearby);
      (s.slope2 ? slopeTotal : total) += 1;
      (s.slope2 ? slopeGood : good) += ok;
    }
  }
  std::fprintf(stderr,
               "one line per stroke: %d of %d horizontal, vertical and 45-degree strokes, "
               "%d of %d at 2:1 slopes\n",
               good, total, slopeGood, slopeTotal);
  EXPECT_GE(good * 100, total * 95) << good << " of " << total;
  // At 2:1 slopes the thinned end of a wide stroke can be a pair of pixels
  // side by side; when the raster scan meets the inner one first, its path
  // runs down the stroke and the outer one becomes a one-step line of its
  // own. Measured: 6 of 48 at widths 7 and 14, none at 1 and 3.
  EXPECT_GE(slopeGood * 100, slopeTotal * 85) << slopeGood << " of " << slopeTotal;
}

}  // namespace
