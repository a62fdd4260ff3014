// ocr_state.h: the start-up state of the whole character recognition.
#pragma once

namespace ocr {

// Every OCR module back to its start-up state: the settings, the networks
// (none loaded), both tables. Tests call it through the program reset.
void ResetOcr();

}  // namespace ocr
