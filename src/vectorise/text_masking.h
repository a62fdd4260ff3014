// text_masking.h: erasing the recognised characters from the working
// raster, so that they are neither traced as lines nor recognised again.
//
// Reads the recognised-character table (ocr/text_tables.h); writes only the
// raster bits. The conversion run restores the raster the user sees.
#pragma once

namespace vectorise {

// For every recognised character, erases the black object holding its
// seed pixel, but only inside the character's box widened on each side by
// the stroke width (`RasterLineWidth`, at least 1): a line that touches the
// character keeps its pixels outside that box. Shows "Masking OCR Raster
// Text .. " and the progress bar. Does not change the character table.
void MaskOcrText();

}  // namespace vectorise
