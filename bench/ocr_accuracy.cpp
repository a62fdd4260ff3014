// ocr_accuracy.cpp: how well the shipped networks read drawing lettering,
// measured on sheets drawn with fonts that training never saw, against
// Tesseract on the same sheets.
//
//   ocr_accuracy [--nets DIR] [--labels N] [--seed S] [--report FILE] [--no-tesseract]
//                [--misreads FILE]
//   ocr_accuracy --halter HALTER.pbm [--nets DIR]
//       the mechanical test drawing (as a P4 bitmap) against its transcriptions
//
// For every rotation (0, 90, 180, 270) and cap height (10 .. 40 pixels) one
// sheet holds N labels ("SECTION A-A", "R12.5", "DWG NO 4471", ...) in a
// held-out font at stroke widths 1 to 5, a quarter of them with a leader
// line touching the text. Drawmill reads each sheet as a conversion run
// of the mechanical preset does (thinning, right-angle passes, recognition
// with the OCR rotation set to the sheet's); Tesseract (--psm 11) reads the
// sheet turned upright. A label is read exactly when the strings found on
// it, in reading order and joined by spaces (a run of spaces counted as
// one), equal its text. Character
// accuracy is 1 - (edit distance / label length), summed over labels.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fonts.h"
#include "glyphs.h"
#include "ocr/engine.h"
#include "ocr/networks.h"
#include "ocr/ocr_settings.h"
#include "ocr/ocr_state.h"
#include "ocr/recognition.h"
#include "ocr/text_tables.h"
#include "ocr_pipeline.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "refine/refine.h"
#include "settings/settings.h"
#include "vectors/vectors_file.h"

namespace {

const std::vector<std::string> kLabels = {
    "SECTION A-A", "R12.5",       "DWG NO 4471", "M8 x 1.25",   "DETAIL B",    "SCALE 1:2",
    "SHEET 2 OF 3", "45",         "0.02",        "DIA 20",      "REV C",       "6 HOLES",
    "M10",         "R3",          "PART NO 123", "(40)",        "+0.1",        "3/8",
    "VIEW X",      "NOTE 1",      "SECTION B-B", "120",         "STEEL",       "2 x 45",
    "THICKNESS 2", "A3",          "TOLERANCE",   "DRAWN",       "R0.5",        "DATE",
};

struct Box {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
int64_t Overlap(const Box& a, const Box& b) {
  const int32_t w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + 1;
  const int32_t h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1;
  return (w > 0 && h > 0) ? int64_t(w) * h : 0;
}

struct Label {
  std::string text;
  Box box;  // text ink on the sheet (leader excluded)
  int stroke = 1;
  bool leader = false;
  std::string font;
};

struct Sheet {
  glyphs::Bitmap bits;
  std::vector<Label> labels;
};

int Levenshtein(const std::string& a, const std::string& b) {
  std::vector<int> d(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) d[j] = int(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int prev = d[0];
    d[0] = int(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int cur = d[j];
      d[j] = std::min({d[j] + 1, d[j - 1] + 1, prev + (a[i - 1] == b[j - 1] ? 0 : 1)});
      prev = cur;
    }
  }
  return d[b.size()];
}

// Draws a line of `width` pixels into the picture.
void Line(glyphs::Bitmap& b, double x0, double y0, double x1, double y1, double width) {
  const double r = std::max(width / 2, 0.51);
  const int32_t bx0 = int32_t(std::min(x0, x1) - r - 1), bx1 = int32_t(std::max(x0, x1) + r + 1);
  const int32_t by0 = int32_t(std::min(y0, y1) - r - 1), by1 = int32_t(std::max(y0, y1) + r + 1);
  const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int32_t y = by0; y <= by1; ++y)
    for (int32_t x = bx0; x <= bx1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
      if (ex * ex + ey * ey <= r * r) b.Set(x, y);
    }
}

Box InkBox(const glyphs::Bitmap& b) {
  Box box{b.Width, b.Height, -1, -1};
  for (int32_t y = 0; y < b.Height; ++y)
    for (int32_t x = 0; x < b.Width; ++x)
      if (b.At(x, y)) {
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
      }
  return box;
}

// A box of an upright picture of w x h after `Turn` by `degrees`.
Box TurnBox(const Box& b, int32_t w, int32_t h, int degrees) {
  switch (degrees) {
    case 90: return {b.y0, w - 1 - b.x1, b.y1, w - 1 - b.x0};
    case 180: return {w - 1 - b.x1, h - 1 - b.y1, w - 1 - b.x0, h - 1 - b.y0};
    case 270: return {h - 1 - b.y1, b.x0, h - 1 - b.y0, b.x1};
    default: return b;
  }
}

Sheet MakeSheet(int degrees, int height, int count, const std::vector<glyphs::Font>& fonts,
                std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  struct Piece {
    glyphs::Bitmap b;
    Label label;
  };
  std::vector<Piece> pieces;
  for (int i = 0; i < count; ++i) {
    const glyphs::Font& font = fonts[std::size_t(i) % fonts.size()];
    Label L;
    L.text = kLabels[rng() % kLabels.size()];
    L.font = font.Name;
    glyphs::Style st;
    st.CapHeight = height;
    const int maxStroke = std::clamp(height / 6, 1, 5);
    L.stroke = 1 + int(rng() % unsigned(maxStroke));
    st.Stroke = L.stroke;
    // Outline fonts have their own stroke; thicker lettering is emboldened.
    st.Embolden = std::max(0.0, L.stroke - std::max(1.0, height * 0.12));
    int32_t baseline = 0;
    glyphs::Bitmap b = glyphs::Draw(font, L.text, st, 12, &baseline);
    Box text = InkBox(b);
    L.leader = i % 4 == 3;
    if (L.leader) {
      // A leader from the end of the text's baseline out to the right and down.
      glyphs::Bitmap w;
      const int32_t len = 40 + height;
      w.Width = b.Width + len + 4;
      w.Height = b.Height + len;
      w.Ink.assign(std::size_t(w.Width) * w.Height, 0);
      for (int32_t y = 0; y < b.Height; ++y)
        for (int32_t x = 0; x < b.Width; ++x)
          if (b.At(x, y)) w.Set(x, y);
      Line(w, text.x1 - 1, text.y1 - height * 0.3, text.x1 + len, text.y1 + len * 0.8, L.stroke);
      b = std::move(w);
    }
    L.box = TurnBox(text, b.Width, b.Height, degrees);
    pieces.push_back({glyphs::Turn(b, degrees), L});
  }
  // Rows of pieces 64 pixels apart, so no two labels share a text area.
  const int32_t sheetWidth = 2600, gap = 64;
  Sheet s;
  int32_t x = gap, y = gap, rowHeight = 0;
  std::vector<std::pair<int32_t, int32_t>> at;
  for (const auto& p : pieces) {
    if (x + p.b.Width + gap > sheetWidth) {
      x = gap;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    at.emplace_back(x, y);
    x += p.b.Width + gap;
    rowHeight = std::max(rowHeight, p.b.Height);
  }
  s.bits.Width = sheetWidth;
  s.bits.Height = y + rowHeight + gap;
  s.bits.Ink.assign(std::size_t(s.bits.Width) * s.bits.Height, 0);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& p = pieces[i];
    for (int32_t py = 0; py < p.b.Height; ++py)
      for (int32_t px = 0; px < p.b.Width; ++px)
        if (p.b.At(px, py)) s.bits.Set(at[i].first + px, at[i].second + py);
    Label L = p.label;
    L.box = {L.box.x0 + at[i].first, L.box.y0 + at[i].second, L.box.x1 + at[i].first, L.box.y1 + at[i].second};
    s.labels.push_back(L);
  }
  return s;
}

struct Found {
  std::string text;
  Box box;
  double order;  // position along the reading direction
};

// Drawmill: the strings of one recognition over the prepared sheet. As in
// a conversion run, the start copy holds the sheet as scanned.
std::vector<Found> ReadWithDrawmill(const Sheet& s, int32_t rotationSetting) {
  ocr::ResetTextTables();
  (void)vectors::Reset();
  ocr::gOcrSettings.OcrRotation = rotationSetting;
  pipeline::LoadRaster(s.bits);
  raster::gRasterBuffers.UndoCopy = raster::gRasterImage.Bits;
  pipeline::Prepare(settings::gVectorSettings.RasterLineWidth);
  raster::gRasterBuffers.PreparedCopy = raster::gRasterImage.Bits;
  (void)ocr::RecogniseText();
  std::vector<uint8_t>().swap(raster::gRasterBuffers.UndoCopy);
  std::vector<Found> out;
  for (int32_t i = 0; i <= ocr::gStringTable.LastStringIndex; ++i) {
    const auto& e = ocr::Strings()[std::size_t(i)];
    if (e.TextLength <= 0) continue;
    Found f;
    if (!ocr::ReadTempText(e.TextOffset, e.TextLength, f.text)) continue;
    f.box = {e.StringBox.XMin, e.StringBox.YMin, e.StringBox.XMax, e.StringBox.YMax};
    switch (e.Angle) {
      case 900: f.order = -e.StringBox.YMax; break;
      case 1800: f.order = -e.StringBox.XMax; break;
      case 2700: f.order = e.StringBox.YMin; break;
      default: f.order = e.StringBox.XMin; break;
    }
    out.push_back(f);
  }
  return out;
}

// Tesseract on the sheet turned upright; word boxes mapped back onto the sheet.
std::vector<Found> ReadWithTesseract(const Sheet& s, int degrees, const std::string& work) {
  const int back = (360 - degrees) % 360;
  const glyphs::Bitmap up = glyphs::Turn(s.bits, back);
  const std::string pbm = work + "/sheet.pbm";
  {
    std::ofstream f(pbm, std::ios::binary);
    f << "P4\n" << up.Width << " " << up.Height << "\n";
    std::vector<unsigned char> row(std::size_t((up.Width + 7) / 8));
    for (int32_t y = 0; y < up.Height; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int32_t x = 0; x < up.Width; ++x)
        if (up.At(x, y)) row[std::size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      f.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
  }
  const std::string cmd = "tesseract '" + pbm + "' '" + work + "/out' --psm 11 tsv >/dev/null 2>&1";
  std::vector<Found> out;
  if (std::system(cmd.c_str()) != 0) return out;
  std::ifstream in(work + "/out.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> col;
    std::stringstream ss(line);
    std::string c;
    while (std::getline(ss, c, '\t')) col.push_back(c);
    if (col.size() < 12 || col[0] != "5") continue;
    std::string text = col[11];
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    if (text.empty()) continue;
    const int32_t l = std::atoi(col[6].c_str()), t = std::atoi(col[7].c_str());
    const int32_t w = std::atoi(col[8].c_str()), h = std::atoi(col[9].c_str());
    // Upright coordinates back to the sheet: the upright picture is the
    // sheet turned by `back`, so turning by `degrees` undoes it.
    Box ub{l, t, l + w - 1, t + h - 1};
    Found f;
    f.text = text;
    f.box = TurnBox(ub, up.Width, up.Height, degrees);
    f.order = l;
    out.push_back(f);
  }
  return out;
}

struct Score {
  int labels = 0, exact = 0, missed = 0, falseStrings = 0;
  int64_t chars = 0, charErrors = 0;
  void Add(const Score& o) {
    labels += o.labels, exact += o.exact, missed += o.missed, falseStrings += o.falseStrings;
    chars += o.chars, charErrors += o.charErrors;
  }
  double CharAccuracy() const { return chars ? 100.0 * (chars - charErrors) / chars : 0; }
  double ExactRate() const { return labels ? 100.0 * exact / labels : 0; }
};

// Scores found strings against a sheet's labels; per-label results by
// stroke width and leader into `byStroke` and `leader`.
Score Judge(const Sheet& s, const std::vector<Found>& found, std::map<int, Score>* byStroke,
            Score* leader, std::vector<std::string>* misreads, const std::string& where = "",
            Score* plain = nullptr) {
  std::vector<std::vector<const Found*>> perLabel(s.labels.size());
  Score total;
  for (const auto& f : found) {
    int64_t best = 0;
    int bi = -1;
    for (std::size_t i = 0; i < s.labels.size(); ++i) {
      const int64_t o = Overlap(f.box, s.labels[i].box);
      if (o > best) best = o, bi = int(i);
    }
    if (bi < 0) ++total.falseStrings;
    else perLabel[std::size_t(bi)].push_back(&f);
  }
  for (std::size_t i = 0; i < s.labels.size(); ++i) {
    auto& v = perLabel[i];
    std::sort(v.begin(), v.end(), [](const Found* a, const Found* b) { return a->order < b->order; });
    std::string read;
    for (const Found* f : v) read += (read.empty() ? "" : " ") + f->text;
    // The string building spaces words by their gap (one to three spaces);
    // a run of spaces counts as one word space here, as Tesseract's words
    // are joined by one.
    std::string squeezed;
    for (char c : read)
      if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    read = squeezed;
    const std::string& want = s.labels[i].text;
    Score one;
    one.labels = 1;
    one.missed = v.empty() ? 1 : 0;
    one.exact = read == want ? 1 : 0;
    one.chars = int64_t(want.size());
    one.charErrors = std::min<int64_t>(Levenshtein(read, want), int64_t(want.size()));
    total.Add(one);
    if (byStroke) (*byStroke)[s.labels[i].stroke].Add(one);
    if (leader && s.labels[i].leader) leader->Add(one);
    if (plain && !s.labels[i].leader) plain->Add(one);
    if (misreads && !one.exact && misreads->size() < 4000)
      misreads->push_back(want + " -> " + read + "   [" + s.labels[i].font + " " + where +
                          " stroke " + std::to_string(s.labels[i].stroke) +
                          (s.labels[i].leader ? " leader" : "") + "]");
  }
  total.labels = int(s.labels.size());
  return total;
}

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  return fallback;
}
bool Flag(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == name) return true;
  return false;
}

// A P4 portable bitmap.
bool ReadPbm(const std::string& path, glyphs::Bitmap& b) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic >> b.Width >> b.Height;
  in.get();
  if (magic != "P4" || b.Width <= 0 || b.Height <= 0) return false;
  b.Ink.assign(std::size_t(b.Width) * b.Height, 0);
  std::vector<unsigned char> row(std::size_t((b.Width + 7) / 8));
  for (int32_t y = 0; y < b.Height; ++y) {
    in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()));
    for (int32_t x = 0; x < b.Width; ++x)
      if (row[std::size_t(x / 8)] & (0x80 >> (x % 8))) b.Set(x, y);
  }
  return bool(in);
}

// The mechanical test drawing read as a conversion run reads it, against
// its transcriptions (box corners and text per line of the CSV).
int Halter(const std::string& pbm, const std::string& csvPath) {
  Sheet s;
  if (!ReadPbm(pbm, s.bits)) {
    std::fprintf(stderr, "ocr_accuracy: cannot read %s\n", pbm.c_str());
    return 1;
  }
  std::ifstream csv(csvPath);
  std::string line;
  while (std::getline(csv, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::size_t at = 0;
    for (int i = 0; i < 8; ++i) {
      const std::size_t c = line.find(',', at);
      f.push_back(line.substr(at, c - at));
      at = c + 1;
    }
    std::string text = line.substr(at);
    if (text.size() >= 2 && text.front() == '"') text = text.substr(1, text.size() - 2);
    if (text == "other_info") continue;
    Label L;
    L.text = text;
    L.box = {std::atoi(f[0].c_str()), std::atoi(f[1].c_str()), std::atoi(f[4].c_str()), std::atoi(f[5].c_str())};
    L.font = "drawing";
    s.labels.push_back(L);
  }
  std::vector<std::string> misreads;
  for (int32_t rotation : {0, ocr::kAutoRotation}) {
    misreads.clear();
    const std::vector<Found> found = ReadWithDrawmill(s, rotation);
    const Score sc = Judge(s, found, nullptr, nullptr, &misreads);
    std::printf("halter drawing, OCR rotation %s: %zu strings found; %d dimension texts, %d read exactly, characters %.1f %%\n",
                rotation == 0 ? "0" : "Auto", found.size(), sc.labels, sc.exact, sc.CharAccuracy());
    for (const auto& m : misreads) std::printf("  %s\n", m.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::script::SetStrict(false);
  settings::gDataFolder = Arg(argc, argv, "--nets", std::string(DRAWMILL_SOURCE) + "/data");
  const int count = std::atoi(Arg(argc, argv, "--labels", "24").c_str());
  const uint32_t seed = uint32_t(std::atoi(Arg(argc, argv, "--seed", "2027").c_str()));
  const bool tesseract = !Flag(argc, argv, "--no-tesseract");
  const std::string report = Arg(argc, argv, "--report", "");
  const std::string misreadFile = Arg(argc, argv, "--misreads", "");
  ocr::ResetOcr();
  if (Flag(argc, argv, "--classic")) refine::gRefineState.Enabled = 0;
  const std::string engine = Arg(argc, argv, "--engine", "nets");
  if (ocr::ParseEngine(engine) < 0) {
    std::fprintf(stderr, "ocr_accuracy: --engine needs nets or tesseract\n");
    return 1;
  }
  ocr::gOcrEngine.Engine = ocr::ParseEngine(engine);
  // --auto: every sheet read with the rotation left to the recognition (what
  // drawmill-cli --ocr does with refinement on) instead of set to the sheet's.
  const bool autoRotation = Flag(argc, argv, "--auto");
  // --fonts training: the training fonts, for tuning; the report is measured
  // on the held-out fonts only.
  const bool tuning = Arg(argc, argv, "--fonts", "held-out") == "training";
  settings::gVectorSettings.RasterLineWidth = 10;  // the mechanical preset
  if (ocr::LoadNetworks() != 0 || ocr::gOcrSettings.StandardNetsLoaded != 1) {
    std::fprintf(stderr, "ocr_accuracy: no networks in %s\n", settings::gDataFolder.c_str());
    return 1;
  }
  const std::string halter = Arg(argc, argv, "--halter", "");
  if (!halter.empty())
    return Halter(halter, std::string(DRAWMILL_TESTDATA) + "/mechanical/edocr2_halter.csv");
  std::vector<glyphs::Font> fonts;
  for (const auto& source : tuning ? fonts::kTraining : fonts::kHeldOut)
    fonts.push_back(glyphs::LoadFont(source));
  const std::string work = platform::PrivateTempDir() + "/bench";
  std::filesystem::create_directories(work);

  constexpr int kHeights[] = {10, 12, 16, 20, 25, 32, 40};
  constexpr int kRotations[] = {0, 90, 180, 270};
  std::mt19937 rng(seed);
  std::ostringstream out;
  out << "| rotation | height | labels | Drawmill chars % | exact % | missed | false | Tesseract chars % | exact % | missed | false |\n";
  out << "|---|---|---|---|---|---|---|---|---|---|---|\n";
  Score dmAll, tsAll, dmFrom16, tsFrom16, dmLeader, tsLeader;
  std::map<int, Score> dmStroke, tsStroke;
  std::map<int, Score> dmRot16, tsRot16;
  std::map<int, Score> dmPlain16, tsPlain16;  // no leader line; -1: all rotations
  std::vector<std::string> misreads;
  for (int degrees : kRotations) {
    for (int h : kHeights) {
      const Sheet s = MakeSheet(degrees, h, count, fonts, rng);
      // Text turned by +90 (reading upwards) is rotation 900, which the
      // setting 270 selects; 270 (downwards) needs the setting 90.
      const int32_t setting = autoRotation ? ocr::kAutoRotation
                              : degrees == 90  ? 270
                              : degrees == 270 ? 90
                                               : degrees;
      Score dmPlain, tsPlain;
      const Score dm = Judge(s, ReadWithDrawmill(s, setting), &dmStroke, &dmLeader, &misreads,
                             "r " + std::to_string(degrees) + " h " + std::to_string(h), &dmPlain);
      Score ts;
      if (tesseract)
        ts = Judge(s, ReadWithTesseract(s, degrees, work), &tsStroke, &tsLeader, nullptr, "", &tsPlain);
      if (h >= 16) {
        dmPlain16[degrees].Add(dmPlain), tsPlain16[degrees].Add(tsPlain);
        dmPlain16[-1].Add(dmPlain), tsPlain16[-1].Add(tsPlain);
      }
      dmAll.Add(dm);
      tsAll.Add(ts);
      if (h >= 16) {
        dmFrom16.Add(dm), tsFrom16.Add(ts);
        dmRot16[degrees].Add(dm), tsRot16[degrees].Add(ts);
      }
      char line[400];
      std::snprintf(line, sizeof line, "| %d | %d | %d | %.1f | %.1f | %d | %d | %.1f | %.1f | %d | %d |\n", degrees, h,
                    dm.labels, dm.CharAccuracy(), dm.ExactRate(), dm.missed, dm.falseStrings,
                    ts.CharAccuracy(), ts.ExactRate(), ts.missed, ts.falseStrings);
      out << line;
      std::fputs(line, stderr);
    }
  }
  auto row = [&](const std::string& name, const Score& d, const Score& t) {
    char line[400];
    std::snprintf(line, sizeof line, "| %s | %d | %.1f | %.1f | %d | %d | %.1f | %.1f | %d | %d |\n", name.c_str(), d.labels,
                  d.CharAccuracy(), d.ExactRate(), d.missed, d.falseStrings, t.CharAccuracy(),
                  t.ExactRate(), t.missed, t.falseStrings);
    out << line;
  };
  out << "\n| subset | labels | Drawmill chars % | exact % | missed | false | Tesseract chars % | exact % | missed | false |\n";
  out << "|---|---|---|---|---|---|---|---|---|---|\n";
  row("all", dmAll, tsAll);
  row("height >= 16", dmFrom16, tsFrom16);
  for (int r : kRotations) row("height >= 16, rotation " + std::to_string(r), dmRot16[r], tsRot16[r]);
  row("height >= 16, no leader line", dmPlain16[-1], tsPlain16[-1]);
  for (int r : kRotations)
    row("height >= 16, no leader line, rotation " + std::to_string(r), dmPlain16[r], tsPlain16[r]);
  for (auto& [k, v] : dmStroke) row("stroke " + std::to_string(k), v, tsStroke[k]);
  row("with leader line", dmLeader, tsLeader);
  std::printf("%s", out.str().c_str());
  if (!report.empty()) std::ofstream(report) << out.str();
  if (!misreadFile.empty()) {
    std::ofstream m(misreadFile);
    for (const auto& s : misreads) m << s << "\n";
  }
  return 0;
}
