// tiff_grey.cpp: TIFF beyond the classic bilevel strips, through libtiff, as
// rows of grey for the binariser (binarise.h): 1 to 16 bits per sample,
// grey, RGB, palette and CMYK, with or without alpha, any compression
// libtiff decodes (LZW, Deflate, JPEG, ...), strips or tiles, the page
// `gBinarise.Page` of a multi-page file.
//
// Strip files of the common layouts are read one scanline at a time and
// converted here; everything else (tiles, separate planes, YCbCr, Lab ...)
// goes through libtiff's RGBA reader one band of strips or tiles at a time.
// The resolution comes from the resolution tags, per inch or per cm.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/files.h"
#include "raster/binarise.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"

namespace raster {
namespace {

// Holds everything one open grey read needs from row to row. The page must be selected and its
// tags read before the first row is pulled, and `row` is the next row to deliver; both row readers
// advance it only after success.
struct TiffDecoder {
  std::string path;
  TIFF* tif = nullptr;
  int32_t width = 0, height = 0, row = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  int colours = 1;        // colour samples per pixel: 1 grey/palette, 3 RGB, 4 CMYK
  int alpha = -1;         // sample index of the alpha, -1 for none
  bool associated = false;  // alpha already multiplied into the colours
  // These point into libtiff's own storage for the current directory, so they are not freed here
  // and hold only while `tif` stays open on that page.
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;  // palette
  std::vector<uint8_t> line;
  // The RGBA route: a band of rows as libtiff's packed ABGR.
  bool rgbaRoute = false;
  TIFFRGBAImage rgba {};
  bool rgbaStarted = false;
  std::vector<uint32_t> band;
  // `band` holds image rows `bandTop` to `bandTop` + `bandRows` - 1. `bandRows` starts at 0, so
  // the first row requested already triggers a fill. `bandHeight` is the full size; the last band
  // may be shorter.
  int32_t bandTop = 0, bandRows = 0, bandHeight = 0;
  ~TiffDecoder() {
    // The RGBA state works on `tif`, so it has to be released before the file is closed.
    if (rgbaStarted) TIFFRGBAImageEnd(&rgba);
    if (tif != nullptr) TIFFClose(tif);
  }
};

// Picks sample `index` out of a row. Below 8 bits the samples are packed from the high end of each
// byte: with 4 bits, index 3 starts at bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and its low
// half returned. 16-bit samples are read directly because libtiff has already put them in the
// machine's byte order.
uint32_t Sample(const uint8_t* row, std::size_t index, int bits) {
  switch (bits) {
    case 8: return row[index];
    case 16: return reinterpret_cast<const uint16_t*>(row)[index];
    default: {
      const std::size_t bit = index * std::size_t(bits);
      const uint32_t byte = row[bit / 8];
      return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
  }
}

// A sample brought to 0..255.
uint32_t To8(uint32_t v, int bits) {
  if (bits == 8) return v;
  // 65535 is 255 * 257, so dividing by 257 maps full scale to 255 exactly; adding 128 rounds to
  // nearest.
  if (bits == 16) return (v + 128) / 257;
  const uint32_t max = (1u << bits) - 1;
  // Scales with rounding so that both ends are kept: for 2 bits, 1 becomes (255 + 1) / 3 = 85 and
  // 3 becomes 255.
  return (v * 255 + max / 2) / max;
}

int Fault(TiffDecoder& d, const char* what) {
  return ReportReadFault(d.path, std::string("TIFF file is damaged or truncated at row ") +
                                     std::to_string(d.row + 1) + (what ? what : ""));
}

int ScanlineRow(TiffDecoder& d, uint8_t* grey) {
  // Rows are requested strictly in ascending order, which compressed strips need because each row
  // is decoded after the one before it.
  if (TIFFReadScanline(d.tif, d.line.data(), uint32_t(d.row), 0) < 0) return Fault(d, nullptr);
  const uint8_t* row = d.line.data();
  const int bits = d.bits;
  for (int32_t x = 0; x < d.width; ++x) {
    const std::size_t at = std::size_t(x) * d.samples;
    uint32_t g = 0;
    switch (d.photometric) {
      case PHOTOMETRIC_MINISWHITE: g = 255 - To8(Sample(row, at, bits), bits); break;
      case PHOTOMETRIC_MINISBLACK: g = To8(Sample(row, at, bits), bits); break;
      case PHOTOMETRIC_PALETTE: {
        const uint32_t i = Sample(row, at, bits);
        // Colour map entries are 16 bits wide, so the high byte is the 0..255 value. The index has
        // at most 8 bits here, since `OpenTiffGrey` sends 16-bit palettes down the RGBA route.
        g = Luma(d.red[i] >> 8, d.green[i] >> 8, d.blue[i] >> 8);
        break;
      }
      case PHOTOMETRIC_RGB:
        g = Luma(To8(Sample(row, at, bits), bits), To8(Sample(row, at + 1, bits), bits),
                 To8(Sample(row, at + 2, bits), bits));
        break;
      default: {  // CMYK: ink amounts
        // `k` is the light the black ink lets through, and it scales each colour's own remainder.
        // Cyan 55 with black 155 gives red 200 * 100 / 255 = 78.
        const uint32_t k = 255 - To8(Sample(row, at + 3, bits), bits);
        g = Luma((255 - To8(Sample(row, at, bits), bits)) * k / 255,
                 (255 - To8(Sample(row, at + 1, bits), bits)) * k / 255,
                 (255 - To8(Sample(row, at + 2, bits), bits)) * k / 255);
      }
    }
    if (d.alpha >= 0) {
      const uint32_t a = To8(Sample(row, at + std::size_t(d.alpha), bits), bits);
      // Associated colours are already weighted by alpha, so only the white showing through is
      // added: grey 100 at alpha 200 becomes 155. The cap covers files whose colour exceeds their
      // alpha.
      g = d.associated ? std::min<uint32_t>(255, g + 255 - a) : OnWhite(g, a);
    }
    grey[x] = uint8_t(g);
  }
  ++d.row;
  return kOk;
}

int RgbaRow(TiffDecoder& d, uint8_t* grey) {
  // Refills once the current band is used up. An image of 150 rows with bands of 64 is fetched as
  // 64, 64 and 22 rows.
  if (d.row >= d.bandTop + d.bandRows) {
    d.bandTop = d.row;
    d.bandRows = std::min(d.bandHeight, d.height - d.row);
    d.rgba.row_offset = d.bandTop;
    d.rgba.col_offset = 0;
    if (!TIFFRGBAImageGet(&d.rgba, d.band.data(), uint32_t(d.width), uint32_t(d.bandRows)))
      return Fault(d, nullptr);
  }
  const uint32_t* p = d.band.data() + std::size_t(d.row - d.bandTop) * std::size_t(d.width);
  for (int32_t x = 0; x < d.width; ++x) {
    const uint32_t v = p[x];
    // libtiff's RGBA carries associated alpha.
    const uint32_t g = Luma(TIFFGetR(v), TIFFGetG(v), TIFFGetB(v));
    grey[x] = uint8_t(std::min<uint32_t>(255, g + 255 - TIFFGetA(v)));
  }
  ++d.row;
  return kOk;
}

// Returns whole dots per inch, or 0 when the tag is absent, not a positive finite number, or has
// no absolute unit. 118.11 per centimetre gives 300.
int32_t DpiOf(TIFF* tif, ttag_t tag) {
  float r = 0;
  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tif, tag, &r) || !std::isfinite(r) || r <= 0) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) return int32_t(std::lround(r * 2.54));
  if (unit == RESUNIT_INCH) return int32_t(std::lround(r));
  return 0;
}

int OpenTiffGrey(const std::string& path, int32_t page, GreySource& source) {
  auto d = std::make_shared<TiffDecoder>();
  d->path = path;
  d->tif = TIFFOpen(path.c_str(), "r");
  if (d->tif == nullptr) return ReportReadFault(path, "is not a readable TIFF file");
  TIFF* tif = d->tif;
  // Pages count from 1 and libtiff's directories from 0. The switch comes before any tag is read,
  // as every tag belongs to the current directory; page 1 is the one `TIFFOpen` has already
  // selected.
  if (page > 1) {
    const int pages = TIFFNumberOfDirectories(tif);
    if (page > pages || !TIFFSetDirectory(tif, tdir_t(page - 1)))
      return ReportReadFault(path, "TIFF file has no page " + std::to_string(page) + " (it holds " +
                                       std::to_string(pages) + ")");
  }
  uint32_t w = 0, h = 0;
  uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d->bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d->samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // Without the tag the sample count decides: three or more are taken as RGB, fewer as grey with 0
  // as white.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d->photometric))
    d->photometric = d->samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  if (w == 0 || h == 0 || w > uint32_t(INT32_MAX - 31) || h > uint32_t(INT32_MAX - 31))
    return ReportReadFault(path, "TIFF file holds no pixels");
  d->width = int32_t(w);
  d->height = int32_t(h);
  source.Width = d->width;
  source.Height = d->height;
  source.ResolutionX = DpiOf(tif, TIFFTAG_XRESOLUTION);
  source.ResolutionY = DpiOf(tif, TIFFTAG_YRESOLUTION);
  source.BitsPerPixel = int16_t(d->bits * d->samples);

  uint16_t inkSet = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
  const uint16_t p = d->photometric;
  d->colours = p == PHOTOMETRIC_RGB ? 3 : p == PHOTOMETRIC_SEPARATED ? 4 : 1;
  const bool bitsOk = d->bits == 1 || d->bits == 2 || d->bits == 4 || d->bits == 8 ||
                      (d->bits == 16 && p != PHOTOMETRIC_PALETTE);
  const bool layoutOk = p == PHOTOMETRIC_MINISWHITE || p == PHOTOMETRIC_MINISBLACK ||
                        p == PHOTOMETRIC_RGB || p == PHOTOMETRIC_PALETTE ||
                        (p == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK);
  if (d->samples > d->colours) {
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0 &&
        (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA)) {
      // Extra samples follow the colours, so the first one sits at `samples` - `extras`: RGB with
      // one extra has its alpha at index 3. Only that first extra is considered as alpha.
      d->alpha = d->samples - extras;
      d->associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
  }
  if (p == PHOTOMETRIC_PALETTE &&
      !TIFFGetField(tif, TIFFTAG_COLORMAP, &d->red, &d->green, &d->blue))
    return ReportReadFault(path, "TIFF palette file holds no colour map");
  // `ScanlineRow` relies on these tests: interleaved samples, a bit depth `Sample` can unpack, and
  // at least as many samples as the colour model reads. Separate planes with a single sample are
  // laid out like interleaved ones, so they may stay on the scanline route.
  d->rgbaRoute = TIFFIsTiled(tif) || !bitsOk || !layoutOk || d->samples < d->colours ||
                 (planar != PLANARCONFIG_CONTIG && d->samples > 1) ||
                 compression == COMPRESSION_OJPEG;
  source.Bilevel = d->bits == 1 && d->samples == 1 &&
                   (p == PHOTOMETRIC_MINISWHITE || p == PHOTOMETRIC_MINISBLACK);

  TiffDecoder* raw = d.get();
  if (!d->rgbaRoute) {
    const tmsize_t scanline = TIFFScanlineSize(tif);
    // Guarantees that `Sample` stays inside `line`. Ten pixels of three 4-bit samples need 120
    // bits, so a scanline under 15 bytes is refused. The product is formed in 64 bits so that
    // large widths cannot wrap.
    if (scanline <= 0 ||
        uint64_t(scanline) * 8 < uint64_t(w) * d->samples * d->bits)
      return ReportReadFault(path, "TIFF file has a damaged layout");
    if (!common::TryAllocate(d->line, std::size_t(scanline), 0)) return kNoDecodeMemory;
    source.NextRow = [raw](uint8_t* grey) { return ScanlineRow(*raw, grey); };
  } else {
    char why[1024] = {};
    // The 1 asks libtiff to stop at the first decoding error, which makes `TIFFRGBAImageGet` fail
    // and `RgbaRow` report the row. libtiff expects the message buffer to hold 1024 characters.
    if (!TIFFRGBAImageOK(tif, why) || !TIFFRGBAImageBegin(&d->rgba, tif, 1, why))
      return ReportReadFault(path, std::string("TIFF layout is not read: ") + why);
    // Set only after a successful begin, so the destructor never ends an image that was not
    // started.
    d->rgbaStarted = true;
    d->rgba.req_orientation = ORIENTATION_TOPLEFT;
    uint32_t unit = 0;
    if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    // Whole strips or tiles per band, so none is decoded twice; a file of
    // one huge strip is read in bands of 64 rows instead.
    d->bandHeight = int32_t(std::clamp<uint32_t>(unit, 1, 256));
    // Also applies to tiles taller than 256 rows, and to files without a rows-per-strip tag, whose
    // default is the largest 32-bit value.
    if (unit > 256) d->bandHeight = 64;
    try {
      d->band.assign(std::size_t(d->bandHeight) * std::size_t(w), 0);
    } catch (const std::bad_alloc&) {
      return kNoDecodeMemory;
    }
    source.NextRow = [raw](uint8_t* grey) { return RgbaRow(*raw, grey); };
  }
  // `NextRow` captured only a bare pointer, so this reference keeps the decoder and its open file
  // alive while rows are pulled. On the earlier returns `d` is the sole owner, and its destructor
  // closes the file.
  source.Decoder = d;
  return kOk;
}

}  // namespace

// `ReadTiff` closes its own handle before coming here, and the file is opened afresh by the
// callback. Called from there, libtiff's errors are still being held rather than shown one by one.
int ReadTiffGrey(const std::string& path) {
  const int32_t page = gBinarise.Page;
  return ReadGreyIntoImage([&path, page](GreySource& s) { return OpenTiffGrey(path, page, s); });
}

}  // namespace raster
