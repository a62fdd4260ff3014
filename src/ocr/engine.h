// engine.h: which recogniser reads the strings of a refined recognition
// run, and the Tesseract line recogniser behind the second choice.
//
// Owns `gOcrEngine`. The networks always find, classify and orient the
// characters; with the Tesseract engine each line they form is read once
// more by Tesseract from its crop of the drawing turned upright, and that
// reading becomes the string's text. Without Tesseract in the build, or
// without its English language file, the networks' reading stays (after
// one message saying so). Classic runs never use this.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ocr {

inline constexpr int32_t kEngineNets = 0, kEngineTesseract = 1;

struct OcrEngineState {
  int32_t Engine = kEngineTesseract;  // kEngineNets or kEngineTesseract
  // Folder holding eng.traineddata; empty: Tesseract's own default.
  std::string TessDataFolder;
  int32_t FallbackShown = 0;  // 1 once the fall-back message was shown
};
extern OcrEngineState gOcrEngine;

// "nets" or "tesseract" to the engine number; -1 for anything else.
int32_t ParseEngine(const std::string& name);
const char* EngineName(int32_t engine);

// A grey picture for Tesseract: 0 black ink, 255 white paper, row by row.
struct GreyImage {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
};

struct LineReading {
  std::string Text;        // UTF-8, trimmed; empty when nothing was read
  int32_t Confidence = 0;  // 0..100, Tesseract's mean word confidence
};

// True when the build has Tesseract and its English model could be loaded
// (loaded on the first call). When it cannot be, shows once "Tesseract
// cannot load its English language file (eng.traineddata); the text is
// read by the networks." titled "OCR Engine" and returns false.
bool TesseractReady();
// Reads `image` as one line of text (page segmentation mode 7), allowed
// characters `whitelist` (UTF-8; empty allows all). 0, or -1 when
// Tesseract is not ready.
[[nodiscard]] int ReadLine(const GreyImage& image, const std::string& whitelist,
                           LineReading& out);

// Start-up state; frees Tesseract.
void ResetOcrEngine();

}  // namespace ocr
