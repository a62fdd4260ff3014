// vector_scale.h: the factor from raster pixels to drawing units, the
// "Vector Scale Settings" dialog's rules (SCALEVECTOR), and the canvas
// that stands in for the raster's size when no raster is open.
//
// Owns `gDxfScale`, `gVectorScale`, `gCanvasWidth` and `gCanvasHeight`.
// The scan resolution is the raster store's `Resolution` (raster_image.h):
// loading a raster changes it, but `gDxfScale` changes only through OK in
// the dialog or `SetDxfScale`. Invariants:
//   - `gDxfScale` is finite, greater than 0 and at most `kMaxDxfScale`
//     (1.0 at start-up): every coordinate, radius, extent and text height
//     a DXF file receives is multiplied by it, and nothing else in the
//     program uses it; the DXF reader does not divide by it;
//   - `gDxfScale` = `ScaleDenominator` / `PixelsPerUnit` as of the last
//     OK (a scale typed since then waits in `ScaleDenominator`);
//   - the canvas is 0 x 0 until a DXF file is read with no raster open;
//     while a raster is open its size is the drawing's size and the
//     canvas is not consulted.
#pragma once
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace vectors {

inline constexpr int kScaleOk = 0;
inline constexpr int kScaleRefused = -1;

// Units of the DXF coordinates (`VectorScale::Units`), in the order of
// the dialog's radio buttons 1040..1048.
inline constexpr int32_t kPixels = 1, kInches = 2, kFeet = 3, kYards = 4, kMiles = 5,
                         kMillimetres = 6, kCentimetres = 7, kMetres = 8, kKilometres = 9;
inline constexpr double kInchesPerCentimetre = 0.39370078740157477;

// One row per unit: its number, the dialog button's text, the name the
// command line takes.
struct UnitRow {
  int32_t units;
  const char* button;
  const char* name;
};
inline constexpr UnitRow kUnitTable[] = {
    {kPixels, "Pixels", "pixels"},
    {kInches, "Inches", "inches"},
    {kFeet, "Feet", "feet"},
    {kYards, "Yards", "yards"},
    {kMiles, "Miles", "miles"},
    {kMillimetres, "Millimetres (mm)", "mm"},
    {kCentimetres, "Centimetres (cm)", "cm"},
    {kMetres, "Metres (m)", "m"},
    {kKilometres, "Kilometres (km)", "km"},
};
static_assert(std::size(kUnitTable) == 9, "nine units, one per radio button");

// Largest factor accepted: any coordinate of an int32 range times it
// stays finite (2^32 * kMaxDxfScale < the largest double), so no DXF
// value can become "inf".
inline constexpr double kMaxDxfScale = 1e290;

struct VectorScale {
  double ScaleDenominator = 1.0;  // N of the drawing scale 1:N, > 0
  int32_t Units = kPixels;        // 1..9
  double PixelsPerUnit = 1.0;     // pixels in one unit at the resolution
};
extern VectorScale gVectorScale;

// Drawing units per pixel.
extern double gDxfScale;

// Size of the drawing when no raster is open, pixels; set by the DXF reader.
extern int32_t gCanvasWidth, gCanvasHeight;

// The size DXF output flips and bounds with: the raster's while one is
// open, else the canvas.
int32_t DrawingWidth();
int32_t DrawingHeight();

// Pixels in one unit at `resolution` dots per inch (0 for a unit other
// than pixels at resolution 0, or an unknown unit).
double PixelsPerUnitFor(int32_t units, int32_t resolution);

// Sets the scale 1:`denominator` with `units` at `resolution` dpi, as OK
// in the dialog does: `Resolution` of the raster store, `Units`,
// `PixelsPerUnit`, `ScaleDenominator` and `gDxfScale`. kScaleRefused and
// nothing changed when the denominator is not finite or not above 0, the
// units are not 1..9, the resolution is neither 0 nor 50..2400, a unit
// other than pixels has resolution 0, or the factor would exceed
// `kMaxDxfScale`.
[[nodiscard]] int SetDxfScale(double denominator, int32_t resolution, int32_t units);

// Command-line forms: "1:50" or "50" gives 50 (nullopt unless a finite
// number above 0); a unit name of `kUnitTable` (any case) or its number
// gives 1..9.
std::optional<double> ParseDrawingScale(std::string_view text);
std::optional<int32_t> ParseUnits(std::string_view text);

// The dialog's working state. The platform shows `ScaleText` in edit 1050,
// `DpiText` in edit 1049 and checks radio button 1039 + `WorkingUnits`,
// calling the handlers below when the user changes them.
inline constexpr int kScaleEdit = 1050, kDpiEdit = 1049, kFirstUnitButton = 1040;
inline constexpr int kScaleHelpTopic = 17;
struct ScaleDialogState {
  std::string ScaleText;         // "%.3f" of `ScaleDenominator` on opening
  std::string DpiText;
  int32_t WorkingResolution = 0;  // 0 or 50..2400
  int32_t WorkingUnits = kPixels;
};

// Fills the state on opening: the scale, the store's resolution, the
// units (Pixels while the resolution is 0).
void BeginScaleDialog(ScaleDialogState& state);
// Edit 1050 changed: its first 6 characters, read as a number, are the
// new `ScaleDenominator` at once (1.0 unless finite and above 0), even if
// the dialog is cancelled later.
void ScaleTextChanged(ScaleDialogState& state, const std::string& text);
// Edit 1049 changed: the working resolution (0 outside 50..2400 or for no
// number); a resolution of 0 puts the units back to Pixels.
void DpiTextChanged(ScaleDialogState& state, const std::string& text);
// A unit button: the working unit, except that with no resolution any
// unit falls back to Pixels.
void UnitButtonClicked(ScaleDialogState& state, int32_t units);
// OK: `SetDxfScale` with the dialog's values. False (the dialog stays
// open) after "The scale 1:%g is too large to be written" titled "Vector
// Scale Error"; nothing changed then.
[[nodiscard]] bool ScaleDialogOk(const ScaleDialogState& state);
// Help: "Drawmill.hlp" at topic 17.
void ScaleDialogHelp();

// Start-up state: scale 1:1 in pixels, factor 1.0, canvas 0 x 0.
void ResetVectorScale();

}  // namespace vectors
