// dxf_reader.cpp: the DXF reader (see dxf_reader.h).
//
// Two stages. `Parse` reads the whole file into a `Staged` drawing
// (records, texts, the new canvas) without touching any program state;
// only when it passed does `Apply` reset or extend the work file, the
// string table, the OCR temp file and the canvas. So a refused file
// changes nothing, and a merge can no longer enlarge the canvas by the
// width of a file whose height is then refused.
#include "vectors/dxf_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace vectors {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308402;

// ---- Lines and pairs ---------------------------------------------------

struct Source {
  std::FILE* file = nullptr;
  int64_t consumed = 0;  // bytes read so far
  int64_t step = 1;      // bytes per progress cell
  int64_t shown = 0;
};

// Reads one line without its line end (LF, or CR LF). Keeps at most
// `cap` characters and passes over the rest of the line, so that neither
// memory nor a later scan ever sees an over-long line. `cut` tells that
// characters were dropped. False at the end of the file with nothing read.
bool ReadLine(Source& s, std::string& line, std::size_t cap, bool& cut) {
  line.clear();
  cut = false;
  int c = getc_unlocked(s.file);
  if (c == EOF) return false;
  ++s.consumed;
  while (c != EOF && c != '\n') {
    if (line.size() < cap + 1) line.push_back(char(c));  // one spare for a CR
    else cut = true;
    c = getc_unlocked(s.file);
    if (c != EOF) ++s.consumed;
  }
  if (!line.empty() && line.back() == '\r' && !cut) line.pop_back();
  if (line.size() > cap) {
    line.resize(cap);
    cut = true;
  }
  return true;
}

std::string_view Trim(std::string_view v) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!v.empty() && space(v.front())) v.remove_prefix(1);
  while (!v.empty() && space(v.back())) v.remove_suffix(1);
  return v;
}

struct Pair {
  int32_t code = 0;
  std::string value;   // trimmed, except the raw text of code 1
  bool tooLong = false;
};

enum class Next { Ok, End, Malformed };

Next NextPair(Source& s, Pair& p) {
  std::string line;
  bool cut = false;
  if (!ReadLine(s, line, kMaxTokenChars, cut)) return Next::End;
  auto code = cut ? std::nullopt : common::ParseInt(Trim(line));
  if (!code) return Next::Malformed;
  p.code = *code;
  // A text is the value line as it stands (less its line end), cut at
  // `kMaxTextChars` and at a NUL as a C string would be.
  const std::size_t cap = p.code == 1 ? kMaxTextChars : kMaxTokenChars;
  if (!ReadLine(s, p.value, cap, cut)) return Next::Malformed;  // a code without its value
  if (p.code == 1) {
    std::size_t nul = p.value.find('\0');
    if (nul != std::string::npos) p.value.resize(nul);
    p.tooLong = false;
  } else {
    p.value = std::string(Trim(p.value));
    p.tooLong = cut;
  }
  return Next::Ok;
}

// ---- Entity fields -----------------------------------------------------

// The group codes the entities use, and a slot for each.
constexpr int32_t kCodes[] = {10, 20, 11, 21, 40, 50, 51};
constexpr int kSlots = int(std::size(kCodes));
int SlotOf(int32_t code) {
  for (int i = 0; i < kSlots; ++i)
    if (kCodes[i] == code) return i;
  return -1;
}

enum class Slot : uint8_t { Missing, Number, Bad };

struct Fields {
  std::array<double, kSlots> value{};
  std::array<Slot, kSlots> state{};
  std::string text;

  // The value of `code`: 0 when the entity does not give it (the DXF
  // default), nullopt when it is no usable number.
  std::optional<double> Get(int32_t code) const {
    int i = SlotOf(code);
    if (state[std::size_t(i)] == Slot::Missing) return 0.0;
    if (state[std::size_t(i)] == Slot::Bad) return std::nullopt;
    double v = value[std::size_t(i)];
    if (!std::isfinite(v) || std::fabs(v) > kFarOutsideDrawing) return std::nullopt;
    return v;
  }
};

std::optional<double> ParseNumber(const Pair& p) {
  if (p.tooLong) return std::nullopt;
  std::string_view v = p.value;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold is 0; too large is refused as far outside.
    const bool tiny = v.find("e-") != std::string_view::npos || v.find("E-") != std::string_view::npos;
    return tiny ? 0.0 : HUGE_VAL;
  }
  if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return std::nullopt;
  return d;
}

// Reads the pairs of the entity whose name pair was just read, up to and
// including the next pair with code 0, which is left in `p`. The first
// value of a code counts. Ok only when that next code 0 came.
Next ReadFields(Source& s, Pair& p, Fields& f) {
  bool haveText = false;
  for (;;) {
    Next r = NextPair(s, p);
    if (r != Next::Ok) return r;
    if (p.code == 0) return Next::Ok;
    if (p.code == 1) {
      if (!haveText) f.text = p.value;
      haveText = true;
      continue;
    }
    int i = SlotOf(p.code);
    if (i < 0 || f.state[std::size_t(i)] != Slot::Missing) continue;
    auto n = ParseNumber(p);
    f.state[std::size_t(i)] = n ? Slot::Number : Slot::Bad;
    if (n) f.value[std::size_t(i)] = *n;
  }
}

// ---- The staged drawing ------------------------------------------------

struct StagedText {
  std::string text;
  int32_t height = 0, angle = 0, x = 0, y = 0;
};

struct Staged {
  int32_t canvasWidth = 0, canvasHeight = 0;
  bool canvasChanges = false;  // no raster open
  double flip = 0;             // F
  std::vector<VectorRecord> records;
  std::vector<StagedText> texts;
  int32_t textRoom = 0;        // strings the table can still take
  int32_t unusable = 0;        // entities left out for their values
  int32_t textsOver = 0;       // texts beyond the table's capacity
  bool cutShort = false;       // the file ends inside an entity or section
  // The entities' extents in DXF units (upper right), for a file whose
  // $EXTMAX cannot be used; -inf until an entity was staged.
  double maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  // Entities of kinds the program does not hold, by name, in file order.
  std::vector<std::pair<std::string, int32_t>> skipped;
  void Extend(double x, double y) {
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  void Skip(const std::string& name) {
    for (auto& [n, count] : skipped)
      if (n == name) {
        ++count;
        return;
      }
    skipped.emplace_back(name, 1);
  }
};

// Drops the fraction toward zero; + 0.0 turns -0 into 0.
double Whole(double v) { return std::trunc(v) + 0.0; }

// The point at `degrees` on the circle about (a, b) of radius r, in
// raster coordinates (y down; angles counter-clockwise as seen), each
// coordinate rounded by adding 0.5 and dropping the fraction. Points
// left of or above the image keep their negative coordinates.
void PointOnArc(double a, double b, double r, double degrees, double& x, double& y) {
  const double t = degrees / kDegreesPerRadian;
  const double dx = r, dy = 0;
  x = Whole(a + 0.5 + dx * std::cos(t) + dy * std::sin(t));
  y = Whole(b + 0.5 + dy * std::cos(t) - dx * std::sin(t));
}

void StageLine(Staged& st, const Fields& f) {
  auto x1 = f.Get(10), y1 = f.Get(20), x2 = f.Get(11), y2 = f.Get(21);
  if (!x1 || !y1 || !x2 || !y2) {
    ++st.unusable;
    return;
  }
  st.records.push_back({kLine, Whole(*x1), st.flip - Whole(*y1), Whole(*x2),
                        st.flip - Whole(*y2), 1});
  st.Extend(*x1, *y1);
  st.Extend(*x2, *y2);
}

void StageCircle(Staged& st, const Fields& f) {
  auto cx = f.Get(10), cy = f.Get(20), r = f.Get(40);
  if (!cx || !cy || !r || !(*r > 0)) {
    ++st.unusable;
    return;
  }
  // The bounding square, rounded from its right and bottom edges.
  const double right = Whole(*cx + *r + 0.5);
  const double bottom = Whole((st.flip - *cy) + *r + 0.5);
  const double d = Whole(2 * *r + 0.5);
  st.records.push_back({kCircle, right - d, bottom - d, right, bottom, 1});
  st.Extend(*cx + *r, *cy + *r);
}

void StageArc(Staged& st, const Fields& f) {
  auto cx = f.Get(10), cy = f.Get(20), r = f.Get(40), a0 = f.Get(50), a1 = f.Get(51);
  if (!cx || !cy || !r || !a0 || !a1 || !(*r > 0)) {
    ++st.unusable;
    return;
  }
  const double a = *cx, b = st.flip - *cy;
  st.records.push_back({kArc, a, b, *r, 0, 1});
  VectorRecord ends{kArc, 0, 0, 0, 0, 2};
  PointOnArc(a, b, *r, *a0, ends.X1, ends.Y1);
  PointOnArc(a, b, *r, *a1, ends.X2, ends.Y2);
  st.records.push_back(ends);
  st.Extend(*cx + *r, *cy + *r);  // the whole circle's corner: outwards is enough
}

void StagePoint(Staged& st, const Fields& f) {
  auto x = f.Get(10), y = f.Get(20);
  if (!x || !y) {
    ++st.unusable;
    return;
  }
  const double px = Whole(*x), py = st.flip - Whole(*y);
  st.records.push_back({kPoint, px, py, px, py, 1});
  st.Extend(*x, *y);
}

// V1..Vn become a zero-length first segment (V1, V1) with `Link` 1 and
// the segments (Vk-1, Vk) with `Link` 2.
void StagePolyline(Staged& st, const std::vector<Fields>& vertices) {
  if (vertices.empty()) return;
  std::vector<VectorRecord> run;
  run.reserve(vertices.size());
  double px = 0, py = 0;
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    auto x = vertices[k].Get(10), y = vertices[k].Get(20);
    if (!x || !y) {
      ++st.unusable;
      return;
    }
    const double vx = Whole(*x), vy = st.flip - Whole(*y);
    st.Extend(*x, *y);
    if (k == 0) run.push_back({kPolySegment, vx, vy, vx, vy, 1});
    else run.push_back({kPolySegment, px, py, vx, vy, 2});
    px = vx;
    py = vy;
  }
  st.records.insert(st.records.end(), run.begin(), run.end());
}

void StageText(Staged& st, const Fields& f) {
  auto h = f.Get(40), angle = f.Get(50), x = f.Get(10), y = f.Get(20);
  if (!h || !angle || !x || !y) {
    ++st.unusable;
    return;
  }
  if (int32_t(st.texts.size()) >= st.textRoom) {
    ++st.textsOver;
    return;
  }
  st.Extend(*x, *y);
  StagedText t;
  t.text = f.text;
  t.height = int32_t(Whole(*h));
  t.angle = int32_t(Whole(*angle * 10));
  t.x = int32_t(Whole(*x));
  t.y = int32_t(st.flip - Whole(*y));
  st.texts.push_back(std::move(t));
}

// The pairs of an LWPOLYLINE after its name pair, up to the next code 0
// (left in `p`): its vertices are the 10/20 pairs in order, each 10
// starting a new one; bit 1 of code 70 closes it. Bulges (42) are not
// held: each segment is read as straight.
Next ReadLwPolyline(Source& s, Pair& p, std::vector<Fields>& vertices, bool& closed) {
  const int x = SlotOf(10), y = SlotOf(20);
  for (;;) {
    Next r = NextPair(s, p);
    if (r != Next::Ok) return r;
    if (p.code == 0) return Next::Ok;
    if (p.code == 70) {
      closed = (common::ParseInt(p.value).value_or(0) & 1) != 0;
      continue;
    }
    if (p.code != 10 && p.code != 20) continue;
    if (p.code == 10) vertices.emplace_back();
    if (vertices.empty()) continue;  // a y before any x
    Fields& v = vertices.back();
    const int i = p.code == 10 ? x : y;
    if (v.state[std::size_t(i)] != Slot::Missing) continue;
    auto n = ParseNumber(p);
    v.state[std::size_t(i)] = n ? Slot::Number : Slot::Bad;
    if (n) v.value[std::size_t(i)] = *n;
  }
}

void AdvanceProgress(Source& s) {
  if (s.consumed / s.step > s.shown) {
    platform::ProgressBar(1);
    ++s.shown;
  }
}

// The ENTITIES section, from after its name pair to its ENDSEC.
void ParseEntities(Source& s, Staged& st) {
  Pair p;
  Next r = NextPair(s, p);
  for (;;) {
    if (r != Next::Ok) {
      st.cutShort = true;
      return;
    }
    if (p.code != 0) {  // a stray pair between entities
      r = NextPair(s, p);
      continue;
    }
    AdvanceProgress(s);
    const std::string name = p.value;
    if (name == "ENDSEC" || name == "EOF") return;
    if (name == "LWPOLYLINE") {
      std::vector<Fields> vertices;
      bool closed = false;
      r = ReadLwPolyline(s, p, vertices, closed);
      if (r != Next::Ok) {
        st.cutShort = true;
        return;
      }
      if (closed && vertices.size() > 2) vertices.push_back(vertices.front());
      StagePolyline(st, vertices);
      continue;
    }
    Fields f;
    r = ReadFields(s, p, f);
    if (r != Next::Ok) {  // the end of the file cuts the entity off
      st.cutShort = true;
      return;
    }
    if (name == "POLYLINE") {
      std::vector<Fields> vertices;
      while (p.value == "VERTEX") {
        Fields v;
        r = ReadFields(s, p, v);
        if (r != Next::Ok) {
          st.cutShort = true;
          return;
        }
        vertices.push_back(std::move(v));
      }
      StagePolyline(st, vertices);
      // SEQEND's own pairs (its layer) follow; any other entity simply
      // ends the polyline and is read next.
      if (p.value == "SEQEND") {
        Fields ignored;
        r = ReadFields(s, p, ignored);
      }
      continue;
    }
    if (name == "LINE") StageLine(st, f);
    else if (name == "CIRCLE") StageCircle(st, f);
    else if (name == "ARC") StageArc(st, f);
    else if (name == "POINT") StagePoint(st, f);
    else if (name == "TEXT") StageText(st, f);
    else if (name != "VERTEX" && name != "SEQEND") st.Skip(name);
  }
}

// FromEntities: the file's $EXTMAX is missing, undefined (CAD programs
// write -1e20 for none), fractional or below 1; the canvas is to come from
// the entities' extents.
enum class Verdict { Ok, NotCompatible, FromEntities };

// The canvas a read of a `w` x `h` drawing leads to, and the flip height.
void SetCanvas(Staged& st, bool merge, int32_t w, int32_t h) {
  if (raster::gRasterImage.RasterOpen) {
    st.canvasChanges = false;
    st.flip = h;
  } else {
    st.canvasChanges = true;
    st.canvasWidth = merge ? std::max(gCanvasWidth, w) : w;
    st.canvasHeight = merge ? std::max(gCanvasHeight, h) : h;
    st.flip = st.canvasHeight;
  }
}

// The start test: at least 20 bytes whose leading whole number (after
// spaces) is 0, and a first pair 0 / SECTION.
bool StartsLikeDxf(Source& s) {
  char head[21] = {};
  if (std::fread(head, 1, 20, s.file) != 20) return false;
  std::string_view v(head, 20);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  long number = 0;
  std::from_chars(v.data(), v.data() + v.size(), number);
  if (number != 0) return false;
  std::rewind(s.file);
  Pair p;
  return NextPair(s, p) == Next::Ok && p.code == 0 && p.value == "SECTION";
}

// Everything before the entities: the extents from $EXTMAX (the pairs
// after it up to the next code 9 or 0), then the start of the ENTITIES
// section. Leaves `s` after the section's name pair; `entities` false when
// the file has no ENTITIES section.
Verdict ParseHead(Source& s, Staged& st, bool merge, bool& entities) {
  entities = false;
  std::optional<double> ex, ey;
  bool sawExtents = false, afterSection = false;
  Pair p;
  Next r = NextPair(s, p);
  while (r == Next::Ok) {
    if (p.code == 9 && p.value == "$EXTMAX") {
      sawExtents = true;
      for (;;) {
        r = NextPair(s, p);
        if (r != Next::Ok || p.code == 9 || p.code == 0) break;
        if (p.code == 10 && !ex) ex = ParseNumber(p).value_or(NAN);
        if (p.code == 20 && !ey) ey = ParseNumber(p).value_or(NAN);
      }
      continue;  // `p` is the pair that ended the values
    }
    if (afterSection && p.code == 2 && p.value == "ENTITIES") {
      entities = true;
      break;
    }
    afterSection = p.code == 0 && p.value == "SECTION";
    r = NextPair(s, p);
  }
  if (r == Next::Malformed && !entities) return Verdict::NotCompatible;
  if (!sawExtents || !ex || !ey) return Verdict::FromEntities;

  // Whole numbers of pixels, inside what the program can hold; beyond the
  // limit the drawing is too large whatever its entities say.
  const double limit = double(raster::gDrawingExtentLimit) - 1;
  for (double v : {*ex, *ey}) {
    if (!std::isfinite(v) || v < 1) return Verdict::FromEntities;
    double whole;
    if (std::modf(v, &whole) > 0) return Verdict::FromEntities;
    if (v > limit) return Verdict::NotCompatible;
  }
  SetCanvas(st, merge, int32_t(*ex), int32_t(*ey));
  return Verdict::Ok;
}

// The extents the entities staged in `probe` take up, rounded outwards to
// whole pixels (at least 1); false when they exceed what the program holds.
bool ExtentsFromEntities(const Staged& probe, int32_t& w, int32_t& h) {
  const double limit = double(raster::gDrawingExtentLimit) - 1;
  const double x = std::max(1.0, std::ceil(probe.maxX)), y = std::max(1.0, std::ceil(probe.maxY));
  if (!(x <= limit) || !(y <= limit)) return false;
  w = int32_t(x);
  h = int32_t(y);
  return true;
}

// ---- Applying ----------------------------------------------------------

struct ReadReport {
  int32_t unusable = 0, textsOver = 0, textsUnwritten = 0;
  bool cutShort = false;
  bool extentsFromEntities = false;
  int32_t width = 0, height = 0;  // the drawing size taken from the entities
  std::vector<std::pair<std::string, int32_t>> skipped;
};

// Puts the staged drawing into the program. kReadOk, or kReadRefused when
// the work file cannot be reset (its own message was shown).
int Apply(const Staged& st, bool merge, std::FILE* temp, ReadReport& report) {
  if (!merge && Reset() != kOk) return kReadRefused;
  if (st.canvasChanges) {
    gCanvasWidth = st.canvasWidth;
    gCanvasHeight = st.canvasHeight;
    raster::gWorkWindow = {0, 0, st.canvasWidth - 1, st.canvasHeight - 1};
  }
  SeekEnd();
  for (const VectorRecord& r : st.records) AppendRecord(r);
  Flush();

  auto& table = ocr::gStringTable;
  auto& strings = ocr::Strings();
  for (const StagedText& t : st.texts) {
    if (table.LastStringIndex >= ocr::kMaxStrings - 1) break;  // `textRoom` kept this from happening
    bool stored = fseeko(temp, 0, SEEK_END) == 0;
    const int64_t at = stored ? int64_t(ftello(temp)) : -1;
    stored = stored && at >= 0 &&
             std::fwrite(t.text.data(), 1, t.text.size(), temp) == t.text.size();
    if (!stored) {
      ++report.textsUnwritten;
      continue;
    }
    ++table.LastStringIndex;
    ocr::StringEntry& e = strings[std::size_t(table.LastStringIndex)];
    e = ocr::StringEntry{};  // `EntryFlag` 1, `StringBox` all 0
    e.StringHeight = t.height;
    e.Angle = t.angle;
    e.TextOffset = at;
    e.TextLength = int32_t(t.text.size());
    e.OriginX = t.x;
    e.OriginY = t.y;
  }
  std::fflush(temp);
  if (table.LastStringIndex >= 0) ocr::gOcrSettings.TextDisplayMode = 1;
  gVectorsWorkFile.VectorsOpen = true;
  return kReadOk;
}

void ShowReport(const std::string& shown, const ReadReport& r) {
  std::string text;
  auto add = [&text](const std::string& line) {
    text += text.empty() ? "" : "\n";
    text += line;
  };
  if (r.unusable > 0)
    add(r.unusable == 1 ? std::string("1 entity with unusable values was left out")
                        : common::FormatC("%d entities with unusable values were left out",
                                          int(r.unusable)));
  if (r.textsOver > 0)
    add(common::FormatC("%d text%s left out: the text table holds %d strings",
                        int(r.textsOver), r.textsOver == 1 ? " was" : "s were",
                        int(ocr::kMaxStrings)));
  if (r.textsUnwritten > 0)
    add(common::FormatC("%d text%s not be written to the OCR temp file", int(r.textsUnwritten),
                        r.textsUnwritten == 1 ? " could" : "s could"));
  if (r.cutShort) add("The file ends early: the entities before its end were read");
  if (r.extentsFromEntities)
    add(common::FormatC("The file gives no usable drawing extents ($EXTMAX): %d x %d was taken "
                        "from its entities",
                        int(r.width), int(r.height)));
  if (!r.skipped.empty()) {
    int32_t total = 0;
    std::string kinds;
    for (const auto& [name, count] : r.skipped) {
      total += count;
      kinds += (kinds.empty() ? "" : ", ") + name + common::FormatC(" %d", int(count));
    }
    add(common::FormatC("%d entit%s of kinds this program does not hold %s left out (",
                        int(total), total == 1 ? "y" : "ies", total == 1 ? "was" : "were") +
        kinds + ")");
  }
  if (!text.empty())
    platform::MessageBox(shown + " \n" + text, "Vector File Warning", platform::Icon::Warning);
}

struct FileCloser {
  std::FILE* f = nullptr;
  ~FileCloser() {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

int ReadVectorFile(const std::string& path, bool merge) {
  const std::string shown = common::Lower(path);
  auto fail = [](const std::string& text, int code) {
    platform::WaitCursor(false);
    platform::MessageBox(text, "Vector File Error", platform::Icon::Warning);
    platform::ProgressBar(0);
    platform::RepaintWindow();
    return code;
  };

  FileCloser dxf{std::fopen(path.c_str(), "rb")};
  struct stat st;
  if (dxf.f == nullptr || ::fstat(fileno(dxf.f), &st) != 0 || !S_ISREG(st.st_mode)) {
    platform::MessageBox(shown + " \nVector File has not been opened", "Vector File Error",
                         platform::Icon::Warning);
    return kReadRefused;
  }
  platform::WaitCursor(true);
  const std::string& tempPath = ocr::OcrTempPath();
  FileCloser temp{std::fopen(tempPath.c_str(), "ab")};
  if (temp.f == nullptr) return fail(tempPath + " has not been opened", kReadTempFile);

  const std::string notCompatible =
      shown + " \nVector File is not compatible\nwith this version of Drawmill";
  Source src;
  src.file = dxf.f;
  if (!StartsLikeDxf(src)) return fail(notCompatible, kReadRefused);
  src.step = (int64_t(st.st_size) + 10) / 10;
  platform::StatusLine("Reading Vector File ..  ");
  std::rewind(dxf.f);
  src.consumed = 0;

  Staged staged;
  ReadReport report;
  try {
    bool entities = false;
    const Verdict verdict = ParseHead(src, staged, merge, entities);
    if (verdict == Verdict::NotCompatible) return fail(notCompatible, kReadRefused);
    if (verdict == Verdict::FromEntities) {
      // A first pass finds the entities' extents (the flip height depends
      // on them), then the file is read again from the start.
      Staged probe;
      probe.textRoom = ocr::kMaxStrings;
      const int64_t step = src.step;
      src.step = INT64_MAX;  // the progress bar follows the second pass only
      if (entities) ParseEntities(src, probe);
      src.step = step;
      if (!ExtentsFromEntities(probe, report.width, report.height))
        return fail(notCompatible, kReadRefused);
      report.extentsFromEntities = true;
      std::rewind(dxf.f);
      src.consumed = 0;
      (void)ParseHead(src, staged, merge, entities);
      SetCanvas(staged, merge, report.width, report.height);
    }
    platform::ProgressBar(0);
    platform::ProgressBar(1);
    const int32_t used = merge ? ocr::gStringTable.LastStringIndex + 1 : 0;
    staged.textRoom = std::max(0, ocr::kMaxStrings - used);
    if (entities) ParseEntities(src, staged);
    else staged.cutShort = true;
  } catch (const std::bad_alloc&) {
    return fail(shown + " \nVector File is too large to be read", kReadRefused);
  }
  report.unusable = staged.unusable;
  report.textsOver = staged.textsOver;
  report.cutShort = staged.cutShort;
  report.skipped = staged.skipped;

  if (Apply(staged, merge, temp.f, report) != kReadOk) {
    platform::WaitCursor(false);
    platform::ProgressBar(0);
    platform::RepaintWindow();
    return kReadRefused;
  }
  platform::ProgressBar(2);
  platform::ProgressBar(0);
  platform::WaitCursor(false);
  ShowReport(shown, report);
  return kReadOk;
}

int OpenVectorFile(const std::string& path) { return ReadVectorFile(path, false); }

int MergeVectorFile(const std::string& path) {
  if (!gVectorsWorkFile.VectorsOpen) {
    platform::MessageBox("Vector File not currently opened", "Vector File Error",
                         platform::Icon::Warning);
    return kReadRefused;
  }
  int r = ReadVectorFile(path, true);
  if (r == kReadOk) platform::StatusLine("Vector files merged");
  return r;
}

}  // namespace vectors
