// jpeg.cpp: JPEG scans (baseline and progressive) through libjpeg-turbo, as
// rows of grey for the binariser (binarise.h).
//
// libjpeg delivers grey straight from the luma of a colour file; CMYK
// (Adobe's inverted form, as scanners write it) is turned to grey here. The
// resolution comes from the JFIF density when it is per inch or per cm. A
// progressive file is held by libjpeg as coefficients until its last scan:
// that memory is libjpeg's, about 2 bytes per sample.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include <cmath>
#include <csetjmp>
#include <vector>

#include "common/files.h"
#include "raster/binarise.h"
#include "raster/raster_image.h"

namespace raster {
namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX] = {};
  bool truncated = false;  // libjpeg met the end of the file early
};

struct JpegDecoder {
  std::string path;
  std::FILE* file = nullptr;
  jpeg_decompress_struct info {};
  JpegError error;
  bool created = false;
  int32_t row = 0;
  std::vector<uint8_t> line;
  ~JpegDecoder() {
    if (created) jpeg_destroy_decompress(&info);
    if (file != nullptr) std::fclose(file);
  }
};

void OnError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->text);
  std::longjmp(e->jump, 1);
}
// libjpeg only warns when the data ends early and fills the rest with
// grey; that is a truncated file here. Other warnings are not faults.
void OnMessage(j_common_ptr info, int level) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF && !e->truncated) {
    (*info->err->format_message)(info, e->text);
    e->truncated = true;
  }
}

bool Start(JpegDecoder& d) {
  if (setjmp(d.error.jump)) return false;
  jpeg_create_decompress(&d.info);
  d.created = true;
  jpeg_stdio_src(&d.info, d.file);
  jpeg_read_header(&d.info, TRUE);
  d.info.out_color_space =
      d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK ? JCS_CMYK
                                                                                 : JCS_GRAYSCALE;
  jpeg_start_decompress(&d.info);
  return true;
}

bool ReadLine(JpegDecoder& d) {
  if (setjmp(d.error.jump)) return false;
  JSAMPROW rows[1] = {d.line.data()};
  return jpeg_read_scanlines(&d.info, rows, 1) == 1;
}

int32_t DpiOf(int unit, unsigned density) {
  if (unit == 1) return int32_t(density);
  if (unit == 2) return int32_t(std::lround(density * 2.54));
  return 0;
}

int OpenJpeg(const std::string& path, GreySource& source) {
  auto d = std::make_shared<JpegDecoder>();
  d->path = path;
  d->file = std::fopen(path.c_str(), "rb");
  if (d->file == nullptr) return ReportReadFault(path, "Raster File has not been opened");
  d->info.err = jpeg_std_error(&d->error.manager);
  d->error.manager.error_exit = OnError;
  d->error.manager.emit_message = OnMessage;
  if (!Start(*d)) return ReportReadFault(path, std::string("is not a readable JPEG file: ") + d->error.text);
  const int channels = d->info.output_components;
  if (d->info.output_width == 0 || d->info.output_height == 0 || (channels != 1 && channels != 4))
    return ReportReadFault(path, "JPEG file holds no pixels this program reads");
  if (!common::TryAllocate(d->line, std::size_t(d->info.output_width) * std::size_t(channels), 0))
    return kNoDecodeMemory;
  source.Width = int32_t(d->info.output_width);
  source.Height = int32_t(d->info.output_height);
  source.ResolutionX = DpiOf(d->info.density_unit, d->info.X_density);
  source.ResolutionY = DpiOf(d->info.density_unit, d->info.Y_density);
  source.BitsPerPixel = int16_t(8 * d->info.num_components);
  JpegDecoder* raw = d.get();
  source.NextRow = [raw, channels](uint8_t* grey) -> int {
    if (!ReadLine(*raw) || raw->error.truncated)
      return ReportReadFault(raw->path, "JPEG file is damaged or truncated at row " +
                                            std::to_string(raw->row + 1) + ": " + raw->error.text);
    ++raw->row;
    const uint8_t* s = raw->line.data();
    const int32_t w = int32_t(raw->info.output_width);
    if (channels == 1) {
      std::copy(s, s + w, grey);
    } else {
      // Adobe CMYK is stored inverted: each byte is 255 - ink, so the
      // colour is (c * k / 255, m * k / 255, y * k / 255).
      for (int32_t x = 0; x < w; ++x, s += 4)
        grey[x] = Luma(s[0] * s[3] / 255u, s[1] * s[3] / 255u, s[2] * s[3] / 255u);
    }
    return kOk;
  };
  source.Decoder = d;
  return kOk;
}

}  // namespace

int ReadJpeg(const std::string& path) {
  return ReadGreyIntoImage([&path](GreySource& s) { return OpenJpeg(path, s); });
}

}  // namespace raster
