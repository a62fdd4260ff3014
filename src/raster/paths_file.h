// paths_file.h: the paths work file, a scratch file holding the black
// pixels of the `WorkWindow` as horizontal runs.
//
// Owns `gPathsWorkFile`. The rotate and scale operations write the image
// out as runs, then read the runs back one after another to paint the new
// image. The file is "PATHFILE.DAT" in the process's private temporary
// folder; it has no header, record i starts at byte 10 * i, and it is only
// read sequentially from its start.
//
// Run record, 10 bytes, little-endian, written and read field by field:
//   offset 0  uint8   `RunTag`    always 32
//   offset 1  uint8   `RunClass`  76 when the run is longer than
//                                 `RasterLineWidth` pixels, else 32
//   offset 2  uint16  `RunRow`    row y
//   offset 4  uint16  `RunStart`  x of the first black pixel
//   offset 6  uint16  `RunEnd`    x of the last black pixel (>= `RunStart`)
//   offset 8  int16   `RunSpare`  always -1
// The three coordinates are stored unsigned: images may be 65535 pixels
// wide or high, so columns and rows reach 65534, which a signed 16-bit
// field cannot hold.
//
// A run that reaches the last column but one of the window is cut there;
// when the last column is black too, a second record follows that reaches
// back over the first (down to the window's second column at most) and
// ends at the last column. Painting both back covers the same pixels twice,
// which does no harm.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace raster {

// Result codes.
inline constexpr int kPathsOk = 0;
inline constexpr int kPathsNotOpened = -1;  // also: a record could not be written
inline constexpr int kPathsRecordBytes = 10;
inline constexpr uint8_t kRunTag = 32, kShortRun = 32, kLongRun = 76;

// One run in memory; coordinates are int32 so that every column and row of
// a 65535-pixel image fits.
struct RunRecord {
  uint8_t RunTag = kRunTag;
  uint8_t RunClass = kShortRun;
  int32_t RunRow = 0;
  int32_t RunStart = 0, RunEnd = 0;  // inclusive columns
  int16_t RunSpare = -1;
};

struct PathsWorkFile {
  std::string Path;             // full path of "PATHFILE.DAT"
  std::FILE* Stream = nullptr;  // open from `OpenPathsWorkFile` to `ClosePathsWorkFile`
  int64_t RunCount = 0;         // records written by the last build
  int64_t ReadProgressStep = 1; // (RunCount + 10) / 10
};
extern PathsWorkFile gPathsWorkFile;

// Creates or truncates the file, open for reading and writing. kPathsOk, or
// kPathsNotOpened after it showed "%s \nPaths Work File has not been opened"
// (path lower-cased) titled "Paths Work File Error".
[[nodiscard]] int OpenPathsWorkFile();

// Writes the runs of `gWorkWindow` of `gRasterImage`, dropping runs longer
// than `maxRunLength` pixels, with the StatusLine "Building Paths Work File
// ..  " and the ProgressBar. Afterwards the file is flushed and rewound and
// `RunCount` holds the number of records. kPathsOk, or kPathsNotOpened after
// a write (or the final flush) failed and it showed "%s \nPaths Work File
// write error\nCheck disk space" titled "Paths Work File Error"; the image is
// never touched, so the caller can give up and keep it.
[[nodiscard]] int BuildPathsWorkFile(int32_t maxRunLength);

// Reads the next record; false at the end of the file or on a short read.
bool ReadRunRecord(RunRecord& r);

// Encodes and decodes one record (exposed for the tests of the layout).
void EncodeRunRecord(const RunRecord& r, uint8_t out[kPathsRecordBytes]);
RunRecord DecodeRunRecord(const uint8_t in[kPathsRecordBytes]);

// Row scanning shared by the run builder and the speckle passes. `row`
// points at the first byte of an image row (a 0 bit is black). Whole bytes
// of eight white (or eight black) pixels are passed over at once, and no
// bit right of `to` is ever taken for a pixel, so the padding bits past
// `Width` never count.
// The first black pixel in from..to, or -1.
int32_t NextBlackInRow(const uint8_t* row, int32_t from, int32_t to);
// The first white pixel in from..to, or to + 1.
int32_t NextWhiteInRow(const uint8_t* row, int32_t from, int32_t to);

// Closes the file (it stays on disk until the private folder goes).
void ClosePathsWorkFile();

// Start-up state: closed, no runs, the path set.
void ResetPathsWorkFile();

}  // namespace raster
