// Tests of the TIFF reader and writer: the four compressions against
// libtiff's tools and netpbm, the save types, refusals, libtiff's reports
// and the warnings toggle, damaged rows, and the fax test charts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/raster_file.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"
#include "raster_file_support.h"

namespace {

using namespace rastertest;

// Drives raster::LoadRaster and raster::SaveRaster on files in a scratch folder and compares what
// comes back with a known picture. Inputs come from the netpbm and libtiff command-line tools,
// from a TIFF assembled byte by byte, or from fax charts that are cut or overwritten. The loaded
// picture and its compression and resolution are read from the global raster::gRasterImage, and
// messages and dialogs from a recorded transcript. That state outlives a single call, so loops
// that count messages reset the program or clear the transcript before each case.
class Tiff : public testsupport::ScriptedTest {};

// Sends both output streams of the tool to a scratch file and returns its text. A failed run gives
// an empty string, in which no scheme name can be found.
std::string Tiffinfo(const std::string& file) {
  const std::string out = ScratchOutput("tiffinfo");
  if (!RunTool("tiffinfo " + Quote(file) + " > " + Quote(out) + " 2>&1")) return {};
  return testsupport::ReadFileBytes(out);
}

// Matches only the end of a title, so text in front of it does not matter. The size test comes
// first because the subtraction would wrap round for a title shorter than the suffix.
int CountTitled(const std::string& suffix) {
  int n = 0;
  for (const auto& e : platform::script::EventsOf(platform::script::EventKind::Message))
    if (e.title.size() >= suffix.size() &&
        e.title.compare(e.title.size() - suffix.size(), suffix.size(), suffix) == 0)
      ++n;
  return n;
}

// saveType goes into SaveRaster; compression is the value of TIFF tag 259 expected in
// LoadedCompression after reloading.
struct SaveCase {
  const char* why;
  int32_t saveType;
  int32_t compression;
  const char* scheme;  // as tiffinfo names it
};

constexpr SaveCase kSaveCases[] = {
    {"uncompressed", raster::kSaveTifNone, 1, "Compression Scheme: None"},
    {"PackBits", raster::kSaveTifPackBits, 32773, "Compression Scheme: PackBits"},
    {"Group 3 fax", raster::kSaveTifG3, 3, "Compression Scheme: CCITT Group 3"},
    {"Group 4 fax", raster::kSaveTifG4, 4, "Compression Scheme: CCITT Group 4"},
};

// Each file is judged three ways: tiffinfo for its tags, tifftopnm for its pixels, and the
// program's own reader. The outside decoder matters because a writer and reader sharing the same
// mistake would still agree with each other.
TEST_F(Tiff, EachCompressionRoundTripsThroughLibtiffAndNetpbmAtEveryAwkwardWidth) {
  // The widths straddle byte and 32-bit boundaries: 7, 8 and 9 pixels need 1, 1 and 2 bytes a row,
  // while 31, 32 and 33 need 4, 4 and 5.
  constexpr int32_t kWidths[] = {1, 7, 8, 9, 31, 32, 33, 1000};
  for (int32_t width : kWidths) {
    for (const auto& c : kSaveCases) {
      SCOPED_TRACE(std::string(c.why) + ", width " + std::to_string(width));
      testsupport::ResetProgram();
      // The last argument depends only on width and save type, so a failing case can be run again
      // with the same one.
      const Pixels picture = RandomPixels(width, 7, uint32_t(width) * 7 + uint32_t(c.saveType));
      MakeImageOf(picture);
      // A nonzero value here gives the later checks their force: tiffinfo must print no resolution
      // and the reload must give 0.
      raster::gRasterImage.ResolutionX = 300;  // not written: TIFFs reload without one
      const std::string path = testsupport::ScratchDir() + "/out.tif";
      ASSERT_EQ(raster::SaveRaster(path, c.saveType), raster::kOk);
      const std::string info = Tiffinfo(path);
      EXPECT_NE(info.find(c.scheme), std::string::npos) << info;
      EXPECT_NE(info.find("TIFF raster file written by Drawmill"), std::string::npos);
      EXPECT_NE(info.find("min-is-black"), std::string::npos);
      EXPECT_EQ(info.find("Resolution"), std::string::npos);
      EXPECT_EQ(PixelDiff(DecodeWith("tifftopnm", path), picture), "");
      ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
      EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), picture), "");
      EXPECT_EQ(raster::gRasterImage.LoadedCompression, c.compression);
      EXPECT_EQ(raster::gRasterImage.Resolution, 0);
      EXPECT_TRUE(testsupport::Messages().empty());
    }
  }
}

// The two senses store opposite bits for the same picture, so a reader that ignored the
// photometric tag would return one of them inverted. At 45 pixels a row fills 5 bytes and 5 bits,
// which also brings in padding.
TEST_F(Tiff, FilesWrittenByNetpbmReadInEitherPhotometricSense) {
  const char* options[] = {"-none", "-packbits", "-g3", "-g4"};
  const char* senses[] = {"-miniswhite", "-minisblack"};
  const Pixels picture = RandomPixels(45, 11, 77);
  const std::string dir = testsupport::ScratchDir();
  WritePbm(dir + "/in.pbm", picture);
  for (const char* option : options) {
    for (const char* sense : senses) {
      SCOPED_TRACE(std::string(option) + " " + sense);
      testsupport::ResetProgram();
      const std::string path = dir + "/n" + option + sense + ".tif";
      ASSERT_TRUE(RunTool(std::string("pamtotiff ") + option + " " + sense + " " +
                          Quote(dir + "/in.pbm") + " > " + Quote(path) + " 2>/dev/null"));
      ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
      EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), picture), "");
      EXPECT_TRUE(testsupport::Messages().empty());
    }
  }
}

// The Group 4 file is loaded once and then saved three times, so the kSaveSame case depends on the
// compression remembered from that load.
TEST_F(Tiff, SaveRasterKeepsTheLoadedCompressionAndOtherTypesChooseTheirs) {
  const Pixels picture = RandomPixels(40, 5, 3);
  const std::string dir = testsupport::ScratchDir();
  WritePbm(dir + "/in.pbm", picture);
  ASSERT_TRUE(RunTool("pamtotiff -g4 " + Quote(dir + "/in.pbm") + " > " + Quote(dir + "/g4.tif") +
                      " 2>/dev/null"));
  ASSERT_EQ(raster::LoadRaster(dir + "/g4.tif"), raster::kOk);
  struct Case {
    const char* why;
    int32_t saveType;
    const char* scheme;
  };
  const Case cases[] = {
      {"Save Raster writes Group 4 again", raster::kSaveSame, "CCITT Group 4"},
      {"*.tif (uncomp) writes none", raster::kSaveTifNone, "Compression Scheme: None"},
      {"a non-TIFF type leaves libtiff's default", raster::kSaveAnyFile, "Compression Scheme: None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string out = dir + "/s" + std::to_string(c.saveType) + ".tif";
    ASSERT_EQ(raster::SaveRaster(out, c.saveType), raster::kOk);
    EXPECT_NE(Tiffinfo(out).find(c.scheme), std::string::npos);
  }
  // An image from a BMP has no TIFF compression to keep: uncompressed.
  ASSERT_EQ(raster::LoadRaster(WriteScratch("b.bmp", BuildBmp(BmpLayout{}, BmpRows(picture)))),
            raster::kOk);
  // The Group 4 compression of the TIFF loaded earlier must not carry over to an image that came
  // from another format.
  ASSERT_EQ(raster::SaveRaster(dir + "/from_bmp.tif", raster::kSaveSame), raster::kOk);
  EXPECT_NE(Tiffinfo(dir + "/from_bmp.tif").find("Compression Scheme: None"), std::string::npos);
  EXPECT_TRUE(testsupport::Messages().empty());
}

TEST_F(Tiff, ExtensionsContainingTifAreReadAsTiff) {
  const Pixels picture = RandomPixels(12, 3, 5);
  const std::string dir = testsupport::ScratchDir();
  WritePbm(dir + "/in.pbm", picture);
  // The names vary the case of the letters, and the last has "tif" only in the middle of its
  // extension.
  for (const char* name : {"a.TIFF", "b.tif", "c.Tif", "d.xtifx"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    ASSERT_TRUE(RunTool("pamtotiff " + Quote(dir + "/in.pbm") + " > " + Quote(path) +
                        " 2>/dev/null"));
    ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
    EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), picture), "");
  }
}

// Tag 282 is the x resolution and 283 the y. 299.7 tells truncation from rounding, since rounding
// would give 300. With both present, the single Resolution value follows x.
TEST_F(Tiff, ResolutionsAreTruncatedToWholeNumbers) {
  const std::string dir = testsupport::ScratchDir();
  WritePbm(dir + "/in.pbm", RandomPixels(8, 2, 1));
  // The commands are chained with &&, so a failure in any of them fails the assertion rather than
  // leaving a file with the wrong tags.
  ASSERT_TRUE(RunTool("pamtotiff " + Quote(dir + "/in.pbm") + " > " + Quote(dir + "/r.tif") +
                      " 2>/dev/null && tiffset -s 282 299.7 " + Quote(dir + "/r.tif") +
                      " && tiffset -s 283 300 " + Quote(dir + "/r.tif")));
  ASSERT_EQ(raster::LoadRaster(dir + "/r.tif"), raster::kOk);
  EXPECT_EQ(raster::gRasterImage.ResolutionX, 299);
  EXPECT_EQ(raster::gRasterImage.ResolutionY, 300);
  EXPECT_EQ(raster::gRasterImage.Resolution, 299);
}

// A little-endian TIFF of one uncompressed 16 x 2 strip, built field by
// field, with `extra` entries (tag, type, value bytes) added.
struct Entry {
  uint16_t tag, type;
  // Counts values of the given type, not bytes: one RATIONAL has a count of 1 and eight bytes of
  // value.
  uint32_t count;
  // Up to four bytes are stored inside the directory entry; a longer value goes after the
  // directory and the entry holds its offset.
  Bytes value;
};
// Works in two passes, because the strip's offset must be written into the directory before the
// strip is placed: the first adds up the long values, the second writes entries. With no extras
// there are nine entries, so the directory takes 2 + 108 + 4 = 114 bytes, the long values start at
// 122, and the strip follows the one 8-byte rational at 130.
Bytes BuildTiff(std::vector<Entry> extra, bool nanResolution = false) {
  // Two rows of two bytes. Photometric 0 makes zero bits white, so the first row is four white,
  // eight black and four white pixels.
  const Bytes strip = Hex("0F F0 AA 55");
  // Padded to four bytes because a short value sits at the start of the entry's four-byte field.
  auto u16 = [](uint16_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), 0, 0}; };
  auto u32 = [](uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
  // The values for 273 and 283 are placeholders filled in below. The one for 283 must already be
  // eight bytes long, or the first pass would put the strip too early.
  std::vector<Entry> e = {
      {256, 3, 1, u16(16)},  {257, 3, 1, u16(2)},   {258, 3, 1, u16(1)}, {259, 3, 1, u16(1)},
      {262, 3, 1, u16(0)},   {273, 4, 1, u32(0)},   {278, 3, 1, u16(2)}, {279, 4, 1, u32(4)},
      {283, 5, 1, Bytes(8, 0)},
  };
  if (nanResolution) {
    float nan = std::nanf("");
    Bytes v(4);
    std::memcpy(v.data(), &nan, 4);
    e.push_back({282, 11, 1, v});  // a FLOAT where a RATIONAL belongs
  }
  for (auto& x : extra) e.push_back(x);
  // TIFF requires directory entries in ascending tag order, so extras may be passed in any order.
  std::sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  // A two-byte entry count, twelve bytes an entry, and four bytes for the offset of the next
  // directory.
  const uint32_t ifdBytes = uint32_t(2 + 12 * e.size() + 4);
  uint32_t dataAt = 8 + ifdBytes;
  // The header gives the byte order, the number 42 and the directory's offset, 8. Only the low
  // byte of the entry count is filled, so there must be fewer than 256 entries.
  Bytes head = {'I', 'I', 42, 0, 8, 0, 0, 0}, ifd = {uint8_t(e.size()), 0}, data;
  for (auto& x : e)
    if (x.value.size() > 4) dataAt += uint32_t(x.value.size());
  const uint32_t stripAt = dataAt;
  // Starts again at the first long value and moves on as each is appended, keeping the offsets in
  // step with data.
  uint32_t next = 8 + ifdBytes;
  for (auto& x : e) {
    Bytes entry = {uint8_t(x.tag), uint8_t(x.tag >> 8), uint8_t(x.type), 0};
    const Bytes count = u32(x.count);
    entry.insert(entry.end(), count.begin(), count.end());
    Bytes value = x.tag == 273 ? u32(stripAt) : x.value;
    // Little-endian 44 + 1 * 256 is the numerator 300, over a denominator of 1.
    if (x.tag == 283) value = Bytes{44, 1, 0, 0, 1, 0, 0, 0};  // 300 / 1
    if (value.size() > 4) {
      const Bytes at = u32(next);
      entry.insert(entry.end(), at.begin(), at.end());
      data.insert(data.end(), value.begin(), value.end());
      next += uint32_t(value.size());
    } else {
      value.resize(4, 0);
      entry.insert(entry.end(), value.begin(), value.end());
    }
    ifd.insert(ifd.end(), entry.begin(), entry.end());
  }
  // A next-directory offset of zero marks this directory as the last.
  ifd.insert(ifd.end(), {0, 0, 0, 0});
  Bytes out = head;
  out.insert(out.end(), ifd.begin(), ifd.end());
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), strip.begin(), strip.end());
  return out;
}

TEST_F(Tiff, WarningsFollowTheToggleWhileErrorsAreAlwaysShown) {
  EXPECT_TRUE(raster::gTiffWarnings);
  EXPECT_TRUE(platform::MenuItemChecked(raster::kTiffWarningsItem)) << "starts ticked";
  // Tag 65000 is unknown to libtiff, which warns about it but reads on, so the load still
  // succeeds.
  const std::string privateTag =
      WriteScratch("private.tif", BuildTiff({{65000, 3, 1, {7, 0, 0, 0}}}));
  ASSERT_EQ(raster::LoadRaster(privateTag), raster::kOk);
  EXPECT_EQ(CountTitled("TIFFReadDirectory Warning"), 1);
  // BuildTiff adds no x resolution unless asked for the NaN one, so the value falls back to y.
  EXPECT_EQ(raster::gRasterImage.Resolution, 300) << "from the y resolution";

  raster::ToggleTiffWarnings();
  EXPECT_FALSE(raster::gTiffWarnings);
  EXPECT_FALSE(platform::MenuItemChecked(raster::kTiffWarningsItem));
  // Without this the warning from the first load would still be counted.
  platform::script::ClearTranscript();
  ASSERT_EQ(raster::LoadRaster(privateTag), raster::kOk);
  EXPECT_TRUE(testsupport::Messages().empty());

  // An error still shows: one message naming the file, with libtiff's
  // report; not the FileError dialog, whose colour/greyscale text would
  // mislead.
  const std::string missing = testsupport::ScratchDir() + "/Missing.tif";
  // Warnings are still off at this point, which shows that the toggle does not silence errors.
  EXPECT_EQ(raster::LoadRaster(missing), raster::kBadFile);
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(CountTitled("Raster File Error"), 1);
  // The mixed-case file name shows that the message gives the path in lower case; position 0 means
  // the message starts with it.
  EXPECT_EQ(testsupport::Messages()[0].find("Raster File Error|" + common::Lower(missing) + " \n"), 0u);
  EXPECT_EQ(CountDialogs("FILEERROR"), 0);

  raster::ToggleTiffWarnings();
  EXPECT_TRUE(raster::gTiffWarnings);
  EXPECT_TRUE(platform::MenuItemChecked(raster::kTiffWarningsItem));
}

TEST_F(Tiff, HandsOnWhatItOnceRefusedAndRefusesANanResolution) {
  const std::string dir = testsupport::ScratchDir();
  const Pixels picture = RandomPixels(40, 30, 6);
  WritePbm(dir + "/in.pbm", picture);
  testsupport::WriteFileBytes(dir + "/c.ppm", "P3\n2 1\n255\n255 0 0  0 0 255\n");
  testsupport::WriteFileBytes(dir + "/g.pgm", "P2\n2 1\n255\n10 200\n");
  ASSERT_TRUE(RunTool("pamtotiff -g4 " + Quote(dir + "/in.pbm") + " > " + Quote(dir + "/g4.tif") +
                      " 2>/dev/null"));
  // What the bilevel reader once refused goes to the grey route now and
  // opens (grey_formats_test.cpp checks its pixels in every layout).
  struct Case {
    const char* why;
    std::string make;  // shell command writing dir/x.tif
  };
  const Case cases[] = {
      {"LZW", "tiffcp -c lzw " + Quote(dir + "/g4.tif") + " " + Quote(dir + "/x.tif")},
      {"tiled", "tiffcp -t " + Quote(dir + "/g4.tif") + " " + Quote(dir + "/x.tif")},
      {"colour", "pamtotiff " + Quote(dir + "/c.ppm") + " > " + Quote(dir + "/x.tif")},
      {"greyscale", "pamtotiff " + Quote(dir + "/g.pgm") + " > " + Quote(dir + "/x.tif")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    // Removes the file of the case before, so that it cannot be loaded in place of one the tool
    // failed to make.
    std::remove((dir + "/x.tif").c_str());
    ASSERT_TRUE(RunTool(c.make + " 2>/dev/null"));
    EXPECT_EQ(raster::LoadRaster(dir + "/x.tif"), raster::kOk);
    EXPECT_EQ(CountDialogs("FILEERROR"), 0);
    EXPECT_TRUE(raster::gRasterImage.RasterOpen);
  }

  // libtiff refuses a resolution that is no number with its own report and
  // would read on without it; the file is refused.
  testsupport::ResetProgram();
  // The y resolution in this file is a valid 300, yet it does not rescue the load.
  EXPECT_EQ(raster::LoadRaster(WriteScratch("nan.tif", BuildTiff({}, true))), raster::kBadFile);
  EXPECT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(CountTitled("Raster File Error"), 1);
  EXPECT_EQ(CountDialogs("FILEERROR"), 0);
}

TEST_F(Tiff, ADamagedRowStopsTheReadAfterOneReport) {
  raster::gTiffWarnings = false;
  std::string chart = testsupport::ReadFileBytes(testsupport::TestData("fax_ccitt/CCITT_2.TIF"));
  // Guards the overwrite below, which reaches byte 5399.
  ASSERT_GT(chart.size(), 6000u);
  for (std::size_t k = 5000; k < 5400; ++k) chart[k] = char(0xFF);
  const std::string path = testsupport::ScratchDir() + "/damaged.tif";
  testsupport::WriteFileBytes(path, chart);
  // The file opens and fails only while its rows are decoded, hence kBadRow and not kBadFile.
  EXPECT_EQ(raster::LoadRaster(path), raster::kBadRow);
  ASSERT_EQ(testsupport::Messages().size(), 1u) << "one message for the file";
  EXPECT_EQ(CountTitled("Raster File Error"), 1);
  EXPECT_NE(testsupport::Messages()[0].find("(Fax4Decode)"), std::string::npos)
      << "libtiff's report says where it failed";
  EXPECT_NE(testsupport::Messages()[0].find("damaged.tif"), std::string::npos);
  EXPECT_EQ(CountDialogs("FILEERROR"), 0);
  // The rows read before the damage must not be left behind as an open image.
  EXPECT_FALSE(raster::gRasterImage.RasterOpen);
}

TEST_F(Tiff, ATruncatedFileGivesOneMessageNamingIt) {
  const std::string chart =
      testsupport::ReadFileBytes(testsupport::TestData("fax_ccitt/CCITT_2.TIF"));
  // Seven bytes end inside the eight-byte TIFF header; the other lengths cut the file further on.
  // The failure may come at different stages, so any code but kOk is accepted.
  for (std::size_t keep : {std::size_t(7), std::size_t(200), chart.size() / 2}) {
    SCOPED_TRACE(keep);
    testsupport::ResetProgram();
    const std::string path = testsupport::ScratchDir() + "/Cut.tif";
    testsupport::WriteFileBytes(path, chart.substr(0, keep));
    EXPECT_NE(raster::LoadRaster(path), raster::kOk);
    const auto shown = testsupport::Messages();
    // Either kind of box may report the failure, but the two counts must add up to one.
    EXPECT_EQ(shown.size() + std::size_t(CountDialogs("FILEERROR")), 1u) << "one box in all";
    for (const auto& m : shown) EXPECT_NE(m.find("cut.tif"), std::string::npos) << m;
    EXPECT_FALSE(raster::gRasterImage.RasterOpen);
  }
}

TEST_F(Tiff, FailedWritesKeepTheOldFileAndSayWhy) {
  MakeImageOf(RandomPixels(30, 20, 8));
  const std::string dir = testsupport::ScratchDir();
  const std::string target = dir + "/keep.tif";
  const std::string shown = common::Lower(target);  // the file being written
  // The header, the strip and the directory: each write may be the one that fails.
  for (int failWrite : {1, 2, 3}) {
    SCOPED_TRACE("write " + std::to_string(failWrite) + " fails");
    platform::script::ClearTranscript();
    // Puts the old content back each round, so every failing write is tested against an existing
    // target.
    testsupport::WriteFileBytes(target, "old");
    common::FailWriteAfter(failWrite);
    EXPECT_EQ(raster::SaveRaster(target, raster::kSaveTifG4), raster::kBadRow);
    // Stops here when there are no messages, since back() on an empty list is undefined.
    ASSERT_FALSE(testsupport::Messages().empty());
    EXPECT_EQ(testsupport::Messages().back(),
              "Raster File Error|" + shown +
                  " \nError writing to Raster file\n(No space left on device)")
        << "after whatever libtiff reported";
    EXPECT_EQ(testsupport::ReadFileBytes(target), "old");
    // The image was made in memory, so the target is the only file the folder should hold; a
    // second would be a leftover of the failed save.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << "no partial file beside it";
  }
  // Turns the forced failure off, so that the next save fails only because its folder does not
  // exist.
  common::FailWriteAfter(0);

  platform::script::ClearTranscript();
  // The file that could not be made is named, with the reason.
  EXPECT_EQ(raster::SaveRaster(dir + "/no/such/folder/x.tif", raster::kSaveTifNone),
            raster::kBadFile);
  EXPECT_EQ(testsupport::Messages(),
            std::vector<std::string>{"Raster File Error|" + common::Lower(dir) +
                                     "/no/such/folder/x.tif \nRaster File has not been opened\n"
                                     "(No such file or directory)"});
}

TEST_F(Tiff, TilesOfATiffKeepTheChosenPart) {
  // The 70 x 40 picture exceeds this limit in both directions, so the load has to ask for a tile.
  raster::gDrawingExtentLimit = 32;
  const Pixels picture = RandomPixels(70, 40, 12);
  const std::string dir = testsupport::ScratchDir();
  WritePbm(dir + "/in.pbm", picture);
  ASSERT_TRUE(RunTool("pamtotiff -g4 " + Quote(dir + "/in.pbm") + " > " + Quote(dir + "/t.tif") +
                      " 2>/dev/null"));
  // The answer and the dialog's reply are queued before the load, which uses them while it runs.
  platform::script::QueueAnswer(true);
  platform::script::QueueDialogAs<raster::TileDialogState>("TILE", [](raster::TileDialogState& s) {
    s.Column = 3;
    s.Row = 2;
    return true;
  });
  ASSERT_EQ(raster::LoadRaster(dir + "/t.tif"), raster::kOk);
  Pixels tile;
  // Tiles count from 1: column 3 starts at (3 - 1) * 32 = 64 and row 2 at 32. The picture ends
  // first, leaving a tile 6 pixels wide and 8 high with no rows below it.
  for (int y = 32; y < 40; ++y) tile.emplace_back(picture[y].begin() + 64, picture[y].end());
  EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), tile), "");
  EXPECT_EQ(raster::gRasterImage.TileOffsetX, 64);
  EXPECT_EQ(raster::gRasterImage.TileRowsBelow, 0);
}

TEST_F(Tiff, TheFaxTestChartsLoadAsLibtiffsOwnToolsDecodeThem) {
  const char* charts[] = {"CCITT_1.TIF", "CCITT_2.TIF", "CCITT_3.TIF", "CCITT_5.TIF",
                          "CCITT_6.TIF", "CCITT_8.TIF", "bitonal.tif", "fax2d.tif",
                          "g3test.tif"};
  for (const char* name : charts) {
    SCOPED_TRACE(name);
    testsupport::ResetProgram();
    const std::string path = testsupport::TestData(std::string("fax_ccitt/") + name);
    ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
    // The expected pixels come from decoding the same chart with tifftopnm, so no reference
    // pictures are needed.
    EXPECT_EQ(DiffAgainstNetpbm("tifftopnm", path), "");
    EXPECT_TRUE(testsupport::Messages().empty());
    const int32_t compression = raster::gRasterImage.LoadedCompression;
    EXPECT_TRUE(compression == 3 || compression == 4);
    EXPECT_GT(raster::gRasterImage.Resolution, 0);
  }
}

}  // namespace
