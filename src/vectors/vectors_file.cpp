// vectors_file.cpp: the vectors work file (see vectors_file.h).
#include "vectors/vectors_file.h"

#include <unistd.h>

#include <cstring>

#include "common/text.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "vectors/vector_undo.h"

namespace vectors {

// Stores vector entities as fixed 36-byte records in a temporary file and handles its opening,
// positioning, reading, rewriting and removal. `Reset` must open the stream first; without it the
// record functions do nothing or report failure. They share one stream position, so callers seek
// before reading or rewriting, while appends go wherever the stream stands. `Encode` and `Decode`
// define the layout, and deletion only negates a kind, so offsets held for undo stay valid.
VectorsWorkFile gVectorsWorkFile;
bool gQueryVectorMode = false;
VectorRecord gQueriedRecord;
int64_t gUndoMark = -1;

namespace {


const std::string& WorkFilePath() {
  static const std::string path = platform::PrivateTempDir() + "/VECTFILE.DAT";
  return path;
}

void PutLe16(uint8_t* p, int16_t v) {
  // Shifting the unsigned form keeps negative kinds exact: -3 is stored as the bytes FD FF.
  uint16_t u = uint16_t(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
}
void PutLeDouble(uint8_t* p, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(u >> (8 * i));
}
int16_t GetLe16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
double GetLeDouble(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// The fields are packed without padding: 2 bytes, four doubles of 8 and 2 more make 36. `Decode`
// must use the same offsets.
void Encode(const VectorRecord& r, uint8_t* b) {
  PutLe16(b + 0, r.Kind);
  PutLeDouble(b + 2, r.X1);
  PutLeDouble(b + 10, r.Y1);
  PutLeDouble(b + 18, r.X2);
  PutLeDouble(b + 26, r.Y2);
  PutLe16(b + 34, r.Link);
}
void Decode(const uint8_t* b, VectorRecord& r) {
  r.Kind = GetLe16(b + 0);
  r.X1 = GetLeDouble(b + 2);
  r.Y1 = GetLeDouble(b + 10);
  r.X2 = GetLeDouble(b + 18);
  r.Y2 = GetLeDouble(b + 26);
  r.Link = GetLe16(b + 34);
}

void CloseStream() {
  auto& f = gVectorsWorkFile;
  if (f.Stream != nullptr) {
    std::fclose(f.Stream);
    // Cleared so that a second close does nothing and the null checks elsewhere see a closed
    // store.
    f.Stream = nullptr;
  }
}

}  // namespace

int Reset() {
  auto& f = gVectorsWorkFile;
  CloseStream();
  f.RecordCount = 0;
  ResetVectorUndo();  // its positions belonged to the file now emptied
  ocr::gCharTable.FirstNewChar = -1;
  ocr::gCharTable.LastCharIndex = -1;
  ocr::gStringTable.LastStringIndex = -1;
  if (f.Path.empty()) f.Path = WorkFilePath();
  // This mode empties an existing file and allows both reading and writing.
  f.Stream = std::fopen(f.Path.c_str(), "w+b");
  if (f.Stream == nullptr) {
    platform::MessageBox(common::Lower(f.Path) + " \nVectors Work File has not been opened",
                         "Vectors Work File Error", platform::Icon::Warning);
    return kNotOpened;
  }
  return kOk;
}

void AppendRecord(const VectorRecord& r) {
  auto& f = gVectorsWorkFile;
  if (f.Stream == nullptr) return;
  uint8_t b[kRecordBytes];
  Encode(r, b);
  std::fwrite(b, 1, kRecordBytes, f.Stream);
  ++f.RecordCount;
}

void AppendRecord(int16_t kind, double x1, double y1, double x2, double y2, int16_t link) {
  AppendRecord(VectorRecord{kind, x1, y1, x2, y2, link});
}

void AppendEditRecord(int16_t kind, double x1, double y1, double x2, double y2, int16_t link) {
  SeekEnd();
  if (!gQueryVectorMode) {
    // After the seek, the position is the offset of the record about to be written: with two
    // records in the file the mark is 72.
    gUndoMark = Tell();
    EnableUndo(true);
  }
  AppendRecord(kind, x1, y1, x2, y2, link);
}

void SeekEnd() {
  if (gVectorsWorkFile.Stream) fseeko(gVectorsWorkFile.Stream, 0, SEEK_END);
}

// A stream open for update also needs a reposition between a read and a following write, so
// callers seek even when rewriting the record just read.
void SeekTo(int64_t offset) {
  if (gVectorsWorkFile.Stream) fseeko(gVectorsWorkFile.Stream, off_t(offset), SEEK_SET);
}

int64_t Tell() {
  return gVectorsWorkFile.Stream ? int64_t(ftello(gVectorsWorkFile.Stream)) : 0;
}

bool ReadRecord(VectorRecord& r) {
  auto& f = gVectorsWorkFile;
  if (f.Stream == nullptr) return false;
  uint8_t b[kRecordBytes];
  // A partial record counts as the end, and `r` then keeps its former contents.
  if (std::fread(b, 1, kRecordBytes, f.Stream) != std::size_t(kRecordBytes)) return false;
  Decode(b, r);
  return true;
}

bool ReadRecordAt(int32_t index, VectorRecord& r) {
  SeekTo(int64_t(index) * kRecordBytes);
  return ReadRecord(r);
}

int DeleteRecord(VectorRecord& r) {
  if (gQueryVectorMode) {
    gQueriedRecord = r;
    return 0;
  }
  // The caller's copy is negated as well, so anyone needing the former kind must save it first. A
  // second call on the same record restores it: 4, -4, 4.
  r.Kind = int16_t(-r.Kind);
  auto& f = gVectorsWorkFile;
  if (f.Stream == nullptr) return 0;
  uint8_t b[kRecordBytes];
  Encode(r, b);
  std::fwrite(b, 1, kRecordBytes, f.Stream);
  std::fflush(f.Stream);
  return 1;
}

// The kind is written as given, so a saved live record becomes live again. Nothing is flushed
// here.
void RewriteRecord(int64_t offset, const VectorRecord& r) {
  auto& f = gVectorsWorkFile;
  if (f.Stream == nullptr) return;
  SeekTo(offset);
  uint8_t b[kRecordBytes];
  Encode(r, b);
  std::fwrite(b, 1, kRecordBytes, f.Stream);
}

void CutRecords(int32_t records) {
  auto& f = gVectorsWorkFile;
  if (f.Stream == nullptr) return;
  if (records < 0) records = 0;
  // Buffered records must reach the file before it is cut, or a later flush could write them
  // beyond the new end.
  std::fflush(f.Stream);
  // The count changes only if the cut succeeded, so it stays in step with the file. Keeping 3
  // records leaves 108 bytes.
  if (ftruncate(fileno(f.Stream), off_t(int64_t(records) * kRecordBytes)) == 0)
    f.RecordCount = records;
  std::fflush(f.Stream);
  // The old position may lie past the new end, and appending there would leave a gap.
  SeekEnd();
}

EntityCounts CountEntities(int32_t first) {
  EntityCounts c;
  auto& f = gVectorsWorkFile;
  if (f.Stream != nullptr) {
    SeekTo(int64_t(first) * kRecordBytes);
    VectorRecord r;
    // One seek is enough because each read moves on to the next record. Deleted records have
    // negative kinds and fall to the default; multi-record entities count once, by `Link` 1, so a
    // rectangle is one polyline.
    for (int32_t i = first; i < f.RecordCount && ReadRecord(r); ++i) {
      switch (r.Kind) {
        case kLine: c.Lines += 1; break;
        case kCircle: c.Circles += 1; break;
        case kArc: if (r.Link == 1) c.Arcs += 1; break;
        case kPolySegment: if (r.Link == 1) c.Polylines += 1; break;
        case kPoint: c.Points += 1; break;
        case kTextArea: if (r.Link == 1) c.TextAreas += 1; break;
        default: break;
      }
    }
  }
  c.Characters = ocr::gCharTable.LastCharIndex + 1;
  c.Strings = ocr::CountStrings();
  // Text areas and single characters are left out of the total.
  c.Total = c.Strings + c.Lines + c.Circles + c.Arcs + c.Polylines + c.Points;
  return c;
}

void Flush() {
  if (gVectorsWorkFile.Stream) std::fflush(gVectorsWorkFile.Stream);
}

void CloseStore() {
  auto& f = gVectorsWorkFile;
  f.RecordCount = 0;
  ResetVectorUndo();  // its positions belonged to the closed drawing
  // The stream is closed before the file is removed, and the path is kept for a later `Reset`.
  CloseStream();
  if (!f.Path.empty() && ::unlink(f.Path.c_str()) != 0) {
    // A file that cannot be deleted is at least emptied.
    if (std::FILE* s = std::fopen(f.Path.c_str(), "wb")) std::fclose(s);
  }
  ocr::gCharTable.FirstNewChar = -1;
  ocr::gCharTable.LastCharIndex = -1;
  f.VectorsOpen = false;
}

void ResetVectorsStore() {
  CloseStream();
  auto& f = gVectorsWorkFile;
  // The path is set before the delete, so a file left under that name is removed too.
  f.Path = WorkFilePath();
  ::unlink(f.Path.c_str());
  f.RecordCount = 0;
  f.VectorsOpen = false;
  gQueryVectorMode = false;
  gQueriedRecord = {};
  gUndoMark = -1;
}

}  // namespace vectors
