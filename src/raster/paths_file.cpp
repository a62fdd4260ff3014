// paths_file.cpp: the paths work file (see paths_file.h).
#include "raster/paths_file.h"

#include <algorithm>
#include <cstring>
#include <bit>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"

namespace raster {

// Scans the work window row by row, packs each black stretch it keeps into a fixed-size record,
// and hands the records back in order. All functions that touch the file share the one global
// stream, so only one build or read pass can be in progress. The order is open, build, read until
// false, close: the build leaves the stream rewound, and reading simply continues from the current
// position. The row scanners and the record encoder use no global state and can be called on their
// own.
PathsWorkFile gPathsWorkFile;

namespace {

// Records are small; a large stream buffer keeps the writes sequential.
constexpr std::size_t kStreamBuffer = 1 << 16;

void Put16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v & 0xFF);
  at[1] = uint8_t(v >> 8);
}
uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

std::string FilePath() { return platform::PrivateTempDir() + "/PATHFILE.DAT"; }

void WriteErrorMessage() {
  platform::MessageBox(
      common::Lower(gPathsWorkFile.Path) + " \nPaths Work File write error\nCheck disk space",
      "Paths Work File Error", platform::Icon::Warning);
}

}  // namespace

int32_t NextBlackInRow(const uint8_t* row, int32_t from, int32_t to) {
  int32_t x = from;
  while (x <= to) {
    // Needs x on a 64-pixel boundary with the whole block inside the range, so the eight-byte load
    // never passes the byte holding `to`. The all-ones test does not depend on byte order.
    if ((x & 63) == 0 && x + 63 <= to) {  // paper eight bytes at a time
      uint64_t v;
      std::memcpy(&v, row + (x >> 3), 8);
      if (v == ~uint64_t(0)) {
        x += 64;
        continue;
      }
    }
    // Inverting makes black bits 1, and the mask drops pixels left of x. With x = 4 and byte 0xE7,
    // the inverse 0x18 is masked with 0x0F to 0x08, whose four leading zeros give column 4.
    const uint8_t ink = uint8_t(~row[x >> 3]) & uint8_t(0xFFu >> (x & 7));
    if (ink != 0) {
      const int32_t found = (x & ~7) + std::countl_zero(ink);
      return found <= to ? found : -1;
    }
    x = (x & ~7) + 8;
  }
  return -1;
}

int32_t NextWhiteInRow(const uint8_t* row, int32_t from, int32_t to) {
  int32_t x = from;
  while (x <= to) {
    const uint8_t paper = uint8_t(row[x >> 3] & (0xFFu >> (x & 7)));
    // The hit may lie right of `to` in the same byte, so it is capped at to + 1.
    if (paper != 0) return std::min((x & ~7) + std::countl_zero(paper), to + 1);
    x = (x & ~7) + 8;
  }
  return to + 1;
}

void EncodeRunRecord(const RunRecord& r, uint8_t out[kPathsRecordBytes]) {
  out[0] = r.RunTag;
  out[1] = r.RunClass;
  Put16(out + 2, uint16_t(r.RunRow));
  Put16(out + 4, uint16_t(r.RunStart));
  Put16(out + 6, uint16_t(r.RunEnd));
  Put16(out + 8, uint16_t(r.RunSpare));
}

RunRecord DecodeRunRecord(const uint8_t in[kPathsRecordBytes]) {
  RunRecord r;
  r.RunTag = in[0];
  r.RunClass = in[1];
  r.RunRow = Get16(in + 2);
  r.RunStart = Get16(in + 4);
  r.RunEnd = Get16(in + 6);
  r.RunSpare = int16_t(Get16(in + 8));
  return r;
}

int OpenPathsWorkFile() {
  auto& f = gPathsWorkFile;
  // Reopening over a live stream would lose its handle, so any earlier one is closed first.
  ClosePathsWorkFile();
  if (f.Path.empty()) f.Path = FilePath();
  f.RunCount = 0;
  f.Stream = std::fopen(f.Path.c_str(), "w+b");
  if (f.Stream == nullptr) {
    platform::MessageBox(common::Lower(f.Path) + " \nPaths Work File has not been opened",
                         "Paths Work File Error", platform::Icon::Warning);
    return kPathsNotOpened;
  }
  // setvbuf must come before any other operation on the stream.
  std::setvbuf(f.Stream, nullptr, _IOFBF, kStreamBuffer);
  return kPathsOk;
}

// Writes from the current position without truncating, so each build needs a fresh
// `OpenPathsWorkFile`. On a write failure the stream stays open for the caller to close.
int BuildPathsWorkFile(int32_t maxRunLength) {
  auto& f = gPathsWorkFile;
  const RasterImage& img = gRasterImage;
  const WorkWindow& w = gWorkWindow;
  f.RunCount = 0;
  if (f.Stream == nullptr) return kPathsNotOpened;

  const int32_t x1 = w.Left, x2 = w.Right, y1 = w.Top, y2 = w.Bottom;
  const int32_t step = std::max(1, (y2 - y1 + 10) / 10);
  const int32_t lineWidth = settings::gVectorSettings.RasterLineWidth;
  platform::StatusLine("Building Paths Work File ..  ");
  platform::ProgressBar(0);
  platform::ProgressBar(1);

  uint8_t record[kPathsRecordBytes];
  RunRecord run;
  for (int32_t y = y1; y <= y2; ++y) {
    if (y % step == 0 || y == y2) platform::ProgressBar(1);
    const uint8_t* row = img.Bits.data() + std::size_t(y) * std::size_t(img.Stride);
    int32_t x = x1;
    while ((x = NextBlackInRow(row, x, x2)) >= 0) {
      // Only after a run cut at x2 - 1 is the pixel before x black: the run
      // then reaches back over the cut one, to x1 + 1 at most.
      int32_t start = x;
      while (start - 1 >= x1 + 1 && (row[(start - 1) >> 3] & (0x80u >> ((start - 1) & 7))) == 0)
        --start;
      // The search stops at x2 - 1, and max keeps a run starting at x2 from ending before itself.
      // In an all-black window 0..9 the records are 0..8, then 1..9.
      const int32_t end = std::max(x, NextWhiteInRow(row, x + 1, x2 - 1) - 1);
      const int32_t length = end - start + 1;
      if (length <= maxRunLength) {
        run.RunClass = length > lineWidth ? kLongRun : kShortRun;
        run.RunRow = y;
        run.RunStart = std::max(start, x1);
        run.RunEnd = std::min(end, x2);
        EncodeRunRecord(run, record);
        if (!common::WriteBytes(f.Stream, record, kPathsRecordBytes)) {
          WriteErrorMessage();
          platform::ProgressBar(0);
          return kPathsNotOpened;
        }
        ++f.RunCount;
      }
      x = end + 1;
    }
  }
  // Buffered records reach the disk only here; a full disk may show now.
  if (std::fflush(f.Stream) != 0) {
    WriteErrorMessage();
    platform::ProgressBar(0);
    return kPathsNotOpened;
  }
  // Rewind reports no error, hence the checked flush before it.
  std::rewind(f.Stream);
  // At least 1 even for no records, so it can serve as a divisor; 95 records give 10.
  f.ReadProgressStep = (f.RunCount + 10) / 10;
  platform::ProgressBar(2);
  platform::ProgressBar(0);
  return kPathsOk;
}

bool ReadRunRecord(RunRecord& r) {
  auto& f = gPathsWorkFile;
  if (f.Stream == nullptr) return false;
  uint8_t record[kPathsRecordBytes];
  // On a short read `r` keeps its old contents.
  if (std::fread(record, 1, kPathsRecordBytes, f.Stream) != kPathsRecordBytes) return false;
  r = DecodeRunRecord(record);
  return true;
}

void ClosePathsWorkFile() {
  auto& f = gPathsWorkFile;
  if (f.Stream != nullptr) {
    std::fclose(f.Stream);
    f.Stream = nullptr;
  }
}

void ResetPathsWorkFile() {
  // Must precede the assignment below, which overwrites the stream pointer.
  ClosePathsWorkFile();
  gPathsWorkFile = PathsWorkFile{};
  gPathsWorkFile.Path = FilePath();
}

}  // namespace raster
