// tiff.cpp: bilevel TIFF through libtiff, uncompressed, PackBits and CCITT
// Group 3 and Group 4.
//
// libtiff decodes and codes the rows; this module reads and sets the tags
// and hands rows to the shared row loop. libtiff's warnings and errors go
// to message boxes ("<module> Warning" / "<module> Error", "TIFFLIB" when
// it names none); warnings only while `gTiffWarnings` is on.
//
// Refused as not a raster this program reads: more than one bit per pixel
// in all, a compression other than the four, tiled files (libtiff gives
// no rows of them one at a time), a zero size, and a resolution that is no
// number (libtiff reports it while opening). A row libtiff cannot deliver,
// or reports an error for, stops the read after that one report, instead
// of carrying on into a report per row and a damaged picture taken for a
// whole one.
//
// The file is written through `common::SaveFile` (libtiff's client
// interface writing into it), so a failed save keeps the previous file.
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/binarise.h"
#include "raster/raster_file.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"

namespace raster {
namespace {

constexpr int64_t kMaxFileExtent = INT32_MAX - 31;
const char* const kDescription = "TIFF raster file written by Drawmill";

std::string Formatted(const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}
std::string ReportTitle(const char* module, const char* severity) {
  return std::string(module != nullptr && *module != '\0' ? module : "TIFFLIB") + " " + severity;
}
void WarningReport(const char* module, const char* format, va_list args) {
  if (!gTiffWarnings) return;
  platform::MessageBox(Formatted(format, args), ReportTitle(module, "Warning"),
                       platform::Icon::Information);
}
// libtiff's error reports so far; a read stops at the first one.
int gErrorsReported = 0;
// While a file is read its errors are held, not shown: a damaged file makes
// libtiff report several times (and the reader's own refusal follows), so
// the reader shows one message naming the file with the first report.
bool gHoldErrors = false;
std::string gFirstHeldError;
bool gReadFailureShown = false;

void ErrorReport(const char* module, const char* format, va_list args) {
  ++gErrorsReported;
  const std::string text = Formatted(format, args);
  if (gHoldErrors) {
    if (gFirstHeldError.empty())
      gFirstHeldError = text + (module != nullptr && *module != '\0' ? std::string(" (") + module + ")" : "");
    return;
  }
  platform::MessageBox(text, ReportTitle(module, "Error"), platform::Icon::Warning);
}

// Holds libtiff's errors for the life of a read.
struct HeldErrors {
  HeldErrors() {
    gHoldErrors = true;
    gFirstHeldError.clear();
  }
  ~HeldErrors() { gHoldErrors = false; }
};
void InstallReports() {
  TIFFSetWarningHandler(WarningReport);
  TIFFSetErrorHandler(ErrorReport);
}

struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() { Close(); }
  void Close() {
    if (tif == nullptr) return;
    TIFFFlush(tif);
    TIFFClose(tif);
    tif = nullptr;
  }
};

// A resolution truncated toward zero and kept to its low 16 bits; exact
// for every finite value.
int32_t LowSixteenBits(double v) {
  double low = std::fmod(std::trunc(v), 65536.0);
  if (low < 0) low += 65536.0;
  return int32_t(low);
}

bool Accepted(uint16_t compression) {
  return compression == COMPRESSION_NONE || compression == COMPRESSION_CCITTFAX3 ||
         compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_PACKBITS;
}

// libtiff's file calls on the stream of a `common::SaveFile`.
common::SaveFile& SaveOf(thandle_t h) { return *static_cast<common::SaveFile*>(h); }
tmsize_t ReadProc(thandle_t h, void* data, tmsize_t bytes) {
  return tmsize_t(std::fread(data, 1, std::size_t(bytes), SaveOf(h).Stream()));
}
tmsize_t WriteProc(thandle_t h, void* data, tmsize_t bytes) {
  return SaveOf(h).Write(data, std::size_t(bytes)) ? bytes : -1;
}
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  std::FILE* f = SaveOf(h).Stream();
  if (::fseeko(f, off_t(offset), whence) != 0) return toff_t(-1);
  return toff_t(::ftello(f));
}
int CloseProc(thandle_t) { return 0; }  // the SaveFile closes and commits
toff_t SizeProc(thandle_t h) {
  std::FILE* f = SaveOf(h).Stream();
  std::fflush(f);
  struct stat st {};
  return ::fstat(::fileno(f), &st) == 0 ? toff_t(st.st_size) : 0;
}
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Compression written for a save type; 0 leaves libtiff's default (none).
uint16_t CompressionFor(int32_t saveType) {
  switch (saveType) {
    case kSaveSame: {
      // An image that did not come from a TIFF has no compression to keep.
      const int32_t loaded = gRasterImage.LoadedCompression;
      return Accepted(uint16_t(loaded)) && loaded > 0 ? uint16_t(loaded) : 0;
    }
    case kSaveTifNone: return COMPRESSION_NONE;
    case kSaveTifPackBits: return COMPRESSION_PACKBITS;
    case kSaveTifG3: return COMPRESSION_CCITTFAX3;
    case kSaveTifG4: return COMPRESSION_CCITTFAX4;
    default: return 0;
  }
}

}  // namespace

bool TakeTiffReadFailureShown() {
  const bool shown = gReadFailureShown;
  gReadFailureShown = false;
  return shown;
}

namespace {
int ReadTiffHeld(const std::string& path);
}  // namespace

int ReadTiff(const std::string& path) {
  gReadFailureShown = false;
  int result = kOk;
  std::string report;
  {
    HeldErrors hold;
    result = ReadTiffHeld(path);
    report = gFirstHeldError;
  }
  if (result != kOk && !report.empty()) {
    platform::MessageBox(common::Lower(path) + " \nThe TIFF file is damaged or cannot be read:\n" +
                             report,
                         "Raster File Error", platform::Icon::Warning);
    gReadFailureShown = true;
  }
  return result;
}

namespace {

int ReadTiffHeld(const std::string& path) {
  RasterImage& img = gRasterImage;
  InstallReports();
  TiffHandle handle;
  const int errorsBefore = gErrorsReported;
  handle.tif = TIFFOpen(path.c_str(), "r");
  // libtiff reports a directory value it refuses (a resolution that is no
  // number, say) and reads on without it; such a file is refused here.
  if (handle.tif == nullptr || gErrorsReported != errorsBefore) return kBadFile;
  TIFF* tif = handle.tif;
  // Pages after the first, and whatever is more than a bilevel strip file
  // of the four classic compressions, are read by the grey route.
  if (gBinarise.Page > 1) {
    handle.Close();
    return ReadTiffGrey(path);
  }

  uint16_t planar = 1, samples = 1, bits = 1, compression = COMPRESSION_NONE, photometric = 0;
  uint32_t width = 0, height = 0;
  float xResolution = 0, yResolution = 0;
  TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  img.Planes = int16_t(planar);
  img.BitsPerPixel = int16_t(samples * bits);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  // A one-bit palette file says through its colour map which index is ink.
  uint16_t kind = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &kind);
  if (int32_t(planar) * samples * bits != 1 || !Accepted(compression) || TIFFIsTiled(tif) ||
      kind == PHOTOMETRIC_PALETTE) {
    handle.Close();
    return ReadTiffGrey(path);
  }
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  if (width == 0 || height == 0 || width > kMaxFileExtent || height > kMaxFileExtent)
    return kBadFile;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  img.LoadedCompression = compression;
  if (!Accepted(compression) || TIFFIsTiled(tif)) return kBadFile;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution);
  if (!std::isfinite(xResolution) || !std::isfinite(yResolution)) return kBadFile;
  img.ResolutionX = LowSixteenBits(xResolution);
  img.ResolutionY = LowSixteenBits(yResolution);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  img.StoredPolarity = uint8_t(photometric & 0xFF);
  const tmsize_t scanline = TIFFScanlineSize(tif);
  if (scanline < tmsize_t((int64_t(width) + 7) / 8) || scanline > INT32_MAX) return kBadFile;

  img.Width = int32_t(width);
  img.Height = int32_t(height);
  img.Stride = int32_t((int64_t(width) + 31) / 32 * 4);
  img.ImageBytes = int64_t(img.Stride) * img.Height;
  img.FileRowBytes = int32_t(scanline);
  uint32_t next = 0;
  RowReader reader;
  // The fax decoders report a damaged row and carry on with the next one,
  // reporting again; the first report ends the read.
  reader.readRow = [tif, &next](uint8_t* row, int32_t n) -> int64_t {
    const int errors = gErrorsReported;
    if (TIFFReadScanline(tif, row, next++, 0) < 0 || gErrorsReported != errors) return -1;
    return n;
  };
  const int result = ReadRowsIntoImage(reader);
  handle.Close();
  return result;
}

}  // namespace

int WriteTiff(common::SaveFile& out) {
  const RasterImage& img = gRasterImage;
  InstallReports();
  TiffHandle handle;
  handle.tif = TIFFClientOpen(gRasterSave.SavePath.c_str(), "w", &out, ReadProc, WriteProc,
                              SeekProc, CloseProc, SizeProc, MapProc, UnmapProc);
  // A failure the file layer reported is a write error, whatever libtiff
  // made of it.
  if (handle.tif == nullptr) return out.Failed() ? kBadRow : kBadFile;
  TIFF* tif = handle.tif;
  if (uint16_t compression = CompressionFor(gRasterSave.SaveType); compression != 0)
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.Width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.Height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);  // a 1 bit is white
  TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, kDescription);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);

  const int32_t n = img.FileRowBytes;
  const std::size_t rowBytes =
      std::max<std::size_t>(std::size_t(std::max(n, 0)), std::size_t(TIFFScanlineSize(tif)));
  std::vector<uint8_t>& row = gRasterBuffers.Decode;
  if (!common::TryAllocate(row, rowBytes, 0xFF)) return kNoDecodeMemory;
  int result = kOk;
  for (int32_t r = 0; r < img.Height; ++r) {
    std::fill(row.begin(), row.end(), uint8_t(0xFF));
    TakeRow(r, row.data(), n);
    if (TIFFWriteScanline(tif, row.data(), uint32_t(r), 0) < 0) {
      result = kNoMemory;
      break;
    }
  }
  if (result == kOk && TIFFFlush(tif) == 0) result = kNoMemory;
  handle.Close();
  if (out.Failed()) result = kBadRow;
  return result;
}

}  // namespace raster
