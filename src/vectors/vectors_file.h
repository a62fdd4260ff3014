// vectors_file.h: the vectors work file, the store of every vector entity
// of the open drawing.
//
// Owns `gVectorsWorkFile`. The file is a flat array of 36-byte records with
// no header; record i starts at byte 36 * i (64-bit offsets). Invariants:
//   - `RecordCount` counts every record appended, deleted ones included;
//     only `Reset` and `CutRecords` make it smaller;
//   - a deleted record keeps its place with its `Kind` negated;
//   - a multi-record entity (arc, polyline, text-area outline) lies in
//     consecutive records, the first with `Link` 1.
// Records are written and read field by field, little-endian, never as a
// dumped struct. The file lives in the process's private temporary folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace vectors {

inline constexpr int kOk = 0;
inline constexpr int kNotOpened = -1;
inline constexpr int kRecordBytes = 36;

// Entity kinds.
inline constexpr int16_t kLine = 1, kCircle = 2, kArc = 3, kPolySegment = 4, kPoint = 5,
                         kTextArea = 43;

struct VectorRecord {
  int16_t Kind = 0;  // entity kind; negated when deleted
  double X1 = 0, Y1 = 0;  // first point, pixels (y grows downwards)
  double X2 = 0, Y2 = 0;  // second point, or the radius of an arc in X2
  int16_t Link = 1;       // 1 = first (or only) record of an entity
};

struct VectorsWorkFile {
  std::string Path;               // full path of "VECTFILE.DAT"
  std::FILE* Stream = nullptr;    // open read/write while the store is open
  int32_t RecordCount = 0;
  bool VectorsOpen = false;       // a vector drawing is open
};
extern VectorsWorkFile gVectorsWorkFile;

// Entity counts of `CountEntities`; float64 as the statistics show them.
struct EntityCounts {
  double Lines = 0, Circles = 0, Arcs = 0, Polylines = 0, Points = 0, TextAreas = 0,
         Characters = 0, Strings = 0, Total = 0;
};

// Closes and recreates the file empty, clears the recognition tables'
// counters. kOk, or kNotOpened after "%s \nVectors Work File has not been
// opened" titled "Vectors Work File Error".
[[nodiscard]] int Reset();
// Writes one record at the current position; `RecordCount` + 1.
void AppendRecord(int16_t kind, double x1, double y1, double x2, double y2, int16_t link);
void AppendRecord(const VectorRecord& r);
// Seeks to the end, marks the edit undo point, then appends.
void AppendEditRecord(int16_t kind, double x1, double y1, double x2, double y2, int16_t link);
// Positions at the end of the file (before bulk appends).
void SeekEnd();
// Positions at byte `offset` (36 * record index).
void SeekTo(int64_t offset);
int64_t Tell();
// Reads the record at the current position; false at end of file.
bool ReadRecord(VectorRecord& r);
// Reads record `index`; false when it is past the end of the file.
bool ReadRecordAt(int32_t index, VectorRecord& r);
// Negates the kind of `r`, which the caller read and then positioned the
// stream back onto, rewrites it and flushes. Returns 1; 0 in query mode
// (the record is only remembered in `QueriedRecord`, the file untouched).
int DeleteRecord(VectorRecord& r);
// Writes `r` at byte `offset`.
void RewriteRecord(int64_t offset, const VectorRecord& r);
// Cuts the file to `records` whole records and flushes (UnDo Vectorisation).
void CutRecords(int32_t records);
// Counts entities from record `first` to the end (deleted ones not).
EntityCounts CountEntities(int32_t first = 0);
void Flush();

// "Close Vector": the store is emptied, the file closed and deleted.
void CloseStore();
// Start-up state: closes the stream, deletes the file, sets the path.
void ResetVectorsStore();

// Query Vector mode: deletions only show the record (the grab-point tools).
extern bool gQueryVectorMode;
extern VectorRecord gQueriedRecord;

// Edit undo point recorded by `AppendEditRecord`: byte offset of the end
// of the file before the edit, or -1.
extern int64_t gUndoMark;

}  // namespace vectors
