// ocr_state.cpp: see ocr_state.h.
#include "ocr/ocr_state.h"

#include "ocr/engine.h"
#include "ocr/networks.h"
#include "ocr/ocr_settings.h"
#include "ocr/recognition.h"
#include "ocr/text_tables.h"

namespace ocr {

// Resets settings, networks, text tables and engine in turn, then sets the start record to 0.
void ResetOcr() {
  ResetOcrSettings();
  ResetNetworks();
  ResetTextTables();
  ResetOcrEngine();
  gOcrStartRecord = 0;
}

}  // namespace ocr
