// text_layer.cpp: see text_layer.h.
#include "display/text_layer.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "display/drawing.h"
#include "display/view.h"
#include "ocr/text_tables.h"
#include "vectors/vector_undo.h"

namespace display {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308402;
// Texts smaller than this many screen points are left out (their boxes and
// marks are still drawn): they would be unreadable specks.
constexpr int32_t kSmallestText = 2;
// The confidence figure is 6 pixels high, 2 pixels beyond the baseline.
constexpr int32_t kConfidenceHeight = 6, kConfidenceGap = 2;
constexpr platform::Rgb kCyan{0, 255, 255};

int32_t ScreenHeight(int32_t pixels) { return int32_t(std::lround(pixels * gView.Scale)); }

platform::ScreenPoint ToScreen(double x, double y) {
  ImagePoint p = ImageToScreen(x, y);
  return {p.X, p.Y};
}

void Text(double x, double y, const std::string& text, int32_t pixels, int32_t angle,
          platform::Rgb colour) {
  int32_t h = ScreenHeight(pixels);
  if (h < kSmallestText) return;
  platform::ScreenPoint p = ToScreen(x, y);
  platform::DrawText(p.X, p.Y, text, h, angle, colour);
}

bool Meets(const ocr::CharBox& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return b.XMax >= left && b.XMin <= right && b.YMax >= top && b.YMin <= bottom;
}

}  // namespace

platform::Rgb ClassColour(uint8_t c) {
  switch (c) {
    case 1: return kBlue;
    case 2: return kMagenta;
    case 3: return kGreen;
    case 5: return kCyan;
    case 255: return kLightGrey;
    default: return platform::kBlack;  // 4, 11, 12 and any other class
  }
}

void DrawStrings(int32_t, int32_t, int32_t, int32_t) {
  // The string part of Edit Vector "&UnDo", when the vector pass left it.
  if (vectors::gVectorUndo.UndoPending) vectors::ReplayStringUndo();
  const auto& table = ocr::gStringTable;
  if (table.LastStringIndex < 0) return;
  auto& strings = ocr::Strings();
  for (int32_t i = 0; i <= table.LastStringIndex && i < ocr::kMaxStrings; ++i) {
    const auto& s = strings[std::size_t(i)];
    if (s.TextLength <= 0) continue;
    const auto& b = s.StringBox;
    const bool deleted = s.EntryFlag == 255;
    if (gDisplay.TextExtents && (b.XMin || b.YMin || b.XMax || b.YMax)) {
      platform::ScreenPoint p1 = ToScreen(b.XMin, b.YMin), p2 = ToScreen(b.XMax + 1, b.YMax + 1);
      platform::SetPen(deleted ? kLightGrey : kMagenta);
      platform::DrawRect(p1.X, p1.Y, p2.X - 1, p2.Y - 1);
    }
    if (gDisplay.GrabPointsShown) {
      platform::ScreenPoint p = ToScreen(s.OriginX, s.OriginY);
      DrawGrabMark(p.X, p.Y);
    }
    std::string text;
    if (!ocr::ReadTempText(s.TextOffset, s.TextLength, text)) {
      platform::MessageBox(ocr::OcrTempPath() + " has not been opened", "OCR Temp File Error",
                           platform::Icon::Warning);
      return;
    }
    Text(s.OriginX, s.OriginY, text, s.StringHeight, s.Angle, deleted ? kLightGrey : kMagenta);
  }
}

void DrawChars(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const auto& table = ocr::gCharTable;
  auto& chars = ocr::Chars();
  for (int32_t i = 0; i <= table.LastCharIndex && i < ocr::kMaxChars; ++i) {
    const auto& c = chars[std::size_t(i)];
    if (!Meets(c.Box, left, top, right, bottom)) continue;
    const auto& b = c.Box;
    platform::ScreenPoint p1 = ToScreen(b.XMin, b.YMin), p2 = ToScreen(b.XMax + 1, b.YMax + 1);
    platform::SetPen(c.Class == ocr::kClassDeleted ? kLightGrey : gDisplay.LinePen);
    platform::DrawRect(p1.X, p1.Y, p2.X - 1, p2.Y - 1);
    if (c.Class == ocr::kClassNone) continue;
    // The corner the text stands on for each of the four rotations.
    double x = b.XMin, y = c.Baseline;
    switch (c.Rotation) {
      case 2700: x = c.Baseline; y = b.YMin; break;
      case 1800: x = b.XMax; y = c.Baseline; break;
      case 900: x = c.Baseline; y = b.YMax; break;
      default: break;
    }
    platform::Rgb colour = ClassColour(c.Class);
    Text(x, y, std::string(1, char(c.Code)), c.TextHeight, c.Rotation, colour);
    // The confidence below the baseline: "down" for text turned by θ
    // counter-clockwise is (sin θ, cos θ) with y growing downwards.
    double t = c.Rotation / 10.0 / kDegreesPerRadian;
    double d = kConfidenceGap + kConfidenceHeight;
    Text(x + d * std::sin(t), y + d * std::cos(t), common::FormatC("%d", c.Confidence),
         kConfidenceHeight, c.Rotation, colour);
  }
}

}  // namespace display
