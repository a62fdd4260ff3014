// dxf_writer.cpp: the DXF writer (see dxf_writer.h).
//
// The work file is read once, front to back. `CountEntities` gives the
// number of entities T first, and the loop stops once it has written T,
// so deleted records and text-area outlines after the last entity are
// never read. A zero-length line is counted in T but not written; the
// loop then simply reads to the end.
#include "vectors/dxf_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "ocr/symbols.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "refine/refine.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace vectors {

bool gSkipOverwriteQuestion = false;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308402;
constexpr std::string_view kEol = "\r\n";

// Markers in the head table for the two extents.
constexpr std::string_view kExtentX = "@EX", kExtentY = "@EY";

// The fixed head, one line per entry, after the first " 0" (which is
// written and checked on its own). The group codes keep their exact
// spacing: " 2 " after TABLE has a trailing space.
constexpr std::string_view kHead[] = {
    "SECTION", " 2", "HEADER",
    " 9", "$ACADVER", " 1", "AC1006",
    " 9", "$INSBASE", " 10", "0", " 20", "0",
    " 9", "$EXTMIN", " 10", "0", " 20", "0",
    " 9", "$EXTMAX", " 10", kExtentX, " 20", kExtentY,
    " 9", "$LIMMIN", " 10", "0", " 20", "0",
    " 9", "$LIMMAX", " 10", kExtentX, " 20", kExtentY,
    " 0", "ENDSEC",
    " 0", "SECTION", " 2", "TABLES",
    " 0", "TABLE", " 2 ", "LTYPE", " 70", " 1",
    " 0", "LTYPE", " 2", "CONTINUOUS", " 70", " 64", " 3", "Solid line", " 72", " 65",
    " 73", " 0", " 40", " 0.0",
    " 0", "ENDTAB",
    " 0", "TABLE", " 2 ", "LAYER", " 70", " 4",
    " 0", "LAYER", " 2", "Text", " 70", " 64", " 62", " 6", " 6", "CONTINUOUS",
    " 0", "LAYER", " 2", "Line", " 70", " 64", " 62", " 1", " 6", "CONTINUOUS",
    " 0", "LAYER", " 2", "Poly", " 70", " 64", " 62", " 3", " 6", "CONTINUOUS",
    " 0", "ENDTAB",
    " 0", "ENDSEC",
    " 0", "SECTION", " 2", "BLOCKS", " 0", "ENDSEC",
    " 0", "SECTION", " 2", "ENTITIES",
};
static_assert(std::size(kHead) == 115, "the head has 115 lines after the first \" 0\"");

// Drops the fraction toward zero. The + 0.0 turns -0 into 0, so that a
// value just below zero is written "0" as a whole number would be.
double Whole(double v) { return std::trunc(v) + 0.0; }

// The frame of the conversion from pixels to drawing units.
struct Frame {
  double tileX = 0, rowsBelow = 0, height = 0, scale = 1;
};

double X(const Frame& f, double x) { return Whole(f.tileX + x) * f.scale; }
double Y(const Frame& f, double y) { return (f.rowsBelow + f.height - Whole(y)) * f.scale; }

// One entity's lines, held back until the entity is complete so that an
// entity with a non-finite value (a damaged work file) is left out whole
// instead of writing "nan" or "inf" into the DXF.
struct EntityText {
  std::string text;
  bool finite = true;

  void Line(std::string_view s) {
    text += s;
    text += kEol;
  }
  void Num5(double v) {
    finite = finite && std::isfinite(v);
    Line(common::FormatC("%.5g", v));
  }
  void Num15(double v) {
    finite = finite && std::isfinite(v);
    Line(common::FormatC("%.15g", v));
  }
  void Start(std::string_view entity, std::string_view layer) {
    Line(" 0");
    Line(entity);
    Line(" 8");
    Line(layer);
  }
  void Vertex(double x, double y) {
    Start("VERTEX", "Poly");
    Line(" 10");
    Num5(x);
    Line(" 20");
    Num5(y);
  }
};

// Writes the entity when all its values are finite; true when written.
bool Emit(common::SaveFile& out, const EntityText& e) {
  if (!e.finite) return false;
  out.Put(e.text);
  return true;
}

bool PutLine(common::SaveFile& out, std::string_view s) {
  std::string line(s);
  line += kEol;
  return out.Put(line);
}

// The angle of a point of an arc, seen from the centre (cx, cy) in y-up
// pixels; the point's y is truncated, its x is not.
double ArcAngle(double height, double cx, double cy, double px, double py) {
  return std::atan2((height - Whole(py)) - cy, px - cx) * kDegreesPerRadian;
}

// A text as one DXF value line: cut at a NUL as a C string would be, and
// with line breaks turned into spaces, so a text can never start a line
// of its own and smuggle group codes or entities into the file.
std::string TextValue(std::string raw) {
  std::size_t nul = raw.find('\0');
  if (nul != std::string::npos) raw.resize(nul);
  for (char& c : raw)
    if (c == '\r' || c == '\n') c = ' ';
  return raw;
}

void WriteEntities(common::SaveFile& out, const Frame& f) {
  auto& wf = gVectorsWorkFile;
  const EntityCounts c = CountEntities(0);
  const double total = c.Lines + c.Circles + c.Arcs + c.Polylines + c.Points;
  const int64_t step = (int64_t(wf.RecordCount) + 10) / 10;
  int64_t shown = 0;

  SeekTo(0);
  int32_t i = 0;
  double n = 0;
  VectorRecord r;
  while (i < wf.RecordCount && n < total) {
    if (i / step > shown) {
      platform::ProgressBar(1);
      ++shown;
    }
    if (!ReadRecord(r)) break;
    ++i;
    EntityText e;
    switch (r.Kind) {
      case kLine:
        if (r.X1 == r.X2 && r.Y1 == r.Y2) break;
        e.Start("LINE", "Line");
        e.Line(" 10");
        e.Num5(X(f, r.X1));
        e.Line(" 20");
        e.Num5(Y(f, r.Y1));
        e.Line(" 11");
        e.Num5(X(f, r.X2));
        e.Line(" 21");
        e.Num5(Y(f, r.Y2));
        if (Emit(out, e)) n += 1;
        break;
      case kCircle: {
        const double x1 = X(f, r.X1), x2 = X(f, r.X2), y1 = Y(f, r.Y1), y2 = Y(f, r.Y2);
        const double cx = x1 + (x2 - x1) * 0.5, cy = y1 + (y2 - y1) * 0.5;
        e.Start("CIRCLE", "Line");
        e.Line(" 10");
        e.Num5(cx);
        e.Line(" 20");
        e.Num5(cy);
        e.Line(" 40");
        e.Num5(x2 - cx);
        if (Emit(out, e)) n += 1;
        break;
      }
      case kArc: {
        // Only the first record starts an arc; a lone second one is skipped.
        if (r.Link != 1) break;
        e.Start("ARC", "Line");
        e.Line(" 10");
        e.Num15((f.tileX + r.X1) * f.scale);
        e.Line(" 20");
        e.Num15((f.rowsBelow + (f.height - r.Y1)) * f.scale);
        e.Line(" 40");
        e.Num15(r.X2 * f.scale);
        // The second record holds the start and end points. Should the
        // file end here, the first record stands in for it (as the one
        // buffer of a single read would).
        VectorRecord ends = r;
        if (ReadRecord(ends)) ++i;
        // Non-finite end points can still give finite angles (atan2 of an
        // infinite y is 90 degrees), so the record itself is checked.
        e.finite = e.finite && std::isfinite(ends.X1) && std::isfinite(ends.Y1) &&
                   std::isfinite(ends.X2) && std::isfinite(ends.Y2);
        const double cx = r.X1, cy = f.height - r.Y1;
        e.Line(" 50");
        e.Num15(ArcAngle(f.height, cx, cy, ends.X1, ends.Y1));
        e.Line(" 51");
        e.Num15(ArcAngle(f.height, cx, cy, ends.X2, ends.Y2));
        if (Emit(out, e)) n += 1;
        break;
      }
      case kPolySegment: {
        e.Start("POLYLINE", "Poly");
        e.Line(" 66");
        e.Line(" 1");
        // Every record of the run gives its first point as a vertex,
        // except a zero-length continuation; the last end point written
        // closes the polyline. Records of the run are taken whatever
        // their kind.
        double endX = X(f, r.X2), endY = Y(f, r.Y2);
        VectorRecord s = r;
        bool atEnd = false;
        int64_t remembered = 0;
        for (;;) {
          if (s.Link == 1 || s.X1 != s.X2 || s.Y1 != s.Y2) {
            e.Vertex(X(f, s.X1), Y(f, s.Y1));
            endX = X(f, s.X2);
            endY = Y(f, s.Y2);
          }
          remembered = Tell();
          if (!ReadRecord(s)) {
            atEnd = true;
            break;
          }
          ++i;
          if (s.Link == 1) break;
        }
        e.Vertex(endX, endY);
        e.Start("SEQEND", "Poly");
        const bool written = Emit(out, e);
        if (atEnd) return;
        // The record that ended the run starts the next entity. A run
        // without its first record (`Link` 1) is written but not counted:
        // T does not count it either, and counting it would end the loop
        // before the drawing's last entity.
        SeekTo(remembered);
        --i;
        if (written && r.Link == 1) n += 1;
        break;
      }
      case kPoint:
        e.Start("POINT", "Line");
        e.Line(" 10");
        e.Num5(X(f, r.X1));
        e.Line(" 20");
        e.Num5(Y(f, r.Y1));
        if (Emit(out, e)) n += 1;
        break;
      default:  // text-area outlines, reserved kinds, deleted records
        break;
    }
  }
}

// The TEXT entities of the recognised strings. kDxfFailed when the OCR
// temp file cannot be opened (after its message).
int WriteTexts(common::SaveFile& out, const Frame& f) {
  auto& table = ocr::gStringTable;
  if (table.LastStringIndex < 0) return kDxfOk;
  const std::string& tempPath = ocr::OcrTempPath();
  std::FILE* temp = std::fopen(tempPath.c_str(), "rb");
  if (temp == nullptr) {
    platform::MessageBox(tempPath + " has not been opened", "OCR Temp File Error",
                         platform::Icon::Warning);
    return kDxfFailed;
  }
  auto& strings = ocr::Strings();
  const int32_t last = std::min(table.LastStringIndex, ocr::kMaxStrings - 1);
  for (int32_t k = 0; k <= last; ++k) {
    const ocr::StringEntry& s = strings[std::size_t(k)];
    if (s.TextLength <= 0) continue;
    // A text the temp file does not hold in full keeps what it has.
    std::string raw(std::size_t(s.TextLength), '\0');
    std::size_t got = 0;
    if (s.TextOffset >= 0 && fseeko(temp, off_t(s.TextOffset), SEEK_SET) == 0)
      got = std::fread(raw.data(), 1, raw.size(), temp);
    raw.resize(got);

    const double tx = (f.tileX + s.OriginX) * f.scale;
    const double ty = (f.rowsBelow + f.height - s.OriginY) * f.scale;
    EntityText e;
    e.Start("TEXT", "Text");
    e.Line(" 40");
    e.Num5(s.StringHeight * f.scale);
    e.Line(" 41");
    e.Line("0.70000");
    e.Line(" 72");
    e.Line("0");
    e.Line(" 50");
    e.Num5(double(s.Angle / 10));  // whole degrees, the remainder dropped
    e.Line("  1");
    if (refine::RefinementOn()) raw = ocr::DxfSymbols(raw);
    e.Line(TextValue(std::move(raw)));
    e.Line(" 10");
    e.Num5(tx);
    e.Line(" 20");
    e.Num5(ty);
    e.Line(" 11");
    e.Num5(tx);
    e.Line(" 21");
    e.Num5(ty);
    Emit(out, e);
  }
  std::fclose(temp);
  return kDxfOk;
}

}  // namespace

int WriteDxf(common::SaveFile& out) {
  if (gVectorsWorkFile.Stream == nullptr) return kDxfOk;
  const auto& img = raster::gRasterImage;
  Frame f;
  f.tileX = img.TileOffsetX;
  f.rowsBelow = img.TileRowsBelow;
  f.height = DrawingHeight();
  f.scale = gDxfScale;
  const double ex = Whole((double(img.TileOffsetX) + DrawingWidth()) * gDxfScale);
  const double ey = Whole((double(img.TileRowsBelow) + DrawingHeight()) * gDxfScale);

  if (!PutLine(out, " 0")) return kDxfFailed;
  platform::StatusLine("Writing Vector File ..  ");
  platform::ProgressBar(0);
  platform::ProgressBar(1);

  const std::string exText = common::FormatC("%.5g", ex), eyText = common::FormatC("%.5g", ey);
  for (std::string_view line : kHead) {
    if (line == kExtentX) line = exText;
    else if (line == kExtentY) line = eyText;
    PutLine(out, line);
  }

  WriteEntities(out, f);
  // Later appends expect the stream at the end of the work file.
  SeekEnd();

  if (WriteTexts(out, f) != kDxfOk) return kDxfFailed;
  PutLine(out, " 0");
  PutLine(out, "ENDSEC");
  PutLine(out, " 0");
  PutLine(out, "EOF");
  platform::ProgressBar(2);
  platform::ProgressBar(0);
  return out.Failed() ? kDxfFailed : kDxfOk;
}

void ResetDxfWriter() { gSkipOverwriteQuestion = false; }

int SaveVectorFile(const std::string& path) {
  const std::string shown = common::Lower(path);
  auto notOpened = [&shown]() {
    platform::MessageBox(shown + " \nVector File has not been opened", "Vector File Error",
                         platform::Icon::Warning);
    return kDxfFailed;
  };

  // An existing target must be a regular file we may write (a device or a
  // folder is never replaced); a link is followed so that the file it
  // names is the one replaced. An absent target is not created here: the
  // folder's writability shows when the file beside it is made.
  std::string target = path;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return notOpened();
    std::FILE* existing = std::fopen(path.c_str(), "r+b");
    if (existing == nullptr) return notOpened();
    bool holdsData = false;
    if (!gSkipOverwriteQuestion) {
      char head[4];
      holdsData = std::fread(head, 1, sizeof head, existing) == sizeof head;
    }
    std::fclose(existing);
    if (holdsData &&
        !platform::AskYesNo(shown +
                                "\nDestination Vector File contains existing data that will be "
                                "overwritten.\nDo you wish to continue ?",
                            "Vector File - Existing Data ?", platform::Icon::Question))
      return kDxfFailed;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }

  // One large buffer instead of stdio's few kilobytes: the file is
  // written in a handful of system calls (bytes and order unchanged). It
  // is declared first so that it outlives the stream.
  std::vector<char> buffer(std::size_t(1) << 20);
  common::SaveFile out;
  if (!out.Open(target, true)) return notOpened();
  std::setvbuf(out.Stream(), buffer.data(), _IOFBF, buffer.size());
  platform::WaitCursor(true);
  const bool written = WriteDxf(out) == kDxfOk && out.Commit();
  if (!written) {
    out.Abandon();
    platform::MessageBox(shown + " \nVector File write error\nCheck disk space",
                         "Vector File Error", platform::Icon::Warning);
    platform::ProgressBar(0);
    platform::RepaintWindow();
    platform::WaitCursor(false);
    return kDxfFailed;
  }
  platform::WaitCursor(false);
  return kDxfOk;
}

}  // namespace vectors
