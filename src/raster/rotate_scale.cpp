// rotate_scale.cpp: rotate and scale the whole image (see rotate_scale.h).
#include "raster/rotate_scale.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/paths_file.h"
#include "raster/raster_image.h"
#include "vectors/vectors_file.h"

namespace raster {

RotateScaleState gRotateScaleState;

namespace {

constexpr int kEditRasterUndoItem = 280;
constexpr int kUndoButton = 11;

// The image being built. Nothing of `gRasterImage` changes until
// `Install`, so giving up at any point keeps the picture.
struct NewImage {
  int32_t Width = 0, Height = 0, Stride = 0;
  std::vector<uint8_t> Bits;
  std::vector<uint8_t> Decode;  // the readers' row buffer for the new size

  void SetBlack(int32_t x, int32_t y) {
    Bits[std::size_t(y) * std::size_t(Stride) + std::size_t(x >> 3)] &=
        uint8_t(~(0x80u >> (x & 7)));
  }
  // Columns xa..xb of row y, whole bytes at a time.
  void BlackenRow(int32_t y, int32_t xa, int32_t xb) {
    uint8_t* row = Bits.data() + std::size_t(y) * std::size_t(Stride);
    while (xa <= xb && (xa & 7) != 0) SetBlack(xa++, y);
    while (xa + 7 <= xb) {
      row[xa >> 3] = 0;
      xa += 8;
    }
    while (xa <= xb) SetBlack(xa++, y);
  }
  void BlackenColumn(int32_t x, int32_t ya, int32_t yb) {
    for (int32_t y = ya; y <= yb; ++y) SetBlack(x, y);
  }
};

int64_t RoundHalfUp(double v) { return int64_t(v + 0.5); }

void NoRasterMessage() {
  platform::MessageBox(common::Lower(gRasterImage.RasterPath) + " \nRaster File has not been opened",
                       "Raster File Error", platform::Icon::Warning);
}

// Opens the paths work file and writes the runs of the whole image.
// kTransformOk with the file ready for reading, or kTransformPathsFile
// (message shown, file closed).
int WriteRuns() {
  if (OpenPathsWorkFile() != kPathsOk) return kTransformPathsFile;
  // The zoom history and a pending window rectangle belong to the view,
  // which the transforms leave to the caller to redraw.
  ResetWorkWindow();
  if (BuildPathsWorkFile(gDrawingExtentLimit - 1) != kPathsOk) {
    ClosePathsWorkFile();
    return kTransformPathsFile;
  }
  return kTransformOk;
}

// The row buffer, then the image (all white). kTransformOk,
// kTransformPathsFile (row buffer) or kTransformNoMemory.
int AllocateNewImage(NewImage& n, int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kMaxImageExtent || height > kMaxImageExtent)
    return kTransformNoMemory;
  n.Width = int32_t(width);
  n.Height = int32_t(height);
  n.Stride = StrideFor(n.Width);
  const std::size_t rowBytes = std::size_t(std::max(n.Stride, (n.Width + 7) / 8));
  if (!common::TryAllocate(n.Decode, rowBytes, 0)) return kTransformPathsFile;
  platform::StatusLine("Allocating Image Memory ..  ");
  if (!common::TryAllocate(n.Bits, std::size_t(n.Stride) * std::size_t(n.Height), 0xFF))
    return kTransformNoMemory;
  return kTransformOk;
}

// Reads every run back and hands it to `paint` (row, first and last
// column), with the ProgressBar. kTransformOk, or kTransformPathsFile when
// the file ends early.
template <class Paint>
int PaintRuns(const std::string& status, Paint paint) {
  const PathsWorkFile& f = gPathsWorkFile;
  platform::StatusLine(status);
  platform::ProgressBar(0);
  platform::ProgressBar(1);
  const int64_t step = std::max<int64_t>(1, f.ReadProgressStep);
  RunRecord r;
  for (int64_t i = 1; i <= f.RunCount; ++i) {
    if (!ReadRunRecord(r)) {
      platform::ProgressBar(0);
      return kTransformPathsFile;
    }
    if (r.RunStart <= r.RunEnd) paint(r.RunRow, r.RunStart, r.RunEnd);
    if (i % step == 0 || i == f.RunCount) platform::ProgressBar(1);
  }
  platform::ProgressBar(2);
  platform::ProgressBar(0);
  return kTransformOk;
}

// The new image replaces the old one, which is freed only now.
void Install(NewImage& n) {
  RasterImage& img = gRasterImage;
  img.Width = n.Width;
  img.Height = n.Height;
  img.Stride = n.Stride;
  img.ImageBytes = int64_t(n.Stride) * n.Height;
  img.FileRowBytes = (n.Width + 7) / 8;
  img.Bits.swap(n.Bits);
  gRasterBuffers.Decode.swap(n.Decode);
  // The undo copy holds a rectangle of the old picture; put back into the
  // new one it would scramble it, or reach past its end.
  std::vector<uint8_t>().swap(gRasterBuffers.UndoCopy);
  platform::EnableMenuItem(kEditRasterUndoItem, false);
  platform::DrawToolbarButton(kUndoButton, platform::ButtonState::Disabled);
  ResetWorkWindow();
  img.RasterChanged = true;
}

void Finish() {
  platform::RepaintWindow();
  platform::StatusLine("Completed ..  ");
  ClosePathsWorkFile();
}

// 0..3 clockwise quarter turns when `degrees` is a whole multiple of 90,
// else -1. fmod is exact, so 450 and -270 are recognised as 90.
int QuarterTurns(double degrees) {
  if (std::fmod(degrees, 90.0) != 0.0) return -1;
  const double r = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
  return int(r / 90.0);
}

// Closes the paths file after a failure and passes the result on.
int GiveUp(int result) {
  ClosePathsWorkFile();
  return result;
}

// With no vector drawing open the work file is made empty, so that the old
// vectors do not outlive the picture they came from.
bool ResetVectorsIfNoDrawing() {
  return vectors::gVectorsWorkFile.VectorsOpen || vectors::Reset() == vectors::kOk;
}

int RotateWithMessage(double degrees) {
  platform::WaitCursor(true);
  const int result = RotateImage(degrees);
  if (result < 0) platform::MessageBox("", "Raster File Error", platform::Icon::Warning);
  platform::WaitCursor(false);
  return result;
}

}  // namespace

int RotateImage(double degrees) {
  RasterImage& img = gRasterImage;
  if (!img.RasterOpen) {
    NoRasterMessage();
    return kTransformNoRaster;
  }
  if (!std::isfinite(degrees)) return kTransformBadArgument;
  if (int r = WriteRuns(); r != kTransformOk) return r;
  if (gPathsWorkFile.RunCount == 0) {
    platform::StatusLine("Completed ..  ");
    ClosePathsWorkFile();
    return kTransformOk;
  }

  const int32_t w = img.Width, h = img.Height;
  const int quarter = QuarterTurns(degrees);
  const double theta = -degrees * kDegreesToRadians;
  const double c = std::cos(theta), s = std::sin(theta);
  int64_t newWidth = RoundHalfUp(std::fabs(w * c)) + RoundHalfUp(std::fabs(h * s));
  int64_t newHeight = RoundHalfUp(std::fabs(w * s)) + RoundHalfUp(std::fabs(h * c));
  if (quarter >= 0) {
    newWidth = quarter % 2 == 0 ? w : h;
    newHeight = quarter % 2 == 0 ? h : w;
  }
  NewImage n;
  if (int r = AllocateNewImage(n, newWidth, newHeight); r != kTransformOk) return GiveUp(r);

  int painted = kTransformOk;
  if (quarter >= 0) {
    // Exact turns: every old pixel has its own new pixel.
    painted = PaintRuns("Rotating Raster Image ..  ", [&](int32_t y, int32_t x1, int32_t x2) {
      switch (quarter) {
        case 0: n.BlackenRow(y, x1, x2); break;
        case 1: n.BlackenColumn(h - 1 - y, x1, x2); break;
        case 2: n.BlackenRow(h - 1 - y, w - 1 - x2, w - 1 - x1); break;
        default: n.BlackenColumn(y, w - 1 - x2, w - 1 - x1); break;
      }
    });
  } else {
    // Each run is sampled every half pixel, turned about the centres of the
    // old and new images, and the sample's pixel is set; column 0 and row 0
    // are never painted.
    const double halfW = w / 2.0, halfH = h / 2.0;
    const double newHalfW = n.Width / 2.0, newHalfH = n.Height / 2.0;
    painted = PaintRuns("Rotating Raster Image ..  ", [&](int32_t y, int32_t x1, int32_t x2) {
      const double dy = (y + 1) - halfH;
      const int64_t samples = 2 * int64_t(x2 - x1);
      for (int64_t i = 0; i <= samples; ++i) {
        const double dx = (x1 + 0.5 * double(i)) - halfW;
        const int64_t u = int64_t(c * dx + s * dy + newHalfW + 0.5);
        const int64_t v = int64_t(-s * dx + c * dy + newHalfH + 0.5);
        if (u >= 1 && u < n.Width && v >= 1 && v < n.Height) n.SetBlack(int32_t(u), int32_t(v));
      }
    });
  }
  if (painted != kTransformOk) return GiveUp(painted);
  Install(n);
  Finish();
  return kTransformOk;
}

int ScaleImage(float fx, float fy) {
  RasterImage& img = gRasterImage;
  if (!img.RasterOpen) {
    NoRasterMessage();
    return kTransformNoRaster;
  }
  if (!(fx > 0.0f) || !(fy > 0.0f)) return kTransformBadArgument;

  const double newWidth = std::trunc(img.Width * double(fx) + 0.5);
  const double newHeight = std::trunc(img.Height * double(fy) + 0.5);
  const int32_t limit = gDrawingExtentLimit - 1;
  // The message shows the size as a whole number even for absurd factors.
  auto shown = [](double v) {
    return v < 18446744073709551615.0 ? static_cast<unsigned long long>(v) : ~0ull;
  };
  if (newWidth > limit) {
    platform::MessageBox(common::FormatC("New Raster Image width too large\nNew Width = %llu\n"
                                         "Limit is %d\n",
                                         shown(newWidth), limit),
                         "Raster Image Width Limit", platform::Icon::Warning);
    return kTransformNoMemory;
  }
  if (newHeight > limit) {
    platform::MessageBox(common::FormatC("New Raster Image height too large\nNew Height = %llu\n"
                                         "Limit is %d\n",
                                         shown(newHeight), limit),
                         "Raster Image Height Limit", platform::Icon::Warning);
    return kTransformNoMemory;
  }

  platform::WaitCursor(true);
  int result = WriteRuns();
  if (result == kTransformOk && gPathsWorkFile.RunCount == 0) {
    platform::StatusLine("Completed ..  ");
    ClosePathsWorkFile();
    platform::WaitCursor(false);
    return kTransformOk;
  }
  NewImage n;
  if (result == kTransformOk) result = AllocateNewImage(n, int64_t(newWidth), int64_t(newHeight));
  if (result == kTransformOk) {
    const double sx = fx, sy = fy;
    result = PaintRuns("Scaling Raster Image ..  ", [&](int32_t y, int32_t x1, int32_t x2) {
      // Source columns x1..x2 cover [x1, x2 + 1) and row y covers [y, y + 1);
      // the target block is what those spans cover, at least one pixel.
      int64_t j0 = int64_t(sx * x1), j1 = int64_t(sx * (x2 + 1));
      if (j1 > j0) --j1;
      int64_t k0 = int64_t(sy * y), k1 = int64_t(sy * (y + 1));
      if (k1 > k0) --k1;
      j0 = std::max<int64_t>(j0, 1);
      j1 = std::min<int64_t>(j1, n.Width - 1);
      k0 = std::max<int64_t>(k0, 1);
      k1 = std::min<int64_t>(k1, n.Height - 1);
      for (int64_t k = k0; k <= k1; ++k)
        if (j0 <= j1) n.BlackenRow(int32_t(k), int32_t(j0), int32_t(j1));
    });
  }
  if (result != kTransformOk) {
    ClosePathsWorkFile();
    platform::WaitCursor(false);
    return result;
  }
  Install(n);
  Finish();
  platform::WaitCursor(false);
  return kTransformOk;
}

double ReferenceLineAngle(double x1, double y1, double x2, double y2) {
  double sign = -1.0;
  if (y2 > y1) {
    std::swap(y1, y2);
    sign = 1.0;
  }
  double angle = (std::atan2(y2 - y1, x2 - x1) * kRadiansToDegrees + 90.0) * sign;
  // One step of 90 brings every line into -45..45 except a horizontal one
  // drawn from right to left (atan2 gives 180 degrees there), which would
  // otherwise turn the picture upside down.
  while (angle > 45.0) angle -= 90.0;
  while (angle < -45.0) angle += 90.0;
  return angle;
}

int RotateByDegreesCommand(double degrees) {
  gRotateScaleState.RotateDegrees = degrees;
  if (!ResetVectorsIfNoDrawing()) return kTransformVectorsNotReset;
  if (degrees == 0.0) return kTransformOk;
  return RotateWithMessage(degrees);
}

int RotateByLineCommand(double x1, double y1, double x2, double y2) {
  const double angle = ReferenceLineAngle(x1, y1, x2, y2);
  gRotateScaleState.RotateDegrees = angle;
  platform::StatusLine("");
  if (angle == 0.0) return kTransformOk;
  return RotateWithMessage(angle);
}

int ScaleCommand(float fx, float fy) {
  gRotateScaleState.ScaleX = fx;
  gRotateScaleState.ScaleY = fy;
  if (!ResetVectorsIfNoDrawing()) return kTransformVectorsNotReset;
  if (!(fx > 0.0f && fy > 0.0f) || (fx == 1.0f && fy == 1.0f)) return kTransformOk;
  return ScaleImage(fx, fy);
}

double ReadDialogNumber(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kDialogNumberChars));
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only digits or a point may start the number: "inf" and "nan" are words.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
    return 0.0;
  double value = 0.0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::general);
  if (ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

RotateDialogState OpenRotateDialog() {
  RotateDialogState d;
  d.Field = common::FormatC("%.2f", gRotateScaleState.RotateDegrees);
  // Filling the field counts as its first change.
  d.Candidate = ReadDialogNumber(d.Field);
  return d;
}

void RotateFieldChanged(RotateDialogState& d, std::string_view text) {
  d.Field = std::string(text);
  d.Candidate = ReadDialogNumber(text);
}

void RotateDialogOk(const RotateDialogState& d) { gRotateScaleState.RotateDegrees = d.Candidate; }
void RotateDialogCancel() { gRotateScaleState.RotateDegrees = 0.0; }

ScaleDialogState OpenScaleDialog() {
  return {common::FormatC("%.3f", double(gRotateScaleState.ScaleX)),
          common::FormatC("%.3f", double(gRotateScaleState.ScaleY))};
}

void ScaleFieldChanged(ScaleDialogState& d, bool yField, std::string_view text) {
  (yField ? d.FieldY : d.FieldX) = std::string(text);
  float value = float(ReadDialogNumber(text));
  if (!(value > 0.0f)) value = 1.0f;
  (yField ? gRotateScaleState.ScaleY : gRotateScaleState.ScaleX) = value;
}

void ScaleDialogCancel() { gRotateScaleState.ScaleX = gRotateScaleState.ScaleY = 1.0f; }

void ResetRotateScaleState() { gRotateScaleState = RotateScaleState{}; }

}  // namespace raster
