// Tests of the PCX reader and writer: the row coder, hostile headers, the
// header written, the colour map and filler carried over, and netpbm.
#include <gtest/gtest.h>

#include <cstring>

#include "common/files.h"
#include "common/text.h"
#include "raster/raster_file.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"
#include "raster_file_support.h"

namespace {

using namespace rastertest;

// Loading and saving go through the global image and the dialog transcript, hence the scripted
// fixture. The row coder tests work on plain buffers and use TEST without it.
class Pcx : public testsupport::ScriptedTest {};

struct CoderCase {
  const char* why;
  const char* row;
  const char* coded;
};

// A count byte is 0xC0 plus the run length, followed by the value, so 63 is the longest run.
// FF*100 splits into 63 and 37: FF FF, then 0xC0 + 37 = E5 and FF. The encoder also gives lone
// bytes from 0x40 to 0xBF a count, though they could not be mistaken for one.
constexpr CoderCase kEncoderCases[] = {
    {"a run, then a lone byte of 0x40 or more with its count", "00*3 FF", "C3 00 C1 FF"},
    {"a lone byte below 0x40 stands alone, 0x80 gets a count", "12 80", "12 C1 80"},
    {"runs stop at 63", "FF*100", "FF FF E5 FF"},
    {"0x3F is the last byte that needs no count", "3F 40", "3F C1 40"},
    {"a run of 63 and a lone zero", "00*64", "FF 00 00"},
    {"a lone byte that would read as a count", "C0", "C1 C0"},
};

TEST(PcxCoder, EncodesRowsAsGiven) {
  for (const auto& c : kEncoderCases) {
    SCOPED_TRACE(c.why);
    const Bytes row = Hex(c.row);
    // The encoder is not told the buffer's size, so the capacity must cover the worst case, where
    // lone high bytes double in length. The buffer is cut to the returned length afterwards.
    Bytes out(std::size_t(raster::EncodedRowCapacity(int64_t(row.size()))));
    const int64_t n = raster::EncodePcxRow(row.data(), int32_t(row.size()), out.data());
    out.resize(std::size_t(n));
    EXPECT_EQ(out, Hex(c.coded));
  }
}

struct DecodeCase {
  const char* why;
  const char* file;
  int32_t rowBytes;
  const char* rows;  // the rows decoded one after another, "" when the first fails
};

// In the first case CA means ten zeros for a row of 4: four are stored, six are dropped, and the
// next row starts at C2. In the second, C0 still uses up the 55 after it.
constexpr DecodeCase kDecodeCases[] = {
    {"a run crossing the row's end is dropped; the next row starts at the next code",
     "CA 00 C2 FF 11 22", 4, "00 00 00 00 FF FF 11 22"},
    {"a count of 0 stores nothing", "C0 55 11 22", 2, "11 22"},
    {"the end of the file inside a row fails it", "C2 00", 4, ""},
    {"the end of the file after a count byte fails the row", "C5", 4, ""},
};

TEST(PcxCoder, DecodesRowsToExactlyTheirLength) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(c.why);
    const Bytes file = Hex(c.file), expected = Hex(c.rows);
    // The stream reads the vector's own memory, so `file` must outlive it.
    std::FILE* f = StreamOf(file);
    ASSERT_NE(f, nullptr);
    Bytes got, row(static_cast<std::size_t>(c.rowBytes));
    if (expected.empty()) {
      EXPECT_EQ(raster::DecodePcxRow(f, row.data(), c.rowBytes), -1);
    } else {
      while (got.size() < expected.size()) {
        // The result is the row's length, not the number of file bytes used: CA 00 is two bytes
        // and returns 4. ASSERT also ends the loop when a row fails, since `got` would then stop
        // growing.
        ASSERT_EQ(raster::DecodePcxRow(f, row.data(), c.rowBytes), c.rowBytes);
        got.insert(got.end(), row.begin(), row.end());
      }
      EXPECT_EQ(got, expected);
    }
    std::fclose(f);
  }
}

TEST(PcxCoder, EveryRowDecodesBackToItself) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t n = int32_t(1 + rng() % 300);
    Bytes row(static_cast<std::size_t>(n));
    // About three bytes in four are 00 or FF, which makes runs likely; the rest take any value,
    // including those that need a count byte. The fixed seed makes a failure repeatable.
    for (auto& b : row) b = rng() % 4 ? (rng() % 2 ? 0xFF : 0x00) : uint8_t(rng());
    Bytes coded(std::size_t(raster::EncodedRowCapacity(n)));
    coded.resize(std::size_t(raster::EncodePcxRow(row.data(), n, coded.data())));
    std::FILE* f = StreamOf(coded);
    Bytes back(static_cast<std::size_t>(n));
    ASSERT_EQ(raster::DecodePcxRow(f, back.data(), n), n);
    EXPECT_EQ(back, row);
    EXPECT_EQ(std::fgetc(f), EOF) << "nothing left over";
    std::fclose(f);
  }
}

// A PCX header field by field, then coded rows.
struct PcxLayout {
  // The defaults describe a valid 16 x 2 picture, as the maxima are inclusive. The hostile cases
  // fill these fields by position, so reordering them would silently change what those cases test.
  uint8_t manufacturer = 10, bitsPerPixel = 1, planes = 1;
  uint16_t xMin = 0, yMin = 0, xMax = 15, yMax = 1, dpiX = 0, dpiY = 0, bytesPerLine = 2;
};
Bytes BuildPcx(const PcxLayout& s, const Bytes& codedRows) {
  Bytes b(128, 0);
  b[0] = s.manufacturer;
  // Differs from the 3 the program writes, so a version copied from the loaded file would be
  // noticed.
  b[1] = 5;
  b[2] = 1;
  b[3] = s.bitsPerPixel;
  Put16LE(b, 4, s.xMin);
  Put16LE(b, 6, s.yMin);
  Put16LE(b, 8, s.xMax);
  Put16LE(b, 10, s.yMax);
  Put16LE(b, 12, s.dpiX);
  Put16LE(b, 14, s.dpiY);
  // The map holds 1 to 48 and the filler A0 to D5, distinct and nonzero, so a block that is lost,
  // zeroed or shifted on saving cannot compare equal.
  for (int k = 0; k < 48; ++k) b[16 + k] = uint8_t(k + 1);     // colour map
  b[65] = s.planes;
  Put16LE(b, 66, s.bytesPerLine);
  for (int k = 0; k < 54; ++k) b[74 + k] = uint8_t(0xA0 + k);  // filler
  b.insert(b.end(), codedRows.begin(), codedRows.end());
  return b;
}

TEST_F(Pcx, HeaderGivesSizeResolutionAndRowsUnchanged) {
  PcxLayout layout;
  // The width is 109 - 10 + 1 = 100, so a reader that ignored the minimum would get 110.
  layout.xMin = 10;
  layout.xMax = 109;
  layout.dpiX = 300;
  layout.bytesPerLine = 14;  // one more than 100 pixels need
  // Row 0: ink in the first byte, white after; row 1: all white.
  const Bytes rows = Hex("00 CD FF  CE FF");
  // Each row decodes to 14 bytes: 00 stands alone and CD FF adds 13, then CE FF gives 14. The
  // spare byte has to be consumed with its row, or row 1 would start in the wrong place.
  ASSERT_EQ(raster::LoadRaster(WriteScratch("x.pcx", BuildPcx(layout, rows))), raster::kOk);
  const auto& img = raster::gRasterImage;
  EXPECT_EQ(img.Width, 100);
  EXPECT_EQ(img.Height, 2);
  EXPECT_EQ(img.FileRowBytes, 14);
  EXPECT_EQ(img.Resolution, 300);
  for (int x = 0; x < 100; ++x) {
    EXPECT_EQ(raster::PixelIsBlack(img, x, 0), x < 8) << x;
    EXPECT_FALSE(raster::PixelIsBlack(img, x, 1)) << x;
  }
}

struct HostilePcx {
  const char* why;
  PcxLayout layout;
  const char* rows;
  int code;
};

// Header faults give kBadFile, while a sound header with too few rows gives kBadRow. An x max of
// 16 means 17 pixels, which need 3 bytes where 2 are given. A y max of 65535 means 65536 rows, one
// more than 16 bits can hold, and the load must fail at the third.
const HostilePcx kHostilePcx[] = {
    {"manufacturer not 10", {9}, "C2 FF C2 FF", raster::kBadFile},
    {"16 colours: 4 planes of 1 bit", {10, 1, 4}, "C2 FF C2 FF", raster::kBadFile},
    {"256 colours: 1 plane of 8 bits", {10, 8, 1}, "C2 FF C2 FF", raster::kBadFile},
    {"x max below x min", {10, 1, 1, 20, 0, 19, 1}, "C2 FF C2 FF", raster::kBadFile},
    {"y max below y min", {10, 1, 1, 0, 5, 15, 4}, "C2 FF C2 FF", raster::kBadFile},
    {"0 bytes per line", {10, 1, 1, 0, 0, 15, 1, 0, 0, 0}, "C2 FF C2 FF", raster::kBadFile},
    {"fewer bytes per line than the width needs", {10, 1, 1, 0, 0, 16, 1, 0, 0, 2},
     "C2 FF C2 FF", raster::kBadFile},
    {"65536 rows claimed, two coded", {10, 1, 1, 0, 0, 15, 65535}, "C2 FF C2 FF",
     raster::kBadRow},
    {"the file ends inside the last row", {}, "C2 FF C1", raster::kBadRow},
};

TEST_F(Pcx, HostileHeadersAndShortFilesBringTheFileErrorDialog) {
  for (const auto& c : kHostilePcx) {
    SCOPED_TRACE(c.why);
    // Each case expects exactly one dialog, so those of the case before must be gone.
    testsupport::ResetProgram();
    EXPECT_EQ(raster::LoadRaster(WriteScratch("h.pcx", BuildPcx(c.layout, Hex(c.rows)))), c.code);
    EXPECT_EQ(CountDialogs("FILEERROR"), 1);
    EXPECT_TRUE(testsupport::Messages().empty());
    EXPECT_FALSE(raster::gRasterImage.RasterOpen);
  }
  testsupport::ResetProgram();
  Bytes cut = BuildPcx(PcxLayout{}, {});
  // Cut inside the filler: the size fields are all present, yet a header short of 128 bytes is
  // refused.
  cut.resize(100);
  EXPECT_EQ(raster::LoadRaster(WriteScratch("cut.pcx", cut)), raster::kBadFile);
  EXPECT_EQ(CountDialogs("FILEERROR"), 1);
}

// The rows of a PCX written by the program, decoded with its own decoder.
std::vector<Bytes> CodedRows(const std::string& file, int32_t rows, int32_t rowBytes) {
  // The file must hold at least the 128-byte header, which is skipped here. Decoding stops at the
  // first bad row, so callers check the number of rows returned.
  const Bytes b = BytesOf(testsupport::ReadFileBytes(file));
  const Bytes coded(b.begin() + 128, b.end());
  std::FILE* f = StreamOf(coded);
  std::vector<Bytes> out;
  for (int r = 0; r < rows; ++r) {
    Bytes row(static_cast<std::size_t>(rowBytes));
    if (raster::DecodePcxRow(f, row.data(), rowBytes) != rowBytes) break;
    out.push_back(row);
  }
  EXPECT_EQ(std::fgetc(f), EOF) << "nothing after the last row";
  std::fclose(f);
  return out;
}

TEST_F(Pcx, WritesTheRowLengthOfTheFileLastLoaded) {
  const Pixels picture = RandomPixels(20, 2, 4);
  const std::string dir = testsupport::ScratchDir();
  BmpLayout bmp;
  bmp.width = 20;
  bmp.height = 2;
  ASSERT_EQ(raster::LoadRaster(WriteScratch("p.bmp", BuildBmp(bmp, BmpRows(picture)))),
            raster::kOk);
  // 70000 is 0x11170; its low 16 bits are 0x1170 = 4464, written as 70 11.
  raster::gRasterImage.ResolutionX = 70000;  // only its low 16 bits fit
  ASSERT_EQ(raster::SaveRaster(dir + "/from_bmp.pcx", raster::kSavePcx), raster::kOk);
  const Bytes h = BytesOf(testsupport::ReadFileBytes(dir + "/from_bmp.pcx"));
  ASSERT_GE(h.size(), 128u);
  const Bytes expectStart = Hex("0A 03 01 01 00 00 00 00 13 00 01 00 70 11 00 00");
  EXPECT_EQ(Bytes(h.begin(), h.begin() + 16), expectStart) << "x max 19, y max 1, dpi 4464";
  EXPECT_EQ(Bytes(h.begin() + 16, h.begin() + 64), Bytes(48, 0)) << "no PCX read yet";
  EXPECT_EQ(Bytes(h.begin() + 64, h.begin() + 74), Hex("00 01 04 00 01 00 80 02 E0 01"))
      << "1 plane, 4 bytes per line, palette info 1, 640 x 480";
  EXPECT_EQ(Bytes(h.begin() + 74, h.begin() + 128), Bytes(54, 0));
  const auto rows = CodedRows(dir + "/from_bmp.pcx", 2, 4);
  ASSERT_EQ(rows.size(), 2u);
  // The 20 pixels need 3 bytes, but a BMP row is padded to 4, and the padding byte is written
  // along with the rest.
  EXPECT_EQ(rows[0], Bytes(raster::gRasterImage.Bits.begin(), raster::gRasterImage.Bits.begin() + 4));

  // From a GEM IMG (3 bytes per row there) the PCX has 3 bytes per line.
  WritePbm(dir + "/p.pbm", picture);
  ASSERT_TRUE(RunTool("pbmtogem " + Quote(dir + "/p.pbm") + " > " + Quote(dir + "/p.img") +
                      " 2>/dev/null"));
  ASSERT_EQ(raster::LoadRaster(dir + "/p.img"), raster::kOk);
  ASSERT_EQ(raster::SaveRaster(dir + "/from_img.pcx", raster::kSavePcx), raster::kOk);
  const std::string f = testsupport::ReadFileBytes(dir + "/from_img.pcx");
  // The same picture now gets (20 + 7) / 8 = 3 bytes per line, so the length comes from the loaded
  // file's rows and not from the padded rows in memory.
  EXPECT_EQ(uint8_t(f[66]), 3);
  EXPECT_EQ(CodedRows(dir + "/from_img.pcx", 2, 3).size(), 2u);
  EXPECT_EQ(PixelDiff(DecodeWith("pcxtoppm", dir + "/from_img.pcx"), picture), "");
}

TEST_F(Pcx, KeepsTheColourMapAndFillerOfTheLastPcxRead) {
  const Bytes file = BuildPcx(PcxLayout{}, Hex("C2 F0 C2 0F"));
  ASSERT_EQ(raster::LoadRaster(WriteScratch("m.pcx", file)), raster::kOk);
  const std::string out = testsupport::ScratchDir() + "/again.pcx";
  ASSERT_EQ(raster::SaveRaster(out, raster::kSavePcx), raster::kOk);
  const Bytes h = BytesOf(testsupport::ReadFileBytes(out));
  // Bytes 64 to 73 are not compared, because the writer fills in its own plane count, row length,
  // palette info and screen size there.
  EXPECT_EQ(Bytes(h.begin() + 16, h.begin() + 64), Bytes(file.begin() + 16, file.begin() + 64));
  EXPECT_EQ(Bytes(h.begin() + 74, h.begin() + 128), Bytes(file.begin() + 74, file.begin() + 128));
  EXPECT_EQ(h[1], 3) << "the version is always 3";
}

TEST_F(Pcx, RoundTripsWithNetpbmAtEveryAwkwardWidth) {
  // The widths lie on either side of a byte edge and of the 32-bit edge that rows in memory are
  // padded to, where leftover bits are easiest to get wrong.
  constexpr int32_t kWidths[] = {1, 7, 8, 9, 31, 32, 33, 1000};
  for (int32_t width : kWidths) {
    SCOPED_TRACE("width " + std::to_string(width));
    testsupport::ResetProgram();
    const std::string dir = testsupport::ScratchDir();
    const Pixels picture = RandomPixels(width, 6, uint32_t(width) + 100);
    WritePbm(dir + "/in.pbm", picture);
    ASSERT_TRUE(RunTool("ppmtopcx " + Quote(dir + "/in.pbm") + " > " + Quote(dir + "/n.pcx") +
                        " 2>/dev/null"));
    ASSERT_EQ(raster::LoadRaster(dir + "/n.pcx"), raster::kOk);
    // Both directions are compared with the original picture, so a reader and a writer sharing the
    // same mistake cannot cancel out.
    EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), picture), "") << "netpbm's file";
    ASSERT_EQ(raster::SaveRaster(dir + "/ours.pcx", raster::kSavePcx), raster::kOk);
    EXPECT_EQ(PixelDiff(DecodeWith("pcxtoppm", dir + "/ours.pcx"), picture), "") << "ours";
  }
}

TEST_F(Pcx, FailedEncodingAndWritingSayWhichAndKeepTheOldFile) {
  // The image's own path is Loaded.BMP, so a message naming keep.pcx proves that the target is
  // reported.
  MakeImage(16, 2);
  const std::string dir = testsupport::ScratchDir();
  const std::string target = dir + "/keep.pcx";
  const std::string shown = common::Lower(target);  // the file being written, not the loaded one
  // A 0 in `failWrite` or `failAllocation` plants no failure; the last case fails through its row
  // length alone.
  struct Case {
    const char* why;
    int failWrite, failAllocation, fileRowBytes, code;
    std::string message;
  };
  const Case cases[] = {
      {"write error in a row", 2, 0, 4, raster::kBadRow,
       " \nError writing to Raster file\n(No space left on device)"},
      {"no encode buffer", 0, 1, 4, raster::kNoDecodeMemory, " \nUnable to allocate Encode memory"},
      {"a row of no bytes encodes to nothing", 0, 0, 0, raster::kNoMemory,
       " \nError Encoding Image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Only the transcript is cleared, since all the cases save the one image made above.
    platform::script::ClearTranscript();
    testsupport::WriteFileBytes(target, "old");
    raster::gRasterImage.FileRowBytes = c.fileRowBytes;
    // Planted after the old file is written, so that the test's own write does not use up the
    // count.
    common::FailWriteAfter(c.failWrite);
    common::FailAllocationAfter(c.failAllocation);
    EXPECT_EQ(raster::SaveRaster(target, raster::kSavePcx), c.code);
    EXPECT_EQ(testsupport::Messages(), std::vector<std::string>{"Raster File Error|" + shown + c.message});
    // Holds even for the write error, which comes after saving has begun: a failed save must leave
    // the target's previous bytes in place.
    EXPECT_EQ(testsupport::ReadFileBytes(target), "old");
  }
}

TEST_F(Pcx, RealFilesLoadAsNetpbmReadsThemOrAreRefusedForTheirColours) {
  const std::string signature = testsupport::TestData("formats_pcx/pil184.pcx");
  ASSERT_EQ(raster::LoadRaster(signature), raster::kOk);
  EXPECT_EQ(raster::gRasterImage.Width, 447);
  EXPECT_EQ(raster::gRasterImage.Height, 144);
  EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), DecodeWith("pcxtoppm", signature)), "");

  // Drops what the first load recorded, so the dialog counted below belongs to the refused file.
  platform::script::ClearTranscript();
  EXPECT_EQ(raster::LoadRaster(testsupport::TestData("formats_pcx/odd_stride.pcx")),
            raster::kBadFile)
      << "8 bits per pixel";
  EXPECT_EQ(CountDialogs("FILEERROR"), 1);
}

}  // namespace
