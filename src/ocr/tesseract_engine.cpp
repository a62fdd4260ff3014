// tesseract_engine.cpp: see engine.h.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ocr/engine.h"
#include "platform/platform.h"

#ifdef DRAWMILL_HAVE_TESSERACT
#include <tesseract/baseapi.h>
#endif

namespace ocr {

OcrEngineState gOcrEngine;

namespace {

#ifdef DRAWMILL_HAVE_TESSERACT
struct Tess {
  tesseract::TessBaseAPI Api;
  bool Ready = false;
  std::string Whitelist = "\x01";  // never a real list: the first call sets it
};
std::unique_ptr<Tess> gTess;
bool gTried = false;
#endif

void ShowFallback(const std::string& why) {
  if (gOcrEngine.FallbackShown) return;
  gOcrEngine.FallbackShown = 1;
  platform::MessageBox(why + "; the text is read by the networks.", "OCR Engine",
                       platform::Icon::Warning);
}

}  // namespace

int32_t ParseEngine(const std::string& name) {
  if (name == "nets") return kEngineNets;
  if (name == "tesseract") return kEngineTesseract;
  return -1;
}

const char* EngineName(int32_t engine) { return engine == kEngineTesseract ? "tesseract" : "nets"; }

bool TesseractReady() {
#ifdef DRAWMILL_HAVE_TESSERACT
  if (gTried) return gTess != nullptr && gTess->Ready;
  gTried = true;
  // One line crop is small: threads cost more than they give, and the
  // machine's other work keeps its cores.
  setenv("OMP_THREAD_LIMIT", "1", 0);
  gTess = std::make_unique<Tess>();
  const char* folder = gOcrEngine.TessDataFolder.empty() ? nullptr : gOcrEngine.TessDataFolder.c_str();
  // Tesseract's own complaints go nowhere; the message below says it plainly.
  // Labels are not words: no dictionaries.
  std::vector<std::string> names = {"debug_file", "load_system_dawg", "load_freq_dawg"},
                           values = {"/dev/null", "0", "0"};
  if (gTess->Api.Init(folder, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                      false) != 0) {
    gTess.reset();
    ShowFallback("Tesseract cannot load its English language file (eng.traineddata)");
    return false;
  }
  gTess->Api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  gTess->Ready = true;
  return true;
#else
  ShowFallback("This build has no Tesseract");
  return false;
#endif
}

int ReadLine(const GreyImage& image, const std::string& whitelist, LineReading& out) {
  out = {};
  if (!TesseractReady()) return -1;
#ifdef DRAWMILL_HAVE_TESSERACT
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Pixels.size() != std::size_t(image.Width) * std::size_t(image.Height))
    return 0;
  auto& api = gTess->Api;
  if (whitelist != gTess->Whitelist) {
    api.SetVariable("tessedit_char_whitelist", whitelist.c_str());
    gTess->Whitelist = whitelist;
  }
  api.SetImage(image.Pixels.data(), image.Width, image.Height, 1, image.Width);
  api.SetSourceResolution(300);
  if (api.Recognize(nullptr) != 0) return 0;
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  std::string t = text ? text.get() : "";
  for (char& c : t)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!t.empty() && t.back() == ' ') t.pop_back();
  std::size_t lead = 0;
  while (lead < t.size() && t[lead] == ' ') ++lead;
  out.Text = t.substr(lead);
  out.Confidence = out.Text.empty() ? 0 : std::max(0, api.MeanTextConf());
  api.Clear();
#endif
  return 0;
}

void ResetOcrEngine() {
#ifdef DRAWMILL_HAVE_TESSERACT
  gTess.reset();
  gTried = false;
#endif
  gOcrEngine = OcrEngineState{};
}

}  // namespace ocr

#if defined(DRAWMILL_HAVE_TESSERACT) && defined(__SANITIZE_ADDRESS__)
// Tesseract keeps its dictionaries in a cache of its own that it never
// frees; the leak checker of sanitised builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtesseract.so\n"; }
#endif
