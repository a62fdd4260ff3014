// rotate_scale.h: replacing the whole image by a rotated or scaled copy.
//
// Owns `gRotateScaleState`. Both transforms write the image out as its
// horizontal black runs to the paths work file, allocate the new image all
// white, then read the runs back and paint each, transformed, into it. The
// new image (and its row buffer) is allocated while the old one is still
// held, and the old one is given up only after the last run was painted,
// so every failure (paths file, memory, size) leaves the picture as it was.
// Invariants of a transform that succeeded:
//   - the image has the new size, `FileRowBytes` = (Width + 7) / 8, the
//     `WorkWindow` is the whole new image, `RasterChanged` is set;
//   - the raster undo copy is gone (it held pixels of the old picture, in
//     its coordinates) and "&UnDo" is greyed.
// Rotations by a multiple of 90 degrees move every pixel exactly: (x, y)
// goes to (H - 1 - y, x) for 90 degrees clockwise, and no row or column is
// lost. Other angles sample each run at half-pixel steps about the image
// centre and leave column 0 and row 0 of the new image white, as scaling
// does.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace raster {

// Results of the transforms and their commands.
inline constexpr int kTransformOk = 0;
inline constexpr int kTransformNoRaster = -1;     // message shown
inline constexpr int kTransformPathsFile = -2;    // paths file not opened or written (message
                                                  // shown), or no memory for the row buffer
inline constexpr int kTransformNoMemory = -3;     // no memory for the new image, or the new
                                                  // size is above the limit (scaling: message)
inline constexpr int kTransformBadArgument = -4;  // angle not finite, factor not above 0
inline constexpr int kTransformVectorsNotReset = -5;  // commands only: the vectors work file
                                                      // could not be re-created (message shown)

inline constexpr double kDegreesToRadians = 0.01745329251994278;
inline constexpr double kRadiansToDegrees = 57.29577951308402;

inline constexpr int kRotateCommand = 176, kRotateByLineCommand = 298, kScaleCommand = 187;
inline constexpr int kRotateHelpTopic = 54, kScaleHelpTopic = 55;
// The dialogs read this many characters of a field.
inline constexpr std::size_t kDialogNumberChars = 6;

struct RotateScaleState {
  double RotateDegrees = 90.0;  // clockwise on the screen (y grows downwards)
  float ScaleX = 1.0f, ScaleY = 1.0f;
};
extern RotateScaleState gRotateScaleState;

// Rotates the image by `degrees` clockwise. The new size is
// round(|W c|) + round(|H s|) by round(|W s|) + round(|H c|) (c, s of the
// angle). An all-white image is left as it is (StatusLine "Completed ..  ",
// result kTransformOk). Results: kTransformOk, kTransformNoRaster after
// "%s \nRaster File has not been opened" (`RasterPath` lower-cased) titled
// "Raster File Error", kTransformPathsFile, kTransformNoMemory (also when a
// side would exceed 65535 pixels; no message: the command shows it),
// kTransformBadArgument. On every failure the picture is unchanged.
[[nodiscard]] int RotateImage(double degrees);

// Scales the image by fx across and fy down: each black pixel becomes a
// block of about fx x fy pixels, never less than one. The new size is
// Width * fx + 0.5 by Height * fy + 0.5, truncated; above
// `gDrawingExtentLimit` - 1 it shows "New Raster Image width too large\nNew
// Width = %lu\nLimit is %d\n" titled "Raster Image Width Limit" (or the
// height message titled "Raster Image Height Limit") and returns
// kTransformNoMemory. Results as `RotateImage`; shows the busy cursor.
[[nodiscard]] int ScaleImage(float fx, float fy);

// The turn that makes a reference line horizontal (when it was nearer
// horizontal) or vertical, from its end points in screen points: degrees in
// -45..45, clockwise positive. (0, 10)-(100, 5) gives about 2.86.
double ReferenceLineAngle(double x1, double y1, double x2, double y2);

// Command 176 "Rotate Image by Degrees..." after its dialog: `RotateDegrees`
// := degrees; with no vector drawing open the vectors work file is
// re-created empty (kTransformVectorsNotReset when that fails); when the
// angle is not 0, rotates with the busy cursor, and a negative result shows
// an empty message titled "Raster File Error". Returns the rotation's result
// (kTransformOk when the angle is 0).
[[nodiscard]] int RotateByDegreesCommand(double degrees);
// Command 298 "Rotate Image by Line" at the release of the reference line
// (the shell does the tool state and the rubber band): measures the angle
// into `RotateDegrees`, blanks the StatusLine and, when it is not 0, rotates
// as command 176 does (same failure message).
[[nodiscard]] int RotateByLineCommand(double x1, double y1, double x2, double y2);
// Command 187 "Scale Image..." after its dialog: `ScaleX`, `ScaleY` := the
// factors; the vectors work file step of command 176; then, when both are
// above 0 and one differs from 1, `ScaleImage`. Returns its result.
[[nodiscard]] int ScaleCommand(float fx, float fy);

// Dialog rules. A field is read as a decimal number from its first
// `kDialogNumberChars` characters: leading blanks, a sign, digits with an
// optional point and exponent, as far as they form a number; 0 when none
// does or it overflows.
double ReadDialogNumber(std::string_view text);

// "Raster Rotate Setting" (field "Degrees Rotate"): opens showing
// `RotateDegrees` as "%.2f"; every change is read into `Candidate`; OK makes
// it `RotateDegrees`; Cancel sets `RotateDegrees` to 0; Help: topic 54.
struct RotateDialogState {
  std::string Field;
  double Candidate = 0;
};
RotateDialogState OpenRotateDialog();
void RotateFieldChanged(RotateDialogState& d, std::string_view text);
void RotateDialogOk(const RotateDialogState& d);
void RotateDialogCancel();

// "Raster Scale Settings" (group "Scale Factors", fields "Scale X" and
// "Scale Y"): opens showing the factors as "%.3f"; every change is read into
// the factor at once, a value not above 0 becoming 1; OK only closes; Cancel
// sets both factors to 1; Help: topic 55.
struct ScaleDialogState {
  std::string FieldX, FieldY;
};
ScaleDialogState OpenScaleDialog();
void ScaleFieldChanged(ScaleDialogState& d, bool yField, std::string_view text);
void ScaleDialogCancel();

// Start-up state.
void ResetRotateScaleState();

}  // namespace raster
