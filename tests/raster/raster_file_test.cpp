// Tests of the raster file layer: dispatch by extension, the shared row
// loop (tiles, progress), the messages of every failure, part saving, and
// the BMP format against netpbm.
#include "raster/raster_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "common/text.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"
#include "raster_file_support.h"

namespace {

using namespace rastertest;
using platform::script::EventKind;
namespace fs = std::filesystem;

// Runs the raster load, save, part-save and row-reading calls and compares the files, pixels,
// messages and global state they leave with values worked out by hand. Those calls share globals
// such as gRasterImage and gWorkWindow, so a test prepares them directly, with MakeImage or by a
// load, and reads the outcome from the same objects. User answers, dialogs and injected failures
// are scripted and must be queued before the call that meets them; the transcript is read
// afterwards. Loops over cases first reset the program or clear the transcript, so each case sees
// its own messages. Some tests also need the netpbm command-line tools.
class RasterFile : public testsupport::ScriptedTest {};

// Files in a folder, for "nothing was left behind" checks.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  // Directory iteration has no defined order, so the names are sorted below before they are
  // compared with a fixed list. Subfolders would be listed by name too, but not entered.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the values of the recorded progress events in the order they happened. Callers take
// front() or back() without a check, so they rely on at least one event having been recorded.
std::vector<int> ProgressSteps() {
  std::vector<int> steps;
  for (const auto& e : platform::script::EventsOf(EventKind::Progress)) steps.push_back(e.value);
  return steps;
}

// ---------------------------------------------------------------- BMP out

TEST_F(RasterFile, TenByThreeImageIsTheSeventyFourByteBmpThatNetpbmReads) {
  // Ten pixels need 2 bytes, padded to 4 in the file, so three rows take 12 bytes. With 14 bytes
  // of file header, 40 of info header and two 4-byte colours, that gives 62 + 12 = 74.
  MakeImage(10, 3);
  auto& img = raster::gRasterImage;
  auto& w = raster::gWorkWindow;
  raster::MakeBlack(img, w, 0, 0);
  raster::MakeBlack(img, w, 9, 0);
  // Eight black pixels fill exactly the first byte of row 2. Black is a 0 bit, so that byte
  // becomes 0x00 and the rest of the row stays 0xFF.
  for (int x = 0; x < 8; ++x) raster::MakeBlack(img, w, x, 2);
  const std::string path = testsupport::ScratchDir() + "/golden.bmp";
  ASSERT_EQ(raster::SaveRaster(path, raster::kSaveBmp), raster::kOk);

  // The highest bit is the leftmost pixel. In row 0, pixel 0 clears the top bit of byte 0 (0x7F)
  // and pixel 9 clears the second bit of byte 1 (0xBF). Padding bits and bytes are 1, the same as
  // white.
  const Bytes expected = {
      'B', 'M', 74, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,         // file header
      40, 0, 0, 0, 10, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0,       // size, width, height, planes, bits
      0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // no compression, 12 bytes, no res
      2, 0, 0, 0, 0, 0, 0, 0,                                 // two colours used
      0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,                        // black, white
      0x00, 0xFF, 0xFF, 0xFF,                                 // row 2 (bottom row first)
      0xFF, 0xFF, 0xFF, 0xFF,                                 // row 1
      0x7F, 0xBF, 0xFF, 0xFF,                                 // row 0: pixels 0 and 9
  };
  EXPECT_EQ(BytesOf(testsupport::ReadFileBytes(path)), expected);

  const std::string pbm = path + ".pbm";
  // The hand-written bytes could share a misreading of the format with the writer, so an
  // independent decoder has to arrive at the same pixels.
  ASSERT_TRUE(RunTool("bmptopnm " + Quote(path) + " > " + Quote(pbm) + " 2>/dev/null"));
  EXPECT_EQ(PixelDiff(ReadPbm(pbm), PixelsOf(img)), "");
  EXPECT_TRUE(testsupport::Messages().empty());
}

// Widths around the byte and word boundaries, both directions against
// netpbm, and our own round trip byte for byte.
TEST_F(RasterFile, BmpRoundTripsWithNetpbmAtEveryAwkwardWidth) {
  // Widths 7, 8 and 9 straddle a byte, and 31, 32 and 33 straddle the 4-byte row unit: 32 pixels
  // fit in 4 bytes, 33 need 8. Width 1000 takes 125 bytes and is padded to 128.
  constexpr int32_t kWidths[] = {1, 7, 8, 9, 31, 32, 33, 1000};
  for (int32_t width : kWidths) {
    SCOPED_TRACE("width " + std::to_string(width));
    testsupport::ResetProgram();
    const std::string dir = testsupport::ScratchDir();
    const Pixels picture = RandomPixels(width, 5, uint32_t(width));

    // netpbm writes, we read.
    WritePbm(dir + "/in.pbm", picture);
    ASSERT_TRUE(RunTool("ppmtobmp " + Quote(dir + "/in.pbm") + " > " + Quote(dir + "/netpbm.bmp") +
                    " 2>/dev/null"));
    ASSERT_EQ(raster::LoadRaster(dir + "/netpbm.bmp"), raster::kOk);
    EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), picture), "");

    // We write, netpbm reads.
    const auto bitsRead = raster::gRasterImage.Bits;
    // The bits were copied, not referenced, just above, because the reload at the end of this pass
    // replaces the image they came from.
    ASSERT_EQ(raster::SaveRaster(dir + "/ours.bmp", raster::kSaveBmp), raster::kOk);
    ASSERT_TRUE(RunTool("bmptopnm " + Quote(dir + "/ours.bmp") + " > " + Quote(dir + "/ours.pbm") +
                    " 2>/dev/null"));
    EXPECT_EQ(PixelDiff(ReadPbm(dir + "/ours.pbm"), picture), "");

    // And back: every byte, the bits past the width included.
    ASSERT_EQ(raster::LoadRaster(dir + "/ours.bmp"), raster::kOk);
    // Comparing the raw buffers is stricter than PixelDiff: at width 9, for example, it also
    // covers the 23 bits of each 4-byte row that lie past the last pixel.
    EXPECT_EQ(raster::gRasterImage.Bits, bitsRead);
  }
}

TEST_F(RasterFile, BmpWritesResolutionAsItStandsAndReloadsOnlyDpiInRange) {
  MakeImage(16, 2);
  auto& img = raster::gRasterImage;
  // X and Y are set differently on purpose. The reload must give Resolution 300 although Y is 0,
  // so a zero in one direction does not spoil the value in the other.
  img.ResolutionX = 300;
  img.ResolutionY = 0;
  const std::string dir = testsupport::ScratchDir();
  ASSERT_EQ(raster::SaveRaster(dir + "/dpi.bmp", raster::kSaveBmp), raster::kOk);
  ASSERT_EQ(raster::LoadRaster(dir + "/dpi.bmp"), raster::kOk);
  EXPECT_EQ(img.Resolution, 300);

  // 300 dpi stored as pixels per metre by another program.
  BmpLayout layout;
  // 300 dots per inch divided by 0.0254 metres per inch is about 11811. Read as dpi that is out of
  // range, so Resolution becomes 0, which also shows that the 300 from the load before does not
  // linger.
  layout.resolutionX = layout.resolutionY = 11811;
  const std::string metric =
      WriteScratch("metric.bmp", BuildBmp(layout, BmpRows(RandomPixels(16, 4, 1))));
  ASSERT_EQ(raster::LoadRaster(metric), raster::kOk);
  EXPECT_EQ(img.Resolution, 0);
  EXPECT_EQ(img.ResolutionX, 11811) << "kept as the file holds it";
  ASSERT_EQ(raster::SaveRaster(dir + "/again.bmp", raster::kSaveBmp), raster::kOk);
  // The horizontal resolution sits at byte 38: 14 bytes of file header plus 24 into the info
  // header. The unusable value must survive a load and save unchanged.
  EXPECT_EQ(Get32LE(testsupport::ReadFileBytes(dir + "/again.bmp"), 38), 11811u);
}

TEST_F(RasterFile, PartSaveWritesTheWindowWidenedToWholeBytesAndRestoresTheImage) {
  MakeImage(40, 6);
  Scribble(7);
  auto& img = raster::gRasterImage;
  img.RasterChanged = true;
  // A full copy of the bits, taken before the save, serves both to check the part's contents and
  // to prove that the image itself was not touched.
  const auto bits = img.Bits;
  const std::string loadedPath = img.RasterPath;
  // The window is left, top, right, bottom with both ends included. Columns 5 to 17 fall in bytes
  // 5/8 = 0 to 17/8 = 2, so 24 pixels are saved, not 13, and rows 1 to 4 make four rows.
  raster::gWorkWindow = {5, 1, 17, 4};  // bytes 0..2 of rows 1..4
  const std::string path = testsupport::ScratchDir() + "/part.bmp";
  ASSERT_EQ(raster::SaveRasterPart(path, raster::kSaveBmp), raster::kOk);

  const std::string f = testsupport::ReadFileBytes(path);
  ASSERT_EQ(f.size(), 62u + 4 * 4);
  EXPECT_EQ(Get32LE(f, 2), 78u);
  EXPECT_EQ(Get32LE(f, 18), 24u) << "three whole bytes, first column 0";
  EXPECT_EQ(Get32LE(f, 22), 4u);
  EXPECT_EQ(Get32LE(f, 34), 16u) << "height x 4-byte rows";
  for (int k = 0; k < 4; ++k) {  // bottom-up: file row k is image row 4 - k
    SCOPED_TRACE("file row " + std::to_string(k));
    // Image rows are 8 bytes apart in memory (40 pixels need 5, padded to 8), while file rows are
    // 4 apart. For k = 0 this compares file byte 62 with image byte 32, the start of row 4.
    const std::size_t at = 62 + 4 * std::size_t(k), from = std::size_t(4 - k) * 8;
    for (int b = 0; b < 3; ++b) EXPECT_EQ(uint8_t(f[at + b]), bits[from + b]);
    EXPECT_EQ(uint8_t(f[at + 3]), 0xFF) << "a 3-byte part pads its rows with one 0xFF";
  }
  // A part save works through the global image and save state, so the size, row bytes and part
  // offsets must be back at their full-image values. A leftover offset or size could make a later
  // save write the wrong area.
  EXPECT_EQ(img.Width, 40);
  EXPECT_EQ(img.Height, 6);
  EXPECT_EQ(img.FileRowBytes, 8);
  EXPECT_EQ(img.ImageBytes, 48);
  EXPECT_EQ(raster::gRasterSave.PartTop, 0);
  EXPECT_EQ(raster::gRasterSave.PartByte, 0);
  EXPECT_TRUE(img.RasterChanged);
  EXPECT_EQ(img.RasterPath, loadedPath);
  EXPECT_EQ(img.Bits, bits);

  // The part reads back as those pixels.
  ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
  EXPECT_EQ(img.Width, 24);
  // The reloaded part has 4-byte rows and the original 8-byte rows, hence the two strides. Part
  // row 0 is original row 1, so its first byte is compared with bits[8].
  for (int y = 0; y < 4; ++y)
    for (int b = 0; b < 3; ++b) EXPECT_EQ(img.Bits[std::size_t(y) * 4 + b], bits[(y + 1) * 8 + b]);
}

// A row longer than the image's own (a PCX that declared more bytes per
// line than its width needs) is padded white instead of read past the row.
TEST_F(RasterFile, BmpWriterNeverTakesMoreThanTheRowHolds) {
  MakeImage(20, 3);
  Scribble(3);
  auto& img = raster::gRasterImage;
  // Twenty pixels need 3 bytes and are stored in 4, so a count of 10 reaches well into the
  // following rows. The file must still have 4-byte rows: 62 + 3 * 4 = 74 bytes.
  img.FileRowBytes = 10;
  const auto bits = img.Bits;
  const std::string path = testsupport::ScratchDir() + "/wide.bmp";
  ASSERT_EQ(raster::SaveRaster(path, raster::kSaveBmp), raster::kOk);
  EXPECT_EQ(testsupport::ReadFileBytes(path).size(), 62u + 3 * 4);
  ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
  EXPECT_EQ(img.Bits, bits);
}

// ---------------------------------------------------------------- BMP in

TEST_F(RasterFile, BmpHeaderFormsTopDownRowsAndAColourTableThatIsNotConsulted) {
  const Pixels picture = RandomPixels(21, 6, 5);
  auto& img = raster::gRasterImage;

  // The 12-byte header has no resolution fields, so both resolution values must come back as 0
  // instead of keeping whatever was there.
  BmpLayout os2;
  os2.headerBytes = 12;
  os2.width = 21;
  os2.height = 6;
  ASSERT_EQ(raster::LoadRaster(WriteScratch("os2.bmp", BuildBmp(os2, BmpRows(picture)))),
            raster::kOk);
  EXPECT_EQ(PixelDiff(PixelsOf(img), picture), "");
  EXPECT_EQ(img.Resolution, 0);
  EXPECT_EQ(img.ResolutionX, 0);

  // The 64-byte header does carry a resolution, and 200 lies in the accepted dpi range, so it
  // reaches Resolution as well.
  BmpLayout v2 = os2;
  v2.headerBytes = 64;
  v2.resolutionX = 200;
  ASSERT_EQ(raster::LoadRaster(WriteScratch("v2.bmp", BuildBmp(v2, BmpRows(picture)))),
            raster::kOk);
  EXPECT_EQ(PixelDiff(PixelsOf(img), picture), "");
  EXPECT_EQ(img.Resolution, 200);

  // Only the storage order of the rows changes here. The same picture must come out, so the reader
  // has to put row 0 at the top in both cases.
  BmpLayout topDown = os2;
  topDown.headerBytes = 40;
  topDown.topDown = true;
  ASSERT_EQ(raster::LoadRaster(WriteScratch("td.bmp", BuildBmp(topDown, BmpRows(picture)))),
            raster::kOk);
  EXPECT_EQ(PixelDiff(PixelsOf(img), picture), "");

  // White listed first: the bits are taken as they stand, so the ink comes
  // out as 1 bits (a negative), and "Negative Image" turns it back.
  BmpLayout whiteFirst = topDown;
  whiteFirst.topDown = false;
  whiteFirst.whiteFirst = true;
  const std::string wf = WriteScratch("wf.bmp", BuildBmp(whiteFirst, BmpRows(picture)));
  ASSERT_EQ(raster::LoadRaster(wf), raster::kOk);
  EXPECT_EQ(PixelDiff(PixelsOf(img), picture), "") << "same bits as with black first: no inversion";
  // This flag is set before the load and has to survive it, because the inversion happens while
  // reading. The same file then gives black exactly where the picture holds 0.
  img.NegativeImage = true;
  ASSERT_EQ(raster::LoadRaster(wf), raster::kOk);
  for (int x = 0; x < 21; ++x) EXPECT_EQ(raster::PixelIsBlack(img, x, 0), picture[0][x] == 0);
  EXPECT_TRUE(testsupport::Messages().empty());
}

// One field of a valid 16 x 4 BMP (40-byte header, colours used 0, so two
// 4-byte colours, rows from offset 62) patched, or the file cut short.
struct HostileBmp {
  const char* why;
  std::size_t offset;  // 0 with bytes 0: no patch
  // Width of the patched field, which selects Put16LE for 2 and Put32LE for 4. With 0 the header
  // is left as built and only the truncation below applies.
  int bytes;
  uint32_t value;
  std::size_t keep;  // bytes kept of the 78-byte file; 0 keeps all
  // The reason the refusal names; nullptr: the file-format dialog, which
  // says what the program reads.
  const char* reason = nullptr;
};

// Rows with a reason expect the message box, and the others expect the FILEERROR dialog. The valid
// file has 62 bytes before its pixels and four rows of 4 bytes, 78 in all, which is the size
// quoted in the reasons. Width 70000 would need 8752 bytes per row, and width 0x7FFFFFFF overflows
// as soon as it is rounded up to whole 32-bit units. 0x4D43 is stored low byte first and so reads
// "CM".
constexpr HostileBmp kHostileBmps[] = {
    {"not BM", 0, 2, 0x4D43, 0},
    {"unknown header size", 14, 4, 24, 0},
    {"24 bits per pixel", 28, 2, 24, 0},
    {"4 bits per pixel", 28, 2, 4, 0},
    {"run-length compressed", 30, 4, 1, 0},
    {"width 0", 18, 4, 0, 0},
    {"height 0", 22, 4, 0, 0},
    {"negative width", 18, 4, 0xFFFFFFF0u, 0},
    {"width beyond 65535 without the rows for it", 18, 4, 70000, 0,
     "its header gives 70000 x 4 pixels, more than its 78 bytes hold"},
    {"width whose stride overflows 32 bits", 18, 4, 0x7FFFFFFFu, 0},
    {"height -2^31 (top-down, cannot be negated in 32 bits)", 22, 4, 0x80000000u, 0},
    {"height beyond the rows the file holds", 22, 4, 100000, 0,
     "its header gives 16 x 100000 pixels, more than its 78 bytes hold"},
    {"four billion colours", 46, 4, 0xFFFFFFFFu, 0},
    {"2^40 colours from 40 planes", 26, 2, 40, 0},
    {"pixel offset past the end", 10, 4, 100000, 0,
     "its pixels would start at byte 100000, past its end at 78"},
    {"last row one byte short", 0, 0, 0, 77,
     "its header gives 16 x 4 pixels, more than its 77 bytes hold"},
    {"colour table cut", 0, 0, 0, 58},
    {"header cut", 0, 0, 0, 30},
    {"signature only", 0, 0, 0, 2, "it is 2 bytes, too short for a raster header"},
};

TEST_F(RasterFile, HostileBmpHeadersAreRefusedSayingWhy) {
  for (const auto& c : kHostileBmps) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    Bytes b = BuildBmp(BmpLayout{}, BmpRows(RandomPixels(16, 4, 2)));
    // The byte counts written out in the expected reasons hold only for this size, so a change in
    // BuildBmp's default layout stops the test here.
    ASSERT_EQ(b.size(), 78u);
    if (c.bytes == 2) Put16LE(b, c.offset, c.value);
    if (c.bytes == 4) Put32LE(b, c.offset, c.value);
    // Cutting comes after patching, since the patch offsets refer to the complete file.
    if (c.keep) b.resize(c.keep);
    const std::string path = WriteScratch("hostile.bmp", b);
    EXPECT_EQ(raster::LoadRaster(path), raster::kBadFile);
    // A refusal is reported in exactly one way: either the dialog appears once and there are no
    // messages, or there is one message with the reason and no dialog.
    EXPECT_EQ(CountDialogs("FILEERROR"), c.reason ? 0 : 1);
    if (c.reason)
      EXPECT_EQ(testsupport::Messages(),
                std::vector<std::string>{"Raster File Error|" + common::Lower(path) +
                                         " \nRaster File has not been opened\n(" + c.reason +
                                         ")"});
    else
      EXPECT_TRUE(testsupport::Messages().empty());
    // A refused file must leave the store closed and empty, with no fields half filled from the
    // rejected header.
    EXPECT_FALSE(raster::gRasterImage.RasterOpen);
    EXPECT_TRUE(raster::gRasterImage.Bits.empty());
    EXPECT_EQ(raster::gRasterImage.Resolution, 0);
  }
}

TEST_F(RasterFile, ColourAndGreyBmpsFromNetpbmAreRefused) {
  const std::string dir = testsupport::ScratchDir();
  // Four different colours, none of them black or white, in netpbm's plain text form. Four colours
  // fit a 4-bit palette, so ppmtobmp can write both depths from the same source.
  testsupport::WriteFileBytes(dir + "/c.ppm", "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  9 9 9\n");
  for (const char* bpp : {"24", "4"}) {
    SCOPED_TRACE(std::string(bpp) + " bits per pixel");
    testsupport::ResetProgram();
    const std::string bmp = dir + "/c" + bpp + ".bmp";
    ASSERT_TRUE(RunTool("ppmtobmp -bpp=" + std::string(bpp) + " " + Quote(dir + "/c.ppm") + " > " +
                    Quote(bmp) + " 2>/dev/null"));
    EXPECT_EQ(raster::LoadRaster(bmp), raster::kBadFile);
    EXPECT_EQ(CountDialogs("FILEERROR"), 1);
  }
}

// ------------------------------------------------------------ dispatch

TEST_F(RasterFile, ReadChoosesTheFormatByContainmentAndNamesMissingFilesFirst) {
  // All three files hold the same valid BMP bytes, so only the name can decide the outcome.
  // "xbmpx" contains "bmp" and loads, while the gif is refused in spite of its contents.
  const Bytes bmp = BuildBmp(BmpLayout{}, BmpRows(RandomPixels(16, 4, 3)));
  const std::string dir = testsupport::ScratchDir();
  testsupport::WriteFileBytes(dir + "/Scan.Bmp", StringOf(bmp));
  testsupport::WriteFileBytes(dir + "/scan.xbmpx", StringOf(bmp));
  testsupport::WriteFileBytes(dir + "/photo.gif", StringOf(bmp));
  EXPECT_EQ(raster::LoadRaster(dir + "/Scan.Bmp"), raster::kOk);
  EXPECT_EQ(raster::LoadRaster(dir + "/scan.xbmpx"), raster::kOk);
  EXPECT_TRUE(testsupport::Messages().empty());

  struct Refusal {
    const char* why;
    std::string path, message;
  };
  // The order of the checks shows in the messages: the missing jpg is reported as not opened, so
  // the file's existence is tested before its type. The path in the message is lower-cased
  // throughout, folder included.
  const Refusal refusals[] = {
      {"an existing gif is of no known type", dir + "/photo.gif", "Invalid Raster File Type"},
      {"a missing jpg is reported as not opened",
       dir + "/Missing.JPG", common::Lower(dir) + "/missing.jpg \nRaster File has not been opened"},
      {"a missing bmp likewise", dir + "/Gone.BMP",
       common::Lower(dir) + "/gone.bmp \nRaster File has not been opened"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.why);
    platform::script::ClearTranscript();
    EXPECT_EQ(raster::LoadRaster(r.path), raster::kBadFile);
    EXPECT_EQ(testsupport::Messages(), std::vector<std::string>{"Raster File Error|" + r.message});
    EXPECT_EQ(CountDialogs("FILEERROR"), 0);
    EXPECT_FALSE(raster::gRasterImage.RasterOpen);
    EXPECT_TRUE(raster::gRasterImage.RasterPath.empty()) << "the store was closed";
  }
}

TEST_F(RasterFile, WriteChoosesTheFormatByEqualityAndCreatesNothingOtherwise) {
  MakeImage(8, 2);
  const std::string dir = testsupport::ScratchDir();
  // "a.bmpx" would be accepted for reading, since it contains "bmp", but writing needs the whole
  // extension to match. The last name covers having no extension at all.
  for (const char* name : {"a.tiff", "a.jpg", "a.bmpx", "a"}) {
    SCOPED_TRACE(name);
    platform::script::ClearTranscript();
    EXPECT_EQ(raster::SaveRaster(dir + "/" + name, raster::kSaveSame), raster::kBadFile);
    EXPECT_EQ(testsupport::Messages(),
              std::vector<std::string>{"Raster File Error|Invalid Raster File Type"});
  }
  // The folder is still empty, so the type must be settled before any output file is created.
  EXPECT_TRUE(FilesIn(dir).empty());
  EXPECT_EQ(raster::SaveRaster(dir + "/a.Bmp", raster::kSaveSame), raster::kOk)
      << "equality after upper-casing";
}

// ------------------------------------------------------------ failures

struct ReadFailure {
  const char* why;
  // Counted from 1 in the order the reader allocates: colour table, decode buffer, image memory.
  // An allocation added or moved in the reader shifts these numbers, and the table must follow.
  int failAllocation;  // the N-th allocation of the read fails
  int code;
  const char* message;  // after "<path> \n"
};

constexpr ReadFailure kReadFailures[] = {
    {"colour table", 1, raster::kNoDecodeMemory, "Unable to allocate Decode memory"},
    {"decode buffer", 2, raster::kNoDecodeMemory, "Unable to allocate Decode memory"},
    {"image memory", 3, raster::kNoMemory, "Unable to allocate Image memory"},
};

TEST_F(RasterFile, ReadAllocationFailuresNameTheLowerCasedPath) {
  const Bytes bmp = BuildBmp(BmpLayout{}, BmpRows(RandomPixels(16, 4, 3)));
  const std::string path = WriteScratch("Drawing.BMP", bmp);
  for (const auto& c : kReadFailures) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    // The failure is armed right before the load, after the file is written and the program reset,
    // so that the count starts with the load's own allocations.
    common::FailAllocationAfter(c.failAllocation);
    EXPECT_EQ(raster::LoadRaster(path), c.code);
    EXPECT_EQ(testsupport::Messages(),
              std::vector<std::string>{"Raster File Error|" + common::Lower(path) + " \n" +
                                       c.message});
    EXPECT_EQ(ProgressSteps().back(), 0) << "the progress bar is left empty";
    EXPECT_FALSE(raster::gRasterImage.RasterOpen);
    EXPECT_TRUE(raster::gRasterImage.Bits.empty());
  }
}

TEST_F(RasterFile, DecliningTheTileShowsNothingAndLeavesNoImage) {
  raster::gDrawingExtentLimit = 64;
  BmpLayout layout;
  // One pixel over the limit of 64 is enough to bring up the tile question, which the queued
  // answer declines. That is the user's choice and not an error, so it has a code of its own and
  // no message.
  layout.width = 65;
  const std::string path = WriteScratch("big.bmp", BuildBmp(layout, BmpRows(RandomPixels(65, 4, 4))));
  platform::script::QueueAnswer(false);
  EXPECT_EQ(raster::LoadRaster(path), raster::kTileDeclined);
  EXPECT_TRUE(testsupport::Messages().empty());
  EXPECT_EQ(CountDialogs("FILEERROR"), 0);
  EXPECT_FALSE(raster::gRasterImage.RasterOpen);
}

struct WriteFailure {
  const char* why;
  // Which write and which allocation of the save should fail, counted from 1, with 0 for no
  // failure. With one header write and three rows, 4 hits the last row, when nearly all the output
  // has been written.
  int failWrite, failAllocation;
  int code;
  const char* message;
};

// A 16 x 3 image is one header write and three row writes.
constexpr WriteFailure kWriteFailures[] = {
    {"header write fails", 1, 0, raster::kBadRow, "Error writing to Raster file\n(No space left on device)"},
    {"first row fails", 2, 0, raster::kBadRow, "Error writing to Raster file\n(No space left on device)"},
    {"last row fails", 4, 0, raster::kBadRow, "Error writing to Raster file\n(No space left on device)"},
    {"no row buffer", 0, 1, raster::kNoDecodeMemory, "Unable to allocate Encode memory"},
};

TEST_F(RasterFile, FailedWritesKeepTheOldFileAndLeaveNothingBehind) {
  const std::string dir = testsupport::ScratchDir();
  const std::string target = dir + "/Keep.bmp";
  for (const auto& c : kWriteFailures) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    MakeImage(16, 3);
    raster::gRasterImage.RasterPath = dir + "/Loaded.PCX";  // not this one: the target
    raster::gRasterImage.RasterChanged = true;
    // The old contents are put in place before the failures are armed, so that this write cannot
    // use up the count meant for the save.
    testsupport::WriteFileBytes(target, "previous contents");
    common::FailWriteAfter(c.failWrite);
    common::FailAllocationAfter(c.failAllocation);
    EXPECT_EQ(raster::SaveRaster(target, raster::kSaveBmp), c.code);
    EXPECT_EQ(testsupport::Messages(),
              std::vector<std::string>{"Raster File Error|" + common::Lower(dir) +
                                       "/keep.bmp \n" + c.message});
    EXPECT_EQ(testsupport::ReadFileBytes(target), "previous contents");
    // Finding only the target rules out a leftover temporary file as well as a partly written one
    // under another name.
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"Keep.bmp"});
    // The edits have not reached the disk, so the image must still count as changed after a failed
    // save.
    EXPECT_TRUE(raster::gRasterImage.RasterChanged);
  }
}

TEST_F(RasterFile, SavingWithoutAnImageOrIntoAMissingFolderSaysSo) {
  // No image has been made yet, so both calls stop before they use the path. The message therefore
  // names no file.
  EXPECT_EQ(raster::SaveRaster("/tmp/x.bmp", raster::kSaveBmp), raster::kBadFile);
  EXPECT_EQ(raster::SaveRasterPart("/tmp/x.bmp", raster::kSaveBmp), raster::kBadFile);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{"Raster File Error|Raster File not currently opened",
                                      "Raster File Error|Raster File not currently opened"}));

  MakeImage(8, 1);
  platform::script::ClearTranscript();
  // The parent folders do not exist, so opening the output fails and the system's own error text
  // is added in brackets. Missing folders are not created.
  const std::string path = testsupport::ScratchDir() + "/No/Such/Folder/Out.BMP";
  EXPECT_EQ(raster::SaveRaster(path, raster::kSaveBmp), raster::kBadFile);
  EXPECT_EQ(testsupport::Messages(),
            std::vector<std::string>{"Raster File Error|" + common::Lower(path) +
                                     " \nRaster File has not been opened\n"
                                     "(No such file or directory)"});
}

// ------------------------------------------------------------ row loop

TEST_F(RasterFile, ProgressAdvancesEveryTenthOfTheRowsAndAtTheLast) {
  // The fields are filled by hand because ReadRowsIntoImage is called directly, without a file or
  // header. Eight pixels take 1 byte per row, stored 4 bytes apart.
  auto& img = raster::gRasterImage;
  img.Width = 8;
  img.Height = 1000;
  img.Stride = 4;
  img.FileRowBytes = 1;
  int rowsRead = 0;
  std::vector<int> advancedAfter;
  // The hook runs inside the row loop and notes how many rows had been read at each advance, which
  // ties the progress steps to exact rows and not just to a total.
  platform::script::SetProgressHook([&](int step) {
    if (step == 1) advancedAfter.push_back(rowsRead);
  });
  raster::RowReader reader;
  reader.readRow = [&](uint8_t* row, int32_t) {
    // Each row gets its own number modulo 256, so the final check can tell whether the rows landed
    // in order.
    row[0] = uint8_t(rowsRead++);
    return int64_t(1);
  };
  const int result = raster::ReadRowsIntoImage(reader);
  // The hook refers to local variables, so it is removed before the ASSERT, which may leave the
  // test early and would otherwise leave a hook pointing at dead locals.
  platform::script::SetProgressHook(nullptr);
  ASSERT_EQ(result, raster::kOk);
  // step (999 + 10) / 10 = 100: rows 0, 100, ..., 900 and the last, 999.
  std::vector<int> expected;
  // The hook sees the count after a row is read, so row 0 is recorded as 1 and row 900 as 901.
  // With the final 1000 that makes eleven advances.
  for (int row = 0; row <= 900; row += 100) expected.push_back(row + 1);
  expected.push_back(1000);
  EXPECT_EQ(advancedAfter, expected);
  EXPECT_EQ(ProgressSteps().front(), 0);
  EXPECT_EQ(ProgressSteps().back(), 0);
  std::vector<std::string> status;
  for (const auto& e : platform::script::EventsOf(EventKind::Status)) status.push_back(e.text);
  EXPECT_EQ(status, (std::vector<std::string>{"Allocating Image Memory ..  ",
                                              "Reading Raster File ..  "}));
  // Row 999 starts at byte 3996 and must hold 999 - 3 * 256 = 231.
  EXPECT_EQ(img.Bits[999 * 4], uint8_t(999 % 256)) << "top-down rows in order";
}

struct TileLoad {
  const char* why;
  // Column and row are the tile numbers typed into the dialog and count from 1, while x0 and y0
  // below are pixels from 0.
  int32_t limit, column, row;
  bool topDown;
  // With limit 64, tile 2,2 starts at 64,64. It is 100 - 64 = 36 wide and 64 high, which leaves
  // 150 - 128 = 22 rows below. With limit 60, column 2 starts 4 bits into byte 7, so whole bytes
  // cannot simply be copied.
  int32_t x0, y0, width, height, rowsBelow;
};

// A 100 x 150 picture.
constexpr TileLoad kTileLoads[] = {
    {"middle tile of a bottom-up file", 64, 2, 2, false, 64, 64, 36, 64, 22},
    {"last row of tiles, partly filled", 64, 1, 3, false, 0, 128, 64, 22, 0},
    {"top tile of a top-down file", 64, 2, 1, true, 64, 0, 36, 64, 86},
    {"a limit off the byte grid shifts the rows into place", 60, 2, 1, false, 60, 0, 40, 60, 90},
};

TEST_F(RasterFile, TileLoadsKeepExactlyTheChosenColumnsAndRows) {
  const Pixels picture = RandomPixels(100, 150, 9);
  for (const auto& c : kTileLoads) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    raster::gDrawingExtentLimit = c.limit;
    BmpLayout layout;
    layout.width = 100;
    layout.height = 150;
    layout.topDown = c.topDown;
    const std::string path = WriteScratch("tile.bmp", BuildBmp(layout, BmpRows(picture)));
    // Accepting the question leads on to the TILE dialog, so the answer and the dialog's handler
    // must both be queued before the load begins.
    platform::script::QueueAnswer(true);
    const int32_t column = c.column, row = c.row;
    platform::script::QueueDialogAs<raster::TileDialogState>(
        "TILE", [column, row](raster::TileDialogState& s) {
          s.Column = column;
          s.Row = row;
          return true;
        });
    ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
    const auto& img = raster::gRasterImage;
    EXPECT_EQ(img.Width, c.width);
    EXPECT_EQ(img.Height, c.height);
    EXPECT_EQ(img.TileOffsetX, c.x0);
    EXPECT_EQ(img.TileRowsBelow, c.rowsBelow);
    Pixels tile;
    // Cuts the expected tile out of the source picture, whose rows run from the top whichever way
    // the file stores them. The end of each range is excluded, so x0 = 64 with width 36 takes
    // columns 64 to 99.
    for (int y = c.y0; y < c.y0 + c.height; ++y)
      tile.emplace_back(picture[y].begin() + c.x0, picture[y].begin() + c.x0 + c.width);
    EXPECT_EQ(PixelDiff(PixelsOf(img), tile), "");
    // The work window's edges are inclusive, so a tile 36 wide ends at 35. The window is reset to
    // the tile, not to the full picture.
    EXPECT_EQ(raster::gWorkWindow.Right, c.width - 1);
  }
}

TEST_F(RasterFile, LoadingOverAnOpenImageReplacesItAndClearsTheEditFlag) {
  const std::string a = WriteScratch("a.bmp", BuildBmp(BmpLayout{}, BmpRows(RandomPixels(16, 4, 1))));
  BmpLayout big;
  big.width = 50;
  big.height = 7;
  const Pixels picture = RandomPixels(50, 7, 2);
  const std::string b = WriteScratch("b.bmp", BuildBmp(big, BmpRows(picture)));
  ASSERT_EQ(raster::LoadRaster(a), raster::kOk);
  auto& img = raster::gRasterImage;
  // Leaves an edit flag and a small window from the first image, both of which the second load
  // must replace.
  img.RasterChanged = true;
  raster::gWorkWindow = {1, 1, 2, 2};
  ASSERT_EQ(raster::LoadRaster(b), raster::kOk);
  EXPECT_TRUE(img.RasterOpen);
  EXPECT_FALSE(img.RasterChanged);
  EXPECT_EQ(img.RasterFileName, "b.bmp");
  EXPECT_EQ(img.RasterExtension, "bmp");
  // Fifty pixels need 7 bytes, padded to 8, so seven rows take 56. The buffer must have exactly
  // that size, with nothing left of the 16-byte first image.
  EXPECT_EQ(img.ImageBytes, 8 * 7);
  EXPECT_EQ(img.Bits.size(), std::size_t(8 * 7));
  EXPECT_EQ(PixelDiff(PixelsOf(img), picture), "");
  EXPECT_EQ(raster::gWorkWindow.Right, 49);
  EXPECT_EQ(raster::gWorkWindow.Bottom, 6);
}

}  // namespace
