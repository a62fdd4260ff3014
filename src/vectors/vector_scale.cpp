// vector_scale.cpp: see vector_scale.h.
#include "vectors/vector_scale.h"

#include <charconv>
#include <cmath>

#include "common/text.h"
#include "platform/platform.h"
#include "raster/raster_image.h"

namespace vectors {

VectorScale gVectorScale;
double gDxfScale = 1.0;
int32_t gCanvasWidth = 0, gCanvasHeight = 0;

namespace {

std::string_view SkipSpaces(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  return v;
}

// The number a text starts with, as the C library's atof reads it in the
// "C" locale (the rest is ignored); 0 when it starts with none.
double LeadingNumber(std::string_view v) {
  v = SkipSpaces(v);
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are taken off first.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  // A number beyond the range of double, such as 1e999, comes back as infinity, which
  // ScaleTextChanged then turns into 1.0.
  if (ec == std::errc::result_out_of_range) return HUGE_VAL;
  return ec == std::errc() ? d : 0.0;
}

// Likewise for a whole number (atoi); 0 when none or out of range.
long LeadingWhole(std::string_view v) {
  v = SkipSpaces(v);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  long n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // Reading stops at the first character that is no digit, so "300 dpi" gives 300.
  return ec == std::errc() ? n : 0;
}

// 0 stands for no known resolution and is valid here; SetDxfScale then accepts only pixels.
bool ValidResolution(int32_t r) { return r == 0 || (r >= raster::kMinDpi && r <= raster::kMaxDpi); }

}  // namespace

int32_t DrawingWidth() {
  return raster::gRasterImage.RasterOpen ? raster::gRasterImage.Width : gCanvasWidth;
}

int32_t DrawingHeight() {
  return raster::gRasterImage.RasterOpen ? raster::gRasterImage.Height : gCanvasHeight;
}

// Pixels give 1 whatever the resolution, which is why they alone work at 0. At 300 dpi a foot is
// 300 * 12 = 3600 pixels and a millimetre about 11.81.
double PixelsPerUnitFor(int32_t units, int32_t resolution) {
  const double r = resolution;
  switch (units) {
    case kPixels: return 1;
    case kInches: return r;
    case kFeet: return r * 12;
    case kYards: return r * 12 * 3;
    case kMiles: return r * 12 * 3 * 1760;
    case kMillimetres: return r * kInchesPerCentimetre * 0.1;
    case kCentimetres: return r * kInchesPerCentimetre;
    case kMetres: return r * kInchesPerCentimetre * 100;
    case kKilometres: return r * kInchesPerCentimetre * 100 * 1000;
    default: return 0;
  }
}

// All checks come before the first assignment, so a refusal leaves the old scale whole. For 1:50
// in millimetres at 300 dpi the factor is 50 / 11.811, about 4.233 units per pixel.
int SetDxfScale(double denominator, int32_t resolution, int32_t units) {
  if (!std::isfinite(denominator) || !(denominator > 0)) return kScaleRefused;
  if (units < kPixels || units > kKilometres || !ValidResolution(resolution)) return kScaleRefused;
  const double ppu = PixelsPerUnitFor(units, resolution);
  if (!(ppu > 0)) return kScaleRefused;  // a unit other than pixels without a resolution
  const double scale = denominator / ppu;
  // Two valid inputs can still give a bad quotient: a tiny denominator may underflow to 0, and a
  // huge one may pass the limit.
  if (!std::isfinite(scale) || !(scale > 0) || scale > kMaxDxfScale) return kScaleRefused;
  raster::gRasterImage.Resolution = resolution;
  gVectorScale.ScaleDenominator = denominator;
  gVectorScale.Units = units;
  gVectorScale.PixelsPerUnit = ppu;
  gDxfScale = scale;
  return kScaleOk;
}

std::optional<double> ParseDrawingScale(std::string_view text) {
  // Only a prefix at the very start is removed, so "1:50" and "50" both leave "50" to parse.
  if (text.substr(0, 2) == "1:") text.remove_prefix(2);
  auto n = common::ParseDouble(text);
  if (!n || !std::isfinite(*n) || !(*n > 0)) return std::nullopt;
  return n;
}

std::optional<int32_t> ParseUnits(std::string_view text) {
  const std::string lower = common::Lower(text);
  // Only the button text is lowered for the comparison, so the names in `kUnitTable` must
  // themselves be lower case. "MM", "Millimetres (mm)" and "6" all give 6.
  for (const UnitRow& row : kUnitTable)
    if (lower == row.name || lower == common::Lower(row.button)) return row.units;
  auto n = common::ParseInt(text);
  if (n && *n >= kPixels && *n <= kKilometres) return *n;
  return std::nullopt;
}

void BeginScaleDialog(ScaleDialogState& state) {
  state.ScaleText = common::FormatC("%.3f", gVectorScale.ScaleDenominator);
  state.WorkingResolution = raster::gRasterImage.Resolution;
  // A stored resolution out of range is shown as 0 and forces Pixels below, but the raster store
  // itself is not changed until OK.
  if (!ValidResolution(state.WorkingResolution)) state.WorkingResolution = 0;
  state.DpiText = common::FormatC("%d", int(state.WorkingResolution));
  state.WorkingUnits = gVectorScale.Units;
  if (state.WorkingResolution == 0) state.WorkingUnits = kPixels;
}

void ScaleTextChanged(ScaleDialogState& state, const std::string& text) {
  state.ScaleText = text;
  // Only six characters count: "1234567" is taken as 123456. The result goes straight to the
  // global, which is where ScaleDialogOk reads it, not from `ScaleText`.
  const double n = LeadingNumber(std::string_view(text).substr(0, 6));
  gVectorScale.ScaleDenominator = std::isfinite(n) && n > 0 ? n : 1.0;
}

void DpiTextChanged(ScaleDialogState& state, const std::string& text) {
  state.DpiText = text;
  const long n = LeadingWhole(text);
  state.WorkingResolution = n >= raster::kMinDpi && n <= raster::kMaxDpi ? int32_t(n) : 0;
  // Without a resolution only pixels can be converted.
  if (state.WorkingResolution == 0) state.WorkingUnits = kPixels;
}

void UnitButtonClicked(ScaleDialogState& state, int32_t units) {
  if (units < kPixels || units > kKilometres) return;
  state.WorkingUnits = state.WorkingResolution == 0 ? kPixels : units;
}

bool ScaleDialogOk(const ScaleDialogState& state) {
  // The handlers keep denominator, resolution and unit valid on their own, so a refusal here comes
  // from the range of the resulting factor.
  if (SetDxfScale(gVectorScale.ScaleDenominator, state.WorkingResolution, state.WorkingUnits) ==
      kScaleOk)
    return true;
  platform::MessageBox(common::FormatC("The scale 1:%g is too large to be written",
                                       gVectorScale.ScaleDenominator),
                       "Vector Scale Error", platform::Icon::Warning);
  return false;
}

void ScaleDialogHelp() { platform::ShowHelp(kScaleHelpTopic); }

// The scan resolution belongs to the raster store and is not reset here.
void ResetVectorScale() {
  gVectorScale = VectorScale{};
  gDxfScale = 1.0;
  gCanvasWidth = 0;
  gCanvasHeight = 0;
}

}  // namespace vectors
