// unsaved_work.cpp: see unsaved_work.h.
#include "shell/unsaved_work.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/text.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "shell/file_commands.h"
#include "shell/file_names.h"
#include "vectors/vectors_file.h"

namespace shell {
namespace {

constexpr uint64_t kFnvOffset = 1469598103934665603ull, kFnvPrime = 1099511628211ull;

// Xor comes before the multiply, so the order of the bytes counts as well as their values. The
// running value `h` is all the state there is: data fed in pieces gives the same result as in one
// block, which `DrawingPrint` relies on.
void Mix(uint64_t& h, const uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
}
// Shifts take the lowest byte first, so the result does not depend on the machine's byte order. -1
// goes in as eight bytes of 255.
void MixNumber(uint64_t& h, int64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(uint64_t(v) >> (8 * i));
  Mix(h, b, 8);
}

// Must mix the same three numbers in the same order as `DrawingPrint` does for no records, a last
// string index of -1 and no text. Change one and the other has to follow.
uint64_t EmptyPrint() {
  uint64_t h = kFnvOffset;
  MixNumber(h, 0);   // no records
  MixNumber(h, -1);  // no strings
  MixNumber(h, 0);   // no text
  return h;
}

// Lower case is for the question only; the stored path keeps its spelling.
std::string Shown(const std::string& path) { return common::Lower(path); }

}  // namespace

const uint64_t kEmptyDrawingPrint = EmptyPrint();

uint64_t DrawingPrint() {
  const auto& store = vectors::gVectorsWorkFile;
  uint64_t h = kFnvOffset;
  MixNumber(h, store.RecordCount);
  if (store.Stream != nullptr && store.RecordCount > 0) {
    // Records still buffered in the store's stream would be missed by the second handle, so they
    // go to the file first.
    vectors::Flush();
    // Read through a second handle: the store's own stream keeps its place.
    if (std::FILE* f = std::fopen(store.Path.c_str(), "rb")) {
      std::vector<uint8_t> buf(1 << 16);
      // Only the counted records are read; bytes beyond them do not matter. The product is formed
      // in 64 bits.
      int64_t left = int64_t(store.RecordCount) * vectors::kRecordBytes;
      while (left > 0) {
        const std::size_t want = std::size_t(std::min<int64_t>(left, int64_t(buf.size())));
        const std::size_t got = std::fread(buf.data(), 1, want, f);
        // A file shorter than the count promises ends the loop here; otherwise `left` would never
        // reach zero.
        if (got == 0) break;
        Mix(h, buf.data(), got);
        left -= int64_t(got);
      }
      std::fclose(f);
    }
  }
  MixNumber(h, ocr::gStringTable.LastStringIndex);
  std::error_code ec;
  const auto textBytes = std::filesystem::file_size(ocr::OcrTempPath(), ec);
  // With no strings the size counts as 0 whatever the file holds, which keeps the empty drawing
  // equal to `EmptyPrint`. An unreadable size counts as 0 too.
  MixNumber(h, ec || ocr::gStringTable.LastStringIndex < 0 ? 0 : int64_t(textBytes));
  return h;
}

void MarkDrawingSaved() { gFileNames.SavedDrawingPrint = DrawingPrint(); }

bool DrawingChanged() {
  // `VectorsOpen` is tested first, so with no drawing open the work file is not read.
  return vectors::gVectorsWorkFile.VectorsOpen && DrawingPrint() != gFileNames.SavedDrawingPrint;
}

bool ResolveUnsavedRaster(const std::string& action) {
  const auto& img = raster::gRasterImage;
  if (!img.RasterOpen || !img.RasterChanged) return true;
  const std::string text = Shown(img.RasterPath) +
                           " \nThe raster image has changes that are not saved.\nSave them before " +
                           action + "?";
  switch (platform::AskSaveDiscardCancel(text, "Raster File Warning")) {
    case platform::Choice::Save: return SaveRasterNow();
    case platform::Choice::Discard: return true;
    case platform::Choice::Cancel: break;
  }
  return false;
}

bool ResolveUnsavedDrawing(const std::string& action) {
  if (!DrawingChanged()) return true;
  const std::string text = Shown(gFileNames.VectorPath) +
                           " \nThe vector drawing has changes that are not saved.\nSave them "
                           "before " +
                           action + "?";
  switch (platform::AskSaveDiscardCancel(text, "Vector File Warning")) {
    case platform::Choice::Save: return SaveDrawingNow();
    case platform::Choice::Discard: return true;
    case platform::Choice::Cancel: break;
  }
  return false;
}

bool ResolveUnsavedWork(const std::string& action) {
  // A refusal for the raster stops here and the drawing's question is not asked. A raster already
  // saved stays saved when the drawing's question is then cancelled.
  return ResolveUnsavedRaster(action) && ResolveUnsavedDrawing(action);
}

}  // namespace shell
