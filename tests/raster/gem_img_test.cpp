// Tests of the GEM IMG reader and writer: the row coder, every kind of code
// on reading, vertical replication as netpbm writes it, hostile headers,
// and netpbm both ways.
#include <gtest/gtest.h>

#include "common/files.h"
#include "common/text.h"
#include "raster/raster_file.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"
#include "raster_file_support.h"

namespace {

using namespace rastertest;

class GemImg : public testsupport::ScriptedTest {};

// Both strings are hex as read by Hex, where "00*300" stands for 300 equal bytes.
struct CoderCase {
  const char* why;
  const char* row;  // already inverted: 1 = ink
  const char* coded;
};

// In the first row 02 is two zero bytes, 81 is 0x80 plus one black byte, 80 02 starts a bit string
// of two bytes, and 01 is the last zero. A run of 300 splits into 126 + 126 + 48, which gives 7E
// 7E 30 for zeros and FE FE B0 for black.
constexpr CoderCase kEncoderCases[] = {
    {"zero run, black run, bit string, zero run", "00 00 FF 12 34 00", "02 81 80 02 12 34 01"},
    {"zero runs stop at 126", "00*300", "7E 7E 30"},
    {"black runs stop at 126", "FF*300", "FE FE B0"},
    {"a bit string stops at 0xFF and at 0x00", "12 FF 34", "80 01 12 81 80 01 34"},
};

Bytes Encode(const Bytes& row) {
  // The encoder gets a bare pointer and no limit, so the buffer must have the full capacity for
  // this row length before the call. The returned length then trims it to what was written.
  Bytes out(std::size_t(raster::EncodedRowCapacity(int64_t(row.size()))));
  out.resize(std::size_t(raster::EncodeGemImgRow(row.data(), int32_t(row.size()), out.data())));
  return out;
}

TEST(GemImgCoder, EncodesRowsAsGiven) {
  for (const auto& c : kEncoderCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Encode(Hex(c.row)), Hex(c.coded));
  }
  // 300 bytes alternating 0x12 and 0x34: bit strings of 254 and 46.
  Bytes row;
  // Neither byte is 00 or FF, so no run can interrupt the bit string and only its own length limit
  // splits it.
  for (int k = 0; k < 150; ++k) row.insert(row.end(), {0x12, 0x34});
  // The length follows the 0x80 in a single byte: 0xFE is 254, and 0x2E below is the remaining 46.
  Bytes expected = {0x80, 0xFE};
  expected.insert(expected.end(), row.begin(), row.begin() + 254);
  expected.insert(expected.end(), {0x80, 0x2E});
  expected.insert(expected.end(), row.begin() + 254, row.end());
  EXPECT_EQ(Encode(row), expected);
}

// A GEM IMG: the header words, then `codes`.
Bytes BuildImg(uint16_t width, uint16_t height, const char* codes, uint16_t headerWords = 8,
               uint16_t patternBytes = 1, uint16_t planes = 1, uint16_t pixelSize = 85) {
  Bytes b;
  // The pixel size is written twice, once for each direction. The header length is written as the
  // caller claims it, even when that is wrong.
  const uint16_t words[] = {1, headerWords, planes, patternBytes, pixelSize, pixelSize, width, height};
  // Words go out high byte first: a width of 300 becomes 01 2C.
  for (uint16_t w : words) b.insert(b.end(), {uint8_t(w >> 8), uint8_t(w)});
  // A claim of 9 words adds one zero word. A claim of 7 adds nothing and the eight words stay, so
  // such a file differs from a good one only in the length it states.
  for (int extra = 8; extra < headerWords; ++extra) b.insert(b.end(), {0x00, 0x00});
  const Bytes c = Hex(codes);
  b.insert(b.end(), c.begin(), c.end());
  return b;
}

// The loaded image's rows as file bytes (1 = ink), `rowBytes` each.
Bytes InkBytes(int32_t rowBytes) {
  // Bits holds paper as 1, hence the inversion. Rows are found by Stride, which may be longer than
  // rowBytes, and what lies beyond rowBytes is left out.
  const auto& img = raster::gRasterImage;
  Bytes out;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t k = 0; k < rowBytes; ++k)
      out.push_back(uint8_t(~img.Bits[std::size_t(y) * img.Stride + k]));
  return out;
}

struct ReadCase {
  const char* why;
  uint16_t width, height, headerWords, patternBytes;
  const char* codes;
  int code;
  const char* ink;  // expected rows (1 = ink) when the code is kOk
};

// In the replication case AA counts three times and 81 gives one black row, which fills the height
// of 4. The run 00 02 AA 55 makes 4 bytes: right for width 32, one too many for width 24. The
// 65535 square claims rows of 8192 bytes, over 500 MB in all, and must still end as a bad row when
// its two bytes run out.
constexpr ReadCase kReadCases[] = {
    {"solid runs and a bit string", 24, 1, 8, 1, "81 80 02 0F F0", raster::kOk, "FF 0F F0"},
    {"a pattern run of a 2-byte pattern", 32, 1, 8, 2, "00 02 AA 55", raster::kOk, "AA 55 AA 55"},
    {"00 00 FF 03: the row counts three times in all, as netpbm writes it", 8, 4, 8, 1,
     "00 00 FF 03 80 01 AA 81", raster::kOk, "AA AA AA FF"},
    {"a replication count of 0 counts once", 8, 2, 8, 1, "00 00 FF 00 80 01 AA 81", raster::kOk,
     "AA FF"},
    {"00 00 and a byte other than FF are skipped", 8, 1, 8, 1, "00 00 12 80 01 AA", raster::kOk,
     "AA"},
    {"a longer header: rows start after it", 8, 1, 9, 1, "80 01 3C", raster::kOk, "3C"},
    {"a bit string past the row's end", 8, 1, 8, 1, "80 02 AA BB", raster::kBadRow, ""},
    {"a solid run past the row's end", 8, 1, 8, 1, "82", raster::kBadRow, ""},
    {"a pattern run past the row's end", 24, 1, 8, 2, "00 02 AA 55", raster::kBadRow, ""},
    {"the file ends inside a row", 16, 1, 8, 1, "81", raster::kBadRow, ""},
    {"a header shorter than 8 words", 8, 1, 7, 1, "81", raster::kBadFile, ""},
    {"a pattern longer than the 8-byte buffer", 8, 1, 8, 9, "81", raster::kBadFile, ""},
    {"width 0", 0, 1, 8, 1, "81", raster::kBadFile, ""},
    {"height 0", 8, 0, 8, 1, "81", raster::kBadFile, ""},
    {"65535 x 65535 claimed in a few bytes", 65535, 65535, 8, 1, "81 81", raster::kBadRow, ""},
};

TEST_F(GemImg, ReadsEveryCodeAndRefusesWhatCannotBeRight) {
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    const Bytes file = BuildImg(c.width, c.height, c.codes, c.headerWords, c.patternBytes);
    EXPECT_EQ(raster::LoadRaster(WriteScratch("r.img", file)), c.code);
    if (c.code == raster::kOk) {
      EXPECT_EQ(InkBytes((c.width + 7) / 8), Hex(c.ink));
      EXPECT_EQ(raster::gRasterImage.Resolution, 85) << "pixel width 85 is taken as dpi";
      EXPECT_EQ(CountDialogs("FILEERROR"), 0);
    } else {
      // A refusal shows one FILEERROR dialog and no text message, and leaves no half-read picture
      // behind.
      EXPECT_EQ(CountDialogs("FILEERROR"), 1);
      EXPECT_TRUE(raster::gRasterImage.Bits.empty());
    }
    EXPECT_TRUE(testsupport::Messages().empty());
  }
  testsupport::ResetProgram();
  Bytes cut = BuildImg(8, 1, "");
  // Ten bytes are just five of the header words. A file that ends there is a bad file, not a bad
  // row.
  cut.resize(10);
  EXPECT_EQ(raster::LoadRaster(WriteScratch("cut.img", cut)), raster::kBadFile);
}

TEST_F(GemImg, MoreThanOnePlaneIsRefused) {
  // Four codes of one black byte are enough for four planes of one row, so the data is complete
  // and the plane count is the reason for the refusal.
  EXPECT_EQ(raster::LoadRaster(WriteScratch("p.img", BuildImg(8, 1, "81 81 81 81", 8, 1, 4))),
            raster::kBadFile);
  EXPECT_EQ(CountDialogs("FILEERROR"), 1);
}

TEST_F(GemImg, WritesInvertedRowsOfTheWidthsOwnLengthAndA85Header) {
  MakeImage(20, 2);
  auto& img = raster::gRasterImage;
  img.FileRowBytes = 4;  // as loaded from a BMP: the IMG rows still take 3 bytes
  // Set to a value other than 85, so the header shows whether the writer takes the picture's
  // resolution.
  img.ResolutionX = 300;
  raster::MakeBlack(img, raster::gWorkWindow, 0, 1);
  raster::MakeBlack(img, raster::gWorkWindow, 19, 1);
  const std::string path = testsupport::ScratchDir() + "/w.img";
  ASSERT_EQ(raster::SaveRaster(path, raster::kSaveImg), raster::kOk);
  // Width 20 is 0x14 and needs 3 bytes. Row 1 is 80 00 10 as ink: pixel 19 is bit 3 of the third
  // byte, counted from the left. The lone zero between two bit strings is coded as a run of one.
  const Bytes expected = Hex(
      "00 01 00 08 00 01 00 01 00 55 00 55 00 14 00 02"  // header: pixel size 85 whatever the dpi
      " 03"                                              // a white row: a run of three zeros
      " 80 01 80 01 80 01 10");                          // pixels 0 and 19
  EXPECT_EQ(BytesOf(testsupport::ReadFileBytes(path)), expected);
  ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
  // The 300 set above is gone after reloading, since the file only holds 85.
  EXPECT_EQ(img.Resolution, 85);
}

TEST_F(GemImg, RoundTripsWithNetpbmAtEveryAwkwardWidth) {
  // Widths on both sides of a byte and of a 32-bit word, where row padding changes, and one long
  // row.
  constexpr int32_t kWidths[] = {1, 7, 8, 9, 31, 32, 33, 1000};
  for (int32_t width : kWidths) {
    SCOPED_TRACE("width " + std::to_string(width));
    testsupport::ResetProgram();
    const std::string dir = testsupport::ScratchDir();
    Pixels picture = RandomPixels(width, 9, uint32_t(width) + 200);
    // Equal rows, which pbmtogem writes as a vertical replication.
    picture[3] = picture[4] = picture[5] = picture[2];
    picture[8] = picture[7];
    WritePbm(dir + "/in.pbm", picture);
    ASSERT_TRUE(RunTool("pbmtogem " + Quote(dir + "/in.pbm") + " > " + Quote(dir + "/n.img") +
                        " 2>/dev/null"));
    ASSERT_EQ(raster::LoadRaster(dir + "/n.img"), raster::kOk);
    EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), picture), "") << "netpbm's file";
    // Saves the picture just loaded. The check above has already compared that with the original,
    // so a difference here points to the writer.
    ASSERT_EQ(raster::SaveRaster(dir + "/ours.img", raster::kSaveImg), raster::kOk);
    EXPECT_EQ(PixelDiff(DecodeWith("gemtopnm", dir + "/ours.img"), picture), "") << "ours";
  }
}

TEST_F(GemImg, FailedWritesSayWhichAndKeepTheOldFile) {
  MakeImage(16, 2);
  const std::string target = testsupport::ScratchDir() + "/keep.img";
  const std::string shown = common::Lower(target);  // the file being written, not the loaded one
  // A count of 0 leaves that kind of failure off, so each case has a single cause.
  struct Case {
    const char* why;
    int failWrite, failAllocation, code;
    std::string message;
  };
  // The picture has two rows, and the third write is the one in the last of them: the failure
  // comes when most of the new file is already out.
  const Case cases[] = {
      {"write error in the last row", 3, 0, raster::kBadRow,
       " \nError writing to Raster file\n(No space left on device)"},
      {"no encode buffer", 0, 1, raster::kNoDecodeMemory, " \nUnable to allocate Encode memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Clears the record of messages and leaves the picture from MakeImage, which both cases save.
    platform::script::ClearTranscript();
    // The old file is in place before the failures are armed, so they are left for the save to
    // meet.
    testsupport::WriteFileBytes(target, "old");
    common::FailWriteAfter(c.failWrite);
    common::FailAllocationAfter(c.failAllocation);
    EXPECT_EQ(raster::SaveRaster(target, raster::kSaveImg), c.code);
    // Compares the whole list, so a second message would fail as well as a wrong one.
    EXPECT_EQ(testsupport::Messages(),
              std::vector<std::string>{"Raster File Error|" + shown + c.message});
    EXPECT_EQ(testsupport::ReadFileBytes(target), "old");
  }
}

TEST_F(GemImg, RealFilesLoadAsNetpbmReadsThemOrAreRefusedForTheirPlanes) {
  // These two have no hand-written expectation: gemtopnm decodes the same file and its pixels are
  // the reference.
  for (const char* name : {"formats_gem/toswin2_table.img", "formats_gem/toswin2_logo.img"}) {
    SCOPED_TRACE(name);
    testsupport::ResetProgram();
    const std::string path = testsupport::TestData(name);
    ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
    EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), DecodeWith("gemtopnm", path)), "");
  }
  testsupport::ResetProgram();
  EXPECT_EQ(raster::LoadRaster(testsupport::TestData("formats_gem/toswin2_clogo.img")),
            raster::kBadFile)
      << "4 planes";
  EXPECT_EQ(CountDialogs("FILEERROR"), 1);
}

}  // namespace
