// formats_pending.cpp: PCX, GEM IMG and TIFF are not read or written yet;
// each entry point refuses the file (the FileError dialog on reading,
// "Unrecognised error in Encoding Raster file" on writing).
#include "raster/raster_formats.h"
#include "raster/raster_image.h"

namespace raster {

int ReadPcx(std::FILE*) { return kBadFile; }
int ReadGemImg(std::FILE*) { return kBadFile; }
int ReadTiff(const std::string&) { return kBadFile; }
int WritePcx(common::SaveFile&) { return kBadFile; }
int WriteGemImg(common::SaveFile&) { return kBadFile; }
int WriteTiff(common::SaveFile&) { return kBadFile; }
void ResetPcxMemory() {}

}  // namespace raster
