// raster_file.cpp: format dispatch, the row loop all readers share, the
// messages of both directions, and part saving (see raster_file.h).
#include "raster/raster_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/binarise.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"

namespace raster {

RasterSaveInputs gRasterSave;
bool gTiffWarnings = true;

namespace {

const char* const kErrorTitle = "Raster File Error";

void ShowError(const std::string& text) {
  platform::MessageBox(text, kErrorTitle, platform::Icon::Warning);
  platform::RepaintWindow();
}

std::string gRefusal;  // see `RefuseBecause`

// Files shorter than this hold no header of any format read here.
constexpr int64_t kShortestHeader = 16;

// What `ReadRasterFile` shows for a reader's code.
void ShowReadFailure(int code, int64_t fileBytes) {
  if (TakeTiffReadFailureShown()) return;  // its one message named the file
  const std::string path = common::Lower(gRasterImage.RasterPath);
  if (code == kBadFile && gRefusal.empty() && fileBytes >= 0 && fileBytes < kShortestHeader)
    gRefusal = "it is " + std::to_string(fileBytes) + " bytes, too short for a raster header";
  switch (code) {
    case kTileDeclined:
    case kReadReported:  // the grey route's readers have shown their message
      return;
    case kBadFile:
    case kBadRow:
      if (!gRefusal.empty()) {
        ShowError(path + " \nRaster File has not been opened\n(" + gRefusal + ")");
        return;
      }
      platform::FileErrorDialog();
      platform::RepaintWindow();
      return;
    case kNoDecodeMemory:
      ShowError(path + " \nUnable to allocate Decode memory");
      return;
    case kNoMemory:
      ShowError(path + " \nUnable to allocate Image memory");
      return;
    default:
      ShowError(path + " \nUnrecognised error in Raster file");
  }
}

// What `WriteRasterFile` shows for a writer's code: the path is the file
// being written, and `why` (the file layer's reason, such as "No space left
// on device") follows when known.
void ShowWriteFailure(int code, const std::string& why) {
  const std::string path = common::Lower(gRasterSave.SavePath);
  const std::string tail = why.empty() ? "" : "\n(" + why + ")";
  switch (code) {
    case kBadRow:
      ShowError(path + " \nError writing to Raster file" + tail);
      return;
    case kNoMemory:
      ShowError(path + " \nError Encoding Image" + tail);
      return;
    case kNoDecodeMemory:
      ShowError(path + " \nUnable to allocate Encode memory");
      return;
    default:
      ShowError(path + " \nUnrecognised error in Encoding Raster file" + tail);
  }
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Readers of the grey route (binarise.h), by containment as the others.
int (*GreyReaderFor(const std::string& type))(const std::string&) {
  if (Contains(type, "PNG")) return ReadPng;
  if (Contains(type, "JPG") || Contains(type, "JPEG")) return ReadJpeg;
  if (Contains(type, "PBM") || Contains(type, "PGM") || Contains(type, "PPM") ||
      Contains(type, "PNM"))
    return ReadPnm;
  return nullptr;
}

// Copies `bytes` bytes of a bit row that starts `shift` (0..7) bits into
// `from`; with a shift, `from` must hold one byte more.
void CopyBits(const uint8_t* from, int shift, uint8_t* to, int32_t bytes) {
  if (shift == 0) {
    std::memcpy(to, from, std::size_t(bytes));
    return;
  }
  for (int32_t k = 0; k < bytes; ++k)
    to[k] = uint8_t(from[k] << shift | from[k + 1] >> (8 - shift));
}

}  // namespace

void RefuseBecause(std::string reason) { gRefusal = std::move(reason); }

int64_t FileLength(std::FILE* file) {
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

int ReadRowsIntoImage(const RowReader& reader) {
  RasterImage& img = gRasterImage;
  std::vector<uint8_t>& decode = gRasterBuffers.Decode;
  const int32_t fullHeight = img.Height;
  const int32_t fileRowBytes = img.FileRowBytes;

  std::vector<uint8_t>().swap(decode);
  if (!common::TryAllocate(decode, std::size_t(std::max(img.Stride, fileRowBytes)), 0))
    return kNoDecodeMemory;

  TileRange range;
  if (int chosen = ChooseTile(range); chosen != kOk) return chosen;
  // The extent limit normally is a multiple of 32, so a tile starts on a
  // whole byte that leaves room for its stride; a limit read from an edited
  // defaults file need not be, and then the row is shifted into place.
  const int32_t firstByte = range.X0 / 8, shift = range.X0 % 8;
  const std::size_t needed = std::size_t(firstByte) + std::size_t(img.Stride) + (shift ? 1 : 0);
  if (decode.size() < needed) {
    std::vector<uint8_t> wider;
    if (!common::TryAllocate(wider, needed, 0)) return kNoDecodeMemory;
    decode.swap(wider);
  }

  platform::StatusLine("Allocating Image Memory ..  ");
  if (AllocateImage() != kOk) return kNoMemory;

  const int32_t y0 = range.Y0, y1 = range.Y1;
  const int32_t step = (y1 + 10) / 10;
  platform::ProgressBar(0);
  platform::StatusLine("Reading Raster File ..  ");
  const int32_t lastFileRow = reader.bottomUp ? fullHeight - 1 - y0 : y1;
  const std::size_t stride = std::size_t(img.Stride);
  for (int32_t i = 0; i <= lastFileRow; ++i) {
    if (reader.readRow(decode.data(), fileRowBytes) != fileRowBytes) return kBadRow;
    const int32_t fullRow = reader.bottomUp ? fullHeight - 1 - i : i;
    if (fullRow >= y0 && fullRow <= y1)
      CopyBits(decode.data() + firstByte, shift,
               img.Bits.data() + std::size_t(fullRow - y0) * stride, img.Stride);
    if (i % step == 0 || i == lastFileRow) platform::ProgressBar(1);
  }
  platform::ProgressBar(0);
  return kOk;
}

void TakeRow(int32_t r, uint8_t* out, int32_t n) {
  const RasterImage& img = gRasterImage;
  if (n <= 0) return;
  std::fill(out, out + n, uint8_t(0xFF));
  const int64_t y = int64_t(gRasterSave.PartTop) + r;
  const int64_t stride = img.Stride;
  if (y < 0 || stride <= 0 || (y + 1) * stride > int64_t(img.Bits.size())) return;
  const int64_t from = gRasterSave.PartByte;
  const int64_t begin = std::max<int64_t>(from, 0), end = std::min<int64_t>(from + n, stride);
  if (begin < end)
    std::memcpy(out + (begin - from), img.Bits.data() + y * stride + begin,
                std::size_t(end - begin));
}

int ReadRasterFile() {
  RasterImage& img = gRasterImage;
  // A pipe would block the open (or the read) for ever, a device such as
  // /dev/zero never ends, and a folder or an empty file holds no image:
  // each is refused with its reason before any reader sees it.
  if (const std::string why = common::InputFileProblem(img.RasterPath, INT64_MAX);
      !why.empty()) {
    img.Resolution = 0;
    ShowError(common::Lower(img.RasterPath) + " \nRaster File has not been opened\n(it " + why +
              ")");
    return kBadFile;
  }
  platform::WaitCursor(true);
  img.LoadedCompression = 0;
  gRefusal.clear();
  const std::string type = common::Upper(img.RasterExtension);
  int result = kOk;
  int64_t fileBytes = -1;
  if (Contains(type, "TIF")) {
    result = ReadTiff(img.RasterPath);
  } else {
    std::FILE* file = std::fopen(img.RasterPath.c_str(), "rb");
    if (file == nullptr) {
      platform::WaitCursor(false);
      img.Resolution = 0;
      ShowError(common::Lower(img.RasterPath) + " \nRaster File has not been opened");
      return kBadFile;
    }
    int (*reader)(std::FILE*) = Contains(type, "PCX")   ? ReadPcx
                                : Contains(type, "IMG") ? ReadGemImg
                                : Contains(type, "BMP") ? ReadBmp
                                                        : nullptr;
    // The grey route's readers open the file themselves.
    int (*grey)(const std::string&) = reader == nullptr ? GreyReaderFor(type) : nullptr;
    if (reader == nullptr && grey == nullptr) {
      std::fclose(file);
      platform::WaitCursor(false);
      img.Resolution = 0;
      ShowError("Invalid Raster File Type");
      return kBadFile;
    }
    fileBytes = FileLength(file);
    if (grey != nullptr) {
      std::fclose(file);
      result = grey(img.RasterPath);
    } else {
      result = reader(file);
      std::fclose(file);
    }
  }
  if (result != kOk) {
    platform::WaitCursor(false);
    ShowReadFailure(result, fileBytes);
    platform::ProgressBar(0);
    img.Resolution = 0;
    return result;
  }
  img.Planes = 1;
  img.BitsPerPixel = 1;
  ApplyLoadRules();
  platform::WaitCursor(false);
  return kOk;
}

int WriteRasterFile() {
  platform::WaitCursor(true);
  const std::string type = common::Upper(gRasterSave.SaveExtension);
  int (*writer)(common::SaveFile&) = type == "TIF"   ? WriteTiff
                                     : type == "PCX" ? WritePcx
                                     : type == "IMG" ? WriteGemImg
                                     : type == "BMP" ? WriteBmp
                                                     : nullptr;
  if (writer == nullptr) {
    platform::WaitCursor(false);
    ShowError("Invalid Raster File Type");
    return kBadFile;
  }
  int result = kOk;
  std::string why;
  {
    common::SaveFile out;
    if (!out.Open(gRasterSave.SavePath)) {
      // Every format, TIFF too, says why the file could not be made: a
      // folder, pipe or device, a read-only file or folder, a full disk.
      platform::WaitCursor(false);
      ShowError(common::Lower(gRasterSave.SavePath) + " \nRaster File has not been opened" +
                (out.Error().empty() ? "" : "\n(" + out.Error() + ")"));
      return kBadFile;
    }
    result = writer(out);
    // Closing is where buffered data reaches the disk: a failure there is
    // a write error, and the target keeps its old contents.
    if (result == kOk && !out.Commit()) result = kBadRow;
    why = out.Error();
  }
  platform::WaitCursor(false);
  if (result == kOk) return kOk;
  ShowWriteFailure(result, why);
  return result;
}

namespace {

bool NeedOpenRaster() {
  if (gRasterImage.RasterOpen) return true;
  ShowError("Raster File not currently opened");
  return false;
}

void SetSaveTarget(const std::string& path, int32_t saveType) {
  gRasterSave.SavePath = path;
  gRasterSave.SaveExtension = common::ExtensionOf(path);
  gRasterSave.SaveType = saveType;
  gRasterSave.PartTop = 0;
  gRasterSave.PartByte = 0;
}

}  // namespace

int SaveRaster(const std::string& path, int32_t saveType) {
  if (!NeedOpenRaster()) return kBadFile;
  SetSaveTarget(path, saveType);
  int result = WriteRasterFile();
  if (result == kOk) gRasterImage.RasterChanged = false;
  return result;
}

int SaveRasterPart(const std::string& path, int32_t saveType) {
  if (!NeedOpenRaster()) return kBadFile;
  RasterImage& img = gRasterImage;
  SetSaveTarget(path, saveType);
  const WorkWindow& w = gWorkWindow;
  const int32_t width = img.Width, height = img.Height, fileRowBytes = img.FileRowBytes;
  const int64_t imageBytes = img.ImageBytes;
  const int32_t n = w.Right / 8 - w.Left / 8 + 1;
  gRasterSave.PartByte = w.Left / 8;
  gRasterSave.PartTop = w.Top;
  img.FileRowBytes = n;
  img.Width = 8 * n;
  img.Height = w.Bottom - w.Top + 1;
  img.ImageBytes = int64_t(img.Height) * n;
  int result = WriteRasterFile();
  img.Width = width;
  img.Height = height;
  img.FileRowBytes = fileRowBytes;
  img.ImageBytes = imageBytes;
  gRasterSave.PartTop = 0;
  gRasterSave.PartByte = 0;
  return result;
}

int LoadRaster(const std::string& path, bool vectorsOpen) {
  RasterImage& img = gRasterImage;
  img.RasterPath = path;
  img.RasterFileName = common::FileNameOf(path);
  img.RasterExtension = common::ExtensionOf(path);
  int result = ReadRasterFile();
  if (result != kOk) {
    CloseRasterStore(vectorsOpen);
    return result;
  }
  img.RasterOpen = true;
  ResetWorkWindow();
  img.RasterChanged = false;
  return kOk;
}

void ToggleTiffWarnings() {
  gTiffWarnings = !gTiffWarnings;
  platform::CheckMenuItem(kTiffWarningsItem, gTiffWarnings);
}

void ResetRasterFiles() {
  gRasterSave = RasterSaveInputs{};
  gTiffWarnings = true;
  platform::CheckMenuItem(kTiffWarningsItem, true);
  ResetPcxMemory();
  gBinarise = BinariseChoice{};
}

}  // namespace raster
