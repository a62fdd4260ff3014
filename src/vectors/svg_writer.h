// svg_writer.h: looking at a drawing without a CAD program: an SVG of the
// vectors, and a PNG preview of the vectors over the faint raster.
//
// Both are made from the DXF the program writes (dxf_writer.h), read back
// entity by entity, so they show exactly the geometry of the DXF: the same
// scale, the same whole-pixel coordinates, the same arc angles. The SVG is
// in drawing units with y turned down ($EXTMAX y - y); the preview maps
// drawing units back to the raster's pixels.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vectors {

inline constexpr int kPictureOk = 0;
inline constexpr int kPictureFailed = -1;

// One entity of a DXF, in drawing units (y up).
struct DxfShape {
  enum Kind { Line, Circle, Arc, Polyline, Point, Text } kind = Line;
  std::vector<std::pair<double, double>> points;  // ends, centre, vertices, insertion
  double radius = 0;
  double startAngle = 0, endAngle = 0;  // arcs: degrees, counter-clockwise
  double height = 0, angle = 0;         // texts
  std::string text;
};
struct DxfDrawing {
  double extentX = 0, extentY = 0;  // $EXTMAX
  std::vector<DxfShape> shapes;
};

// Reads the LINE, CIRCLE, ARC, POLYLINE (VERTEX ... SEQEND), POINT and TEXT
// entities and $EXTMAX of a DXF (group-code/value pairs, LF or CR LF).
// kPictureOk, or kPictureFailed when the file cannot be read.
[[nodiscard]] int ReadDxfShapes(const std::string& path, DxfDrawing& drawing);

// Writes `drawing` as SVG to `path` (atomically). kPictureOk or
// kPictureFailed.
[[nodiscard]] int WriteSvg(const DxfDrawing& drawing, const std::string& path);

// Writes `drawing` over the raster in `gRasterImage` (its ink a faint grey;
// without a raster on the canvas), one colour per entity kind, as a
// palette PNG of the raster's or canvas's size. kPictureOk or
// kPictureFailed (no memory, write failed).
[[nodiscard]] int WritePreviewPng(const DxfDrawing& drawing, const std::string& path);

// The colours of the preview, by `DxfShape::Kind`, as 0xRRGGBB.
inline constexpr unsigned kKindColours[] = {0xD01010, 0x1050E0, 0x10A030,
                                            0xC010C0, 0xE08000, 0x606060};

// The open drawing written as a DXF into the private temporary folder and
// read back: what the two pictures are made from. kPictureOk or
// kPictureFailed (the writer has shown its message).
[[nodiscard]] int DrawingAsDxfShapes(DxfDrawing& drawing);

}  // namespace vectors
