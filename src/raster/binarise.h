// binarise.h: turning a grey or colour scan into the 1-bit picture the
// engine works on.
//
// Owns `gBinarise`, the choice the next grey or colour load applies (set by
// the command line's --threshold and --page, and by the desktop's threshold
// dialog). The readers of grey formats (png.cpp, jpeg.cpp, pnm.cpp,
// tiff_grey.cpp) deliver rows of 8-bit grey (0 black .. 255 white) through a
// `GreySource`; `ReadGreyIntoImage` binarises them on the fly into the
// shared row loop, so no whole 8-bit picture is ever held: a fixed level and
// Sauvola read the file once (Sauvola keeps a band of window-height rows),
// Otsu reads it twice (a histogram, then the rows).
//
// A source that is bilevel (1-bit PNG, PBM, 1-bit TIFF) is always cut at
// the middle level, whatever the method: its pixels come through exactly.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace raster {

// Code of a reader that has shown its own message (naming the file and
// the fault); the file layer then shows nothing more.
inline constexpr int kReadReported = -6;

enum class ThresholdMethod : int32_t { Otsu = 0, Sauvola = 1, Fixed = 2 };

// The default, chosen on grey scans of bench/run's twelve scanned sheets
// (bench/run --binarise, bench/results/binarise-2026-12-18.md): DXF
// centre-line F1 0.942 with Sauvola against 0.114 with Otsu and 0.188 at
// level 127; under mild light all three are alike (0.943 / 0.944 / 0.944),
// under strong uneven light only Sauvola holds (0.942 / 0.067 / 0.119).
inline constexpr ThresholdMethod kDefaultMethod = ThresholdMethod::Sauvola;
inline constexpr int32_t kDefaultLevel = 127;  // for Fixed: grey above it is paper
// Sauvola: threshold = mean * (1 + k * (deviation / kSauvolaRange - 1)) over
// a square window of about 2 mm; at an unknown resolution 300 dpi is taken.
// k from the same sheets: the DXF scores are flat for k 0.2 .. 0.4, and 0.3
// keeps strokes nearer their width (pixel F1 0.971 against 0.948 at 0.2).
inline constexpr double kSauvolaK = 0.3, kSauvolaRange = 128.0, kSauvolaWindowMm = 2.0;
inline constexpr int32_t kAssumedDpi = 300;

struct BinariseChoice {
  ThresholdMethod Method = kDefaultMethod;
  int32_t Level = kDefaultLevel;  // 0..255, used by Fixed
  int32_t Page = 1;               // 1-based page of a multi-page TIFF
  // Ask with the threshold dialog before a grey or colour file is
  // binarised: set by the desktop's opening of a raster (shell::LoadRaster)
  // for that one read; batch runs and the command line never ask.
  bool AskOnOpen = false;
};
extern BinariseChoice gBinarise;

// The threshold dialog ("THRESHOLD", the desktop program's question when a
// grey or colour scan is opened). `ThresholdDialogStart` fills the state
// from the file and `gBinarise`; the dialog edits `Method` and `LevelText`;
// `ThresholdDialogOk` checks them: false with `Error` set (the dialog stays
// open and shows it) when the fixed level is not a whole number 0..255,
// else true with the choice stored in `gBinarise`. Cancel leaves
// `gBinarise` alone and the file is not opened.
struct ThresholdDialogState {
  std::string FileName;                      // without folder, as shown
  int32_t Width = 0, Height = 0, Dpi = 0;    // of the scan; Dpi 0: unknown
  int16_t BitsPerPixel = 8;
  ThresholdMethod Method = kDefaultMethod;
  std::string LevelText;                     // the fixed level as typed
  std::string Error;
};
struct GreySource;
void ThresholdDialogStart(ThresholdDialogState& state, const std::string& path,
                          const GreySource& source);
bool ThresholdDialogOk(ThresholdDialogState& state);

// Parses "otsu", "sauvola" or a level 0..255 into `choice`; false (choice
// unchanged) for anything else.
bool ParseThreshold(const std::string& text, BinariseChoice& choice);
// "otsu", "sauvola" or the level, as `ParseThreshold` reads it.
std::string ThresholdName(const BinariseChoice& choice);

// One grey or colour picture being decoded, top row first. `NextRow` fills
// `Width` bytes of grey (0 black .. 255 white; colour as luma, alpha laid on
// white) and returns kOk, or a negative code after showing its message.
struct GreySource {
  int32_t Width = 0, Height = 0;
  int32_t ResolutionX = 0, ResolutionY = 0;  // dpi, 0 when the file holds none
  bool Bilevel = false;                      // only black and white can occur
  int16_t BitsPerPixel = 8;                  // as the file holds them, for display
  std::function<int(uint8_t* grey)> NextRow;
  std::shared_ptr<void> Decoder;  // keeps the decoder alive; released with the source
};
// Opens the file afresh (Otsu opens twice) and fills the source: kOk, or a
// negative code after showing its message.
using GreyOpener = std::function<int(GreySource&)>;

// Reads a grey source into `gRasterImage` through the shared row loop,
// binarised as `gBinarise` says (after the threshold dialog when
// `AskOnOpen`). Codes of raster_image.h, or kReadReported (also when the
// dialog was cancelled: nothing more is shown).
[[nodiscard]] int ReadGreyIntoImage(const GreyOpener& open);

// The open dialogs' patterns of the grey route's files (and of the
// four-letter TIFF name), added to "All Raster Files".
inline constexpr const char* kGreyPatterns = "*.png;*.jpg;*.jpeg;*.pbm;*.pgm;*.ppm;*.pnm;*.tiff";

// Format readers of the grey route, for raster_file.cpp's dispatch.
[[nodiscard]] int ReadPng(const std::string& path);
[[nodiscard]] int ReadJpeg(const std::string& path);
[[nodiscard]] int ReadPnm(const std::string& path);
// TIFF files the bilevel reader (tiff.cpp) hands on: more than one bit, a
// compression beyond the classic four, tiles; page `gBinarise.Page`.
[[nodiscard]] int ReadTiffGrey(const std::string& path);

// The algorithms, exposed for tests and benchmarks.

// Otsu's level from a histogram of grey values: the level t that best
// separates 0..t (ink) from t+1..255 (paper) by between-class variance.
// An empty or one-valued histogram gives kDefaultLevel.
int32_t OtsuLevel(const std::array<uint64_t, 256>& histogram);

// Window side in pixels (odd, at least 3) for `dpi` (0: kAssumedDpi).
int32_t SauvolaWindow(int32_t dpi);

// Sauvola over a band of rows: rows go in top first with `Push`; once the
// rows below row y that its window needs are in (or the picture has ended),
// `Pop` writes row y as 1-bit (a 1 bit is paper, MSB first) and returns
// true. Holds `window` rows of grey and one column sum per pixel.
class SauvolaBand {
 public:
  // False when the memory cannot be had.
  bool Start(int32_t width, int32_t height, int32_t window);
  uint8_t* NextInput();  // where the next pushed row is written
  void Push();           // the row at NextInput() is complete
  bool Pop(uint8_t* bits);

 private:
  int32_t width_ = 0, height_ = 0, half_ = 0, ring_ = 0;
  int32_t pushed_ = 0, popped_ = 0, inSum_ = 0;  // rows added to the column sums
  int32_t sumTop_ = 0;                           // first row in the column sums
  std::vector<uint8_t> rows_;
  std::vector<uint32_t> colSum_, colSquares_;
  void AddRow(int32_t y, int sign);
  uint8_t* Row(int32_t y) { return rows_.data() + std::size_t(y % ring_) * std::size_t(width_); }
};

// Packs `width` grey values into 1-bit (paper above `level` is a 1 bit).
void PackAtLevel(const uint8_t* grey, int32_t width, int32_t level, uint8_t* bits);

// Luma of 8-bit RGB (Rec. 601 weights, rounded).
inline uint8_t Luma(uint32_t r, uint32_t g, uint32_t b) {
  return uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8);
}
// Grey `g` under alpha `a` laid on white paper.
inline uint8_t OnWhite(uint32_t g, uint32_t a) {
  return uint8_t((g * a + 255 * (255 - a) + 127) / 255);
}

// Shows "<file> \n<what>" in the raster error box; returns kReadReported.
int ReportReadFault(const std::string& path, const std::string& what);

}  // namespace raster
