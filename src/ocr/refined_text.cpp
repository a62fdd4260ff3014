// refined_text.cpp: see refined_text.h.
#include "ocr/refined_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ocr/networks.h"
#include "ocr/ocr_settings.h"
#include "ocr/recognition.h"
#include "ocr/strings.h"
#include "ocr/symbols.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"

namespace ocr {

namespace {

CharEntry& At(int32_t position) {
  return Chars()[std::size_t(CharOrder()[std::size_t(position)])];
}

bool IsDigit(const CharEntry& c) { return c.Code >= '0' && c.Code <= '9'; }
bool IsLetter(const CharEntry& c) {
  return (c.Code >= 'A' && c.Code <= 'Z') || (c.Code >= 'a' && c.Code <= 'z');
}

struct Reading {
  uint8_t Code, Confidence, Class;
};

GreyImage StringCrop(const std::vector<int32_t>& positions, int32_t rotation, int32_t charHeight);

}  // namespace

int32_t OrientArea(int32_t g, int32_t e) {
  // Which way the characters run: the spread of their centres.
  double minX = 1e18, maxX = -1e18, minY = 1e18, maxY = -1e18, sumW = 0, sumH = 0;
  int32_t counted = 0;
  for (int32_t p = g; p <= e; ++p) {
    const CharBox& b = At(p).Box;
    const int32_t bw = b.XMax - b.XMin + 1, bh = b.YMax - b.YMin + 1;
    if (bw <= 3 && bh <= 3) continue;
    const double cx = (b.XMin + b.XMax) / 2.0, cy = (b.YMin + b.YMax) / 2.0;
    minX = std::min(minX, cx), maxX = std::max(maxX, cx);
    minY = std::min(minY, cy), maxY = std::max(maxY, cy);
    sumW += bw, sumH += bh;
    ++counted;
  }
  bool across = true, upDown = true;
  if (counted >= 2) {
    const double sx = maxX - minX, sy = maxY - minY;
    if (sx > 2 * sy && sx > 0.5 * sumW / counted) upDown = false;
    else if (sy > 2 * sx && sy > 0.5 * sumH / counted) across = false;
  }
  std::vector<int32_t> candidates;
  if (across) candidates.push_back(0);
  if (upDown) candidates.push_back(900);
  if (across) candidates.push_back(1800);
  if (upDown) candidates.push_back(2700);

  const std::size_t n = std::size_t(e - g + 1);
  // Per candidate: the classification of every character and the score.
  std::vector<std::vector<Reading>> readings(candidates.size(), std::vector<Reading>(n));
  std::vector<double> scores(candidates.size(), 0);
  std::size_t bestAt = 0;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    for (int32_t p = g; p <= e; ++p) At(p).Rotation = candidates[k];
    RecogniseGroup(g, e);
    for (int32_t p = g; p <= e; ++p) {
      const CharEntry& c = At(p);
      readings[k][std::size_t(p - g)] = {c.Code, c.Confidence, c.Class};
      const int32_t bw = c.Box.XMax - c.Box.XMin + 1, bh = c.Box.YMax - c.Box.YMin + 1;
      if (bw <= 3 && bh <= 3) continue;
      scores[k] += c.Confidence;
    }
    // Ties go to the earlier candidate (upright first).
    if (scores[k] > scores[bestAt]) bestAt = k;
  }
  // Upright and upside down look much alike to single characters; with the
  // Tesseract engine its confidence over the whole area decides between
  // the best rotation and its half turn.
  std::size_t flipAt = candidates.size();
  for (std::size_t k = 0; k < candidates.size(); ++k)
    if (candidates[k] == (candidates[bestAt] + 1800) % 3600) flipAt = k;
  // Only when the networks found the half turn nearly as convincing: a
  // clear answer saves Tesseract's two readings.
  if (flipAt < candidates.size() && counted >= 2 && scores[flipAt] >= 0.8 * scores[bestAt] &&
      gOcrEngine.Engine == kEngineTesseract && TesseractReady()) {
    std::vector<int32_t> positions;
    std::vector<int32_t> heights;
    const bool vertical = candidates[bestAt] == 900 || candidates[bestAt] == 2700;
    for (int32_t p = g; p <= e; ++p) {
      positions.push_back(p);
      const CharBox& b = At(p).Box;
      heights.push_back(vertical ? b.XMax - b.XMin + 1 : b.YMax - b.YMin + 1);
    }
    std::sort(heights.begin(), heights.end());
    const int32_t height = heights[heights.size() * 3 / 4];
    // Tesseract reads one line: an area of several lines is left to the
    // networks' choice.
    const double extent = vertical ? maxX - minX : maxY - minY;
    const std::string whitelist = EngineWhitelist();
    LineReading a, b;
    // Tesseract's confidence alone often prefers a short label's half turn
    // ("A3" read upside down as "ev"): each reading also counts the share
    // of its characters the networks read at that rotation too (as a
    // multiset: the areas' characters are in either order), worth up to 80
    // points of confidence.
    constexpr double kAgreeWeight = 80;
    auto agree = [&](const std::string& text, std::size_t k) {
      std::string pool;
      for (const Reading& r : readings[k]) pool.push_back(char(r.Code));
      int32_t total = 0, found = 0;
      for (char c : text) {
        if (c == ' ' || (uint8_t(c) & 0x80) != 0) continue;
        ++total;
        const std::size_t at = pool.find(c);
        if (at != std::string::npos) ++found, pool[at] = '\0';
      }
      return total == 0 ? 0.0 : double(found) / total;
    };
    if (extent <= 1.0 * height &&
        ReadLine(StringCrop(positions, candidates[bestAt], height), whitelist, a) == 0 &&
        ReadLine(StringCrop(positions, candidates[flipAt], height), whitelist, b) == 0 &&
        b.Confidence + kAgreeWeight * agree(b.Text, flipAt) >
            a.Confidence + kAgreeWeight * agree(a.Text, bestAt) + 10)
      bestAt = flipAt;
  }
  const int32_t bestRotation = candidates[bestAt];
  const std::vector<Reading>& best = readings[bestAt];
  for (int32_t p = g; p <= e; ++p) {
    CharEntry& c = At(p);
    c.Rotation = bestRotation;
    const Reading& r = best[std::size_t(p - g)];
    c.Code = r.Code, c.Confidence = r.Confidence, c.Class = r.Class;
  }
  gLowerCaseFound = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (best[i].Class == kClassLower) gLowerCaseFound = 1;
  return bestRotation;
}

void ZeroAndOByNeighbours(int32_t s, int32_t e) {
  auto digitAt = [&](int32_t q, int32_t step) {
    if (q < s || q > e) return false;
    if (IsDigit(At(q))) return true;
    // A decimal point or comma next to a digit makes a number too.
    const uint8_t c = At(q).Code;
    return (c == '.' || c == ',') && q + step >= s && q + step <= e && IsDigit(At(q + step));
  };
  auto letterAt = [&](int32_t q) {
    if (q < s || q > e) return false;
    const uint8_t c = At(q).Code;
    return IsLetter(At(q)) && c != 'O' && c != 'o' && c != 'Q';
  };
  for (int32_t p = s; p <= e; ++p) {
    CharEntry& c = At(p);
    if (c.Code != '0' && c.Code != 'O' && c.Code != 'o' && c.Code != 'Q') continue;
    if (digitAt(p - 1, -1) || digitAt(p + 1, 1)) {
      c.Code = '0';
      c.Class = kClassDigit;
    } else if (c.Code == '0' && (letterAt(p - 1) || letterAt(p + 1))) {
      c.Code = 'O';
      c.Class = kClassUpper;
    }
  }
}

std::vector<int32_t> SplitGaps(const std::vector<int32_t>& gaps, int32_t charHeight) {
  std::vector<int32_t> out(gaps.size(), 0);
  if (gaps.empty()) return out;
  const double h = std::max(charHeight, 1);
  // The letter gap: the smaller gaps of the line (its lower quartile), so
  // a line of short words still shows what "no space" looks like.
  std::vector<int32_t> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const double letterGap = std::clamp(double(sorted[(sorted.size() - 1) / 4]), 0.0, 0.2 * h);
  const double space = std::max(0.5 * h, letterGap + 0.25 * h);
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    if (gaps[i] > 2.5 * h) out[i] = 2;
    else if (gaps[i] >= std::max(space, 0.8 * h)) out[i] = 3;
    else if (gaps[i] >= space) out[i] = 1;
  }
  return out;
}

bool IsJunk(const JunkProbe& p) {
  if (p.Count == 0) return true;
  if (std::all_of(p.Text.begin(), p.Text.end(), [](char c) { return c == '?' || c == ' '; }))
    return true;
  if (p.Letters == 0 && p.Count <= 2 && p.MeanConfidence < 80) return true;
  if (p.Count == 1 && p.MeanConfidence < 60) return true;
  // Runs of dashes and marks from dash-dot lines and hatching.
  if (p.Count >= 3 && p.Letters * 3 < p.Count) return true;
  int32_t unknown = 0;
  for (char c : p.Text) unknown += c == '?' ? 1 : 0;
  if (unknown * 2 > p.Count) return true;
  return p.MeanConfidence < 30;
}

std::string EngineWhitelist() {
  const auto& s = gOcrSettings;
  std::string list;
  auto add = [&](const CharNet& net) {
    for (int i = 1; i <= net.OutputCount && i <= kMaxOutputs; ++i) {
      const char c = char(net.OutputChars[std::size_t(i)]);
      if (c > ' ' && uint8_t(c) < 127 && list.find(c) == std::string::npos) list.push_back(c);
    }
  };
  if (s.StandardCharSet == 1) {
    add(gNetworks[std::size_t(kStandardNet1)]);
    add(gNetworks[std::size_t(kStandardNet2)]);
  }
  if (s.UserCharSet == 1) add(gNetworks[std::size_t(kUserNet)]);
  // Marks the networks make by rules rather than by a class.
  for (char c : std::string(".,:;'-_"))
    if (list.find(c) == std::string::npos) list.push_back(c);
  return " " + list + kDiameterUtf8 + kDegreeUtf8 + kPlusMinusUtf8;
}

namespace {

// The picture of one string for Tesseract: the ink of its characters only
// (nothing else that lies in their boxes' surroundings), turned upright and
// enlarged when small (below 16 pixels) to a cap height Tesseract reads well.
GreyImage StringCrop(const std::vector<int32_t>& positions, int32_t rotation, int32_t charHeight) {
  const auto& img = raster::gRasterImage;
  const auto& original = raster::gRasterBuffers.UndoCopy;
  // In a conversion run the raster is the thinned copy and the start copy
  // holds the scan: the scan's ink within the stroke radius of the
  // skeleton gives the letters their weight back without the lines they
  // touched. Outside a run the raster is the scan itself.
  const bool inRun = original.size() == img.Bits.size() && !original.empty();
  const int32_t radius =
      inRun ? (settings::gVectorSettings.RasterLineWidth + 1) / 2 + 1 : 1;
  CharBox u{img.Width, img.Height, -1, -1};
  for (int32_t p : positions) {
    const CharBox& b = At(p).Box;
    u.XMin = std::min(u.XMin, b.XMin), u.YMin = std::min(u.YMin, b.YMin);
    u.XMax = std::max(u.XMax, b.XMax), u.YMax = std::max(u.YMax, b.YMax);
  }
  u.XMin = std::max(0, u.XMin - radius), u.YMin = std::max(0, u.YMin - radius);
  u.XMax = std::min(img.Width - 1, u.XMax + radius), u.YMax = std::min(img.Height - 1, u.YMax + radius);
  const int32_t cw = u.XMax - u.XMin + 1, ch = u.YMax - u.YMin + 1;
  GreyImage out;
  if (cw <= 0 || ch <= 0) return out;
  std::vector<uint8_t> ink(std::size_t(cw) * std::size_t(ch), 0);
  auto blackIn = [&](const std::vector<uint8_t>& bits, int32_t x, int32_t y) {
    const std::size_t at = std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8);
    return (bits[at] & (0x80u >> (x % 8))) == 0;
  };
  auto idx = [&](int32_t x, int32_t y) {
    return std::size_t(y - u.YMin) * std::size_t(cw) + std::size_t(x - u.XMin);
  };
  if (!inRun) {
    for (int32_t p : positions) {
      const CharBox& b = At(p).Box;
      for (int32_t y = std::max(b.YMin, u.YMin); y <= std::min(b.YMax, u.YMax); ++y)
        for (int32_t x = std::max(b.XMin, u.XMin); x <= std::min(b.XMax, u.XMax); ++x)
          if (blackIn(img.Bits, x, y)) ink[idx(x, y)] = 1;
    }
  } else {
    // Chessboard distances to the letters' skeleton and to the skeleton of
    // the line work parted from them (on the prepared copy, gone from the
    // raster): scan ink nearer a letter than a line belongs to the letter.
    const auto& prepared = raster::gRasterBuffers.PreparedCopy;
    const bool parted = prepared.size() == img.Bits.size();
    constexpr uint8_t kFar = 250;
    std::vector<uint8_t> toChar(ink.size(), kFar), toLine(ink.size(), kFar);
    for (int32_t p : positions) {
      const CharBox& b = At(p).Box;
      for (int32_t y = std::max(b.YMin, u.YMin); y <= std::min(b.YMax, u.YMax); ++y)
        for (int32_t x = std::max(b.XMin, u.XMin); x <= std::min(b.XMax, u.XMax); ++x)
          if (blackIn(img.Bits, x, y)) toChar[idx(x, y)] = 0;
    }
    if (parted)
      for (int32_t y = u.YMin; y <= u.YMax; ++y)
        for (int32_t x = u.XMin; x <= u.XMax; ++x)
          if (blackIn(prepared, x, y) && !blackIn(img.Bits, x, y)) toLine[idx(x, y)] = 0;
    auto chamfer = [&](std::vector<uint8_t>& d) {
      for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x) {
          uint8_t& v = d[std::size_t(y) * std::size_t(cw) + std::size_t(x)];
          for (int32_t dy = -1; dy <= 0; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
              if ((dy == 0 && dx >= 0) || x + dx < 0 || x + dx >= cw || y + dy < 0) continue;
              v = std::min<uint8_t>(v, uint8_t(d[std::size_t(y + dy) * std::size_t(cw) + std::size_t(x + dx)] + 1));
            }
        }
      for (int32_t y = ch - 1; y >= 0; --y)
        for (int32_t x = cw - 1; x >= 0; --x) {
          uint8_t& v = d[std::size_t(y) * std::size_t(cw) + std::size_t(x)];
          for (int32_t dy = 0; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
              if ((dy == 0 && dx <= 0) || x + dx < 0 || x + dx >= cw || y + dy >= ch) continue;
              v = std::min<uint8_t>(v, uint8_t(d[std::size_t(y + dy) * std::size_t(cw) + std::size_t(x + dx)] + 1));
            }
        }
    };
    chamfer(toChar);
    if (parted) chamfer(toLine);
    for (int32_t y = u.YMin; y <= u.YMax; ++y)
      for (int32_t x = u.XMin; x <= u.XMax; ++x) {
        const std::size_t i = idx(x, y);
        if (toChar[i] <= radius && toChar[i] < toLine[i] && blackIn(original, x, y)) ink[i] = 1;
      }
  }
  const bool vertical = rotation == 900 || rotation == 2700;
  const int32_t uw = vertical ? ch : cw, uh = vertical ? cw : ch;
  // Only small lettering is enlarged: Tesseract reads the crisp pixels of
  // a label of 16 pixels or more better than their blown-up blocks.
  const int32_t scale = std::clamp(int32_t(std::ceil(16.0 / std::max(charHeight, 1))), 1, 4);
  const int32_t pad = std::max(8, charHeight * scale / 2);
  out.Width = uw * scale + 2 * pad;
  out.Height = uh * scale + 2 * pad;
  out.Pixels.assign(std::size_t(out.Width) * std::size_t(out.Height), 255);
  for (int32_t fy = 0; fy < uh; ++fy)
    for (int32_t fx = 0; fx < uw; ++fx) {
      // Upright pixel (fx, fy) of the reading frame back to the crop.
      int32_t x = fx, y = fy;
      switch (rotation) {
        case 900: x = fy; y = ch - 1 - fx; break;
        case 1800: x = cw - 1 - fx; y = ch - 1 - fy; break;
        case 2700: x = cw - 1 - fy; y = fx; break;
        default: break;
      }
      if (!ink[std::size_t(y) * std::size_t(cw) + std::size_t(x)]) continue;
      for (int32_t sy = 0; sy < scale; ++sy)
        std::memset(&out.Pixels[std::size_t(pad + fy * scale + sy) * std::size_t(out.Width) +
                                std::size_t(pad + fx * scale)],
                    0, std::size_t(scale));
    }
  return out;
}

}  // namespace

std::string SqueezeSpaces(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out.push_back(c);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string RespaceReading(const std::string& reading, const std::string& nets) {
  // Characters (UTF-8 sequences) other than spaces, each with whether a
  // space stood before it.
  struct Glyph {
    std::string Bytes;
    int32_t SpaceBefore;  // spaces before it
  };
  auto glyphs = [](const std::string& t) {
    std::vector<Glyph> out;
    int32_t spaces = 0;
    for (std::size_t i = 0; i < t.size();) {
      std::size_t n = 1;
      while (i + n < t.size() && (uint8_t(t[i + n]) & 0xC0) == 0x80) ++n;
      if (t[i] == ' ') {
        ++spaces;
      } else {
        out.push_back({t.substr(i, n), out.empty() ? 0 : spaces});
        spaces = 0;
      }
      i += n;
    }
    return out;
  };
  const std::vector<Glyph> r = glyphs(reading), n = glyphs(nets);
  auto isSymbol = [](const std::string& g) {
    return g == kDiameterUtf8 || g == kDegreeUtf8 || g == kPlusMinusUtf8;
  };
  if (r.size() != n.size()) {
    // Counts differ: the reading keeps its characters and spaces, and a
    // symbol of the networks replaces the character it lines up with (by
    // the edit distance alignment of both).
    if (std::none_of(n.begin(), n.end(), [&](const Glyph& g) { return isSymbol(g.Bytes); }))
      return reading;
    const std::size_t R = r.size(), N = n.size();
    std::vector<int32_t> d((R + 1) * (N + 1));
    auto D = [&](std::size_t i, std::size_t j) -> int32_t& { return d[i * (N + 1) + j]; };
    for (std::size_t i = 0; i <= R; ++i) D(i, 0) = int32_t(i);
    for (std::size_t j = 0; j <= N; ++j) D(0, j) = int32_t(j);
    for (std::size_t i = 1; i <= R; ++i)
      for (std::size_t j = 1; j <= N; ++j)
        D(i, j) = std::min({D(i - 1, j) + 1, D(i, j - 1) + 1,
                            D(i - 1, j - 1) + (r[i - 1].Bytes == n[j - 1].Bytes ? 0 : 1)});
    std::vector<std::string> take(R);
    for (std::size_t i = 0; i < R; ++i) take[i] = r[i].Bytes;
    for (std::size_t i = R, j = N; i > 0 && j > 0;) {
      if (D(i, j) == D(i - 1, j - 1) + (r[i - 1].Bytes == n[j - 1].Bytes ? 0 : 1)) {
        if (isSymbol(n[j - 1].Bytes)) take[i - 1] = n[j - 1].Bytes;
        --i, --j;
      } else if (D(i, j) == D(i - 1, j) + 1) {
        --i;
      } else {
        --j;
      }
    }
    std::string out;
    for (std::size_t i = 0; i < R; ++i) {
      if (r[i].SpaceBefore) out.push_back(' ');
      out += take[i];
    }
    return out;
  }
  // Tesseract's language model turns digits beside letters into letters
  // of their shape ("A3" as "AS", "R0.5" as "RO.S"); the networks classify
  // each character on its own and tell them apart. Where the networks read
  // a digit that looks like Tesseract's letter, the digit stands when the
  // word is a number or a letter and a number: a digit or a decimal mark
  // beside it, or the second of a two-character word after a letter.
  auto isDigit = [](const std::string& g) { return g.size() == 1 && g[0] >= '0' && g[0] <= '9'; };
  auto numeric = [&](const std::string& g) { return isDigit(g) || g == "." || g == ","; };
  auto lookalike = [](const std::string& letter, const std::string& digit) {
    // Each pair: Tesseract's letter, then the digit of that shape.
    static constexpr const char* kPairs[] = {"S3", "S5", "B8", "B3", "Z2", "G6", "I1", "l1",
                                             "O0", "D0", "Q0", "A4", "s5", "o0", "z2", "b6"};
    static_assert(std::size(kPairs) == 16);
    if (letter.size() != 1 || digit.size() != 1) return false;
    for (const char* p : kPairs)
      if (p[0] == letter[0] && p[1] == digit[0]) return true;
    return false;
  };
  // Word bounds by the merged spacing (a space where both readings see one).
  std::vector<int32_t> wordStart(r.size(), 0);
  for (std::size_t k = 0; k < r.size(); ++k) {
    const bool space = (n[k].SpaceBefore > 0 && r[k].SpaceBefore > 0) || n[k].SpaceBefore >= 2;
    wordStart[k] = (k == 0 || space) ? 1 : 0;
  }
  auto digitWins = [&](std::size_t k) {
    if (!isDigit(n[k].Bytes) || !lookalike(r[k].Bytes, n[k].Bytes)) return false;
    const bool hasPrev = k > 0 && !wordStart[k];
    const bool hasNext = k + 1 < r.size() && !wordStart[k + 1];
    if (hasPrev && (numeric(n[k - 1].Bytes) || numeric(r[k - 1].Bytes))) return true;
    if (hasNext && (numeric(n[k + 1].Bytes) || numeric(r[k + 1].Bytes))) return true;
    // "A3", "R3": a letter, then this, a word of two.
    return hasPrev && !hasNext && wordStart[k - 1] && !isDigit(r[k - 1].Bytes);
  };
  std::string out;
  for (std::size_t k = 0; k < r.size(); ++k) {
    // A space where both see one: each on its own puts a few too many.
    if ((n[k].SpaceBefore > 0 && r[k].SpaceBefore > 0) || n[k].SpaceBefore >= 2) out.push_back(' ');
    // The symbols found by shape stand; Tesseract reads them as letters.
    // So do the networks' colons and semicolons, which the marks' rules
    // make from the dots' places; Tesseract often reads one dot of them.
    const bool colon = (n[k].Bytes == ":" || n[k].Bytes == ";") && (r[k].Bytes == "." || r[k].Bytes == ",");
    out += isSymbol(n[k].Bytes) ? n[k].Bytes
           : colon              ? std::string(r[k].Bytes == "." ? ":" : ";")
           : digitWins(k)       ? n[k].Bytes
                                : r[k].Bytes;
  }
  return out;
}

std::string ZeroAndOInText(const std::string& text) {
  std::string t = text;
  auto digit = [&](std::size_t i, int step) {
    if (i >= t.size()) return false;
    if (t[i] >= '0' && t[i] <= '9') return true;
    const std::size_t j = i + std::size_t(step);
    return (t[i] == '.' || t[i] == ',') && j < t.size() && t[j] >= '0' && t[j] <= '9';
  };
  auto letter = [&](std::size_t i) {
    if (i >= t.size()) return false;
    const char c = t[i];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && c != 'O' && c != 'o' && c != 'Q';
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::size_t before = i - 1;  // wraps to a huge index at 0: "no neighbour"
    if (t[i] == '0' || t[i] == 'O' || t[i] == 'o' || t[i] == 'Q') {
      if (digit(before, -1) || digit(i + 1, 1)) t[i] = '0';
      else if (t[i] == '0' && (letter(before) || letter(i + 1))) t[i] = 'O';
      continue;
    }
    // The multiplication x of "2 x 45" and "M8 x 1.25": a capital X
    // standing between numbers (spaces aside) is the small letter.
    if (t[i] == 'X') {
      std::size_t p = i, q = i + 1;
      while (p > 0 && t[p - 1] == ' ') --p;
      while (q < t.size() && t[q] == ' ') ++q;
      const bool numberBefore = p > 0 && t[p - 1] >= '0' && t[p - 1] <= '9';
      const bool numberAfter =
          q < t.size() && ((t[q] >= '0' && t[q] <= '9') || t.compare(q, std::strlen(kDiameterUtf8), kDiameterUtf8) == 0);
      if (numberBefore && numberAfter) t[i] = 'x';
      continue;
    }
    // Look-alikes of digits inside a number and beside no letter.
    const char* from = "SIlB";
    const char* to = "5118";
    const char* at = std::strchr(from, t[i]);
    if (at != nullptr && t[i] != 0 && (digit(before, -1) || digit(i + 1, 1)) && !letter(before) &&
        !letter(i + 1))
      t[i] = to[at - from];
  }
  return t;
}

int BuildRefinedStrings() {
  const auto& s = gOcrSettings;
  const std::string& path = OcrTempPath();
  auto fail = [&] {
    platform::MessageBox(path + " has not been opened", "OCR Temp File Error",
                         platform::Icon::Warning);
    return -1;
  };
  {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return fail();
    std::fclose(f);
  }
  const int32_t first = gCharTable.FirstNewChar, last = gCharTable.LastCharIndex;
  if (first < 0 || last < first) return 0;
  RebuildCharOrder(first, last);
  const int32_t W = raster::gRasterImage.Width, H = raster::gRasterImage.Height;
  const bool tesseract = gOcrEngine.Engine == kEngineTesseract && TesseractReady();
  const std::string whitelist = tesseract ? EngineWhitelist() : std::string();

  for (int32_t a = first; a <= last;) {
    int32_t b = a;
    while (b < last && At(b).EndMark != 1) ++b;
    // The counted characters of the line, in reading order.
    std::vector<int32_t> line;
    for (int32_t p = a; p <= b; ++p)
      if (At(p).Class != kClassNone) line.push_back(p);
    a = b + 1;
    if (line.empty()) continue;
    const int32_t rotation = At(line.front()).Rotation;
    std::vector<CharBox> frame;
    std::vector<int32_t> heights;
    for (int32_t p : line) {
      frame.push_back(ToReadingFrame(At(p).Box, rotation, W, H));
      const CharEntry& c = At(p);
      if (c.Class == kClassUpper || c.Class == kClassDigit || c.Class == kClassLower ||
          c.Class == kClassOther)
        heights.push_back(frame.back().YMax - frame.back().YMin + 1);
    }
    if (heights.empty())
      for (const CharBox& f : frame) heights.push_back(f.YMax - f.YMin + 1);
    std::sort(heights.begin(), heights.end());
    // The taller half sets the height: lower-case letters and marks do not.
    const int32_t charHeight = heights[heights.size() * 3 / 4];
    int32_t top = 1 << 30;
    for (const CharBox& f : frame)
      if ((f.YMax - f.YMin + 1) * 10 >= charHeight * 7) top = std::min(top, f.YMin);
    if (top == 1 << 30) top = frame.front().YMin;
    // Drawing symbols, by shape: the networks have no class for them.
    for (std::size_t k = 0; k < line.size(); ++k) {
      CharEntry& c = At(line[k]);
      const Shape shape = ShapeOf(c, rotation);
      if (LooksLikeDegree(shape, frame[k], top, charHeight)) {
        c.Code = kDegreeCode, c.Class = kClassSymbol, c.Confidence = 99;
      } else if (c.Class != kClassSymbol && LooksLikeDiameter(shape)) {
        c.Code = kDiameterCode, c.Class = kClassSymbol, c.Confidence = 99;
      }
    }
    // Plus-minus: a plus with a bar under it, both read on their own.
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (At(line[k]).Code != '+') continue;
      for (std::size_t m : {k + 1, k - 1}) {
        if (m >= line.size()) continue;
        const CharEntry& bar = At(line[m]);
        const CharBox& pb = frame[k];
        const CharBox& bb = frame[m];
        const int32_t overlap = std::min(pb.XMax, bb.XMax) - std::max(pb.XMin, bb.XMin) + 1;
        if ((bar.Code == '-' || bar.Code == '_' || bar.Code == '.' || bar.Code == ',') &&
            bb.YMin > pb.YMax - 2 && bb.YMax - bb.YMin <= 3 &&
            overlap * 2 >= pb.XMax - pb.XMin + 1) {
          CharEntry& plus = At(line[k]);
          plus.Code = kPlusMinusCode;
          plus.Box.XMin = std::min(plus.Box.XMin, bar.Box.XMin);
          plus.Box.YMin = std::min(plus.Box.YMin, bar.Box.YMin);
          plus.Box.XMax = std::max(plus.Box.XMax, bar.Box.XMax);
          plus.Box.YMax = std::max(plus.Box.YMax, bar.Box.YMax);
          At(line[m]).Class = kClassNone;
          At(line[m]).Code = ' ';
          frame[k] = ToReadingFrame(plus.Box, rotation, W, H);
          line.erase(line.begin() + std::ptrdiff_t(m));
          frame.erase(frame.begin() + std::ptrdiff_t(m));
          if (m < k) --k;
          break;
        }
      }
    }
    // Narrow tall characters (1, I, l, /) stand in a wider cell than their
    // ink: their gaps are measured from a cell of half the height.
    auto slack = [&](const CharBox& f) {
      const int32_t w = f.XMax - f.XMin + 1, hh = f.YMax - f.YMin + 1;
      return (hh * 10 >= charHeight * 6 && 2 * w < charHeight) ? (charHeight - 2 * w) / 4 : 0;
    };
    std::vector<int32_t> gaps;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
      gaps.push_back(frame[i + 1].XMin - frame[i].XMax - 1 - slack(frame[i]) - slack(frame[i + 1]));
    const std::vector<int32_t> split = SplitGaps(gaps, charHeight);

    for (std::size_t i = 0; i < line.size();) {
      std::size_t j = i;
      while (j + 1 < line.size() && split[j] != 2) ++j;
      std::string text;
      JunkProbe probe;
      CharBox extents{32000, 32000, 0, 0};
      std::vector<int32_t> members;
      int32_t confidence = 0;
      // The crop takes every character from the first to the last, the
      // marks a rule blanked (the upper dot of a colon) among them.
      for (int32_t p = line[i]; p <= line[j]; ++p) members.push_back(p);
      for (std::size_t k = i; k <= j; ++k) {
        const CharEntry& c = At(line[k]);
        const bool known = c.Confidence >= s.RecognitionMin;
        text += known ? SymbolText(c.Code) : std::string("?");
        if (k < j && split[k] == 1) text.push_back(' ');
        if (k < j && split[k] == 3) text += "  ";  // a space whatever Tesseract reads
        confidence += c.Confidence;
        ++probe.Count;
        if (known && (IsDigit(c) || IsLetter(c) || c.Code == kDiameterCode ||
                      c.Code == kDegreeCode || c.Code == kPlusMinusCode))
          ++probe.Letters;
        extents.XMin = std::min(extents.XMin, c.Box.XMin);
        extents.YMin = std::min(extents.YMin, c.Box.YMin);
        extents.XMax = std::max(extents.XMax, c.Box.XMax);
        extents.YMax = std::max(extents.YMax, c.Box.YMax);
      }
      probe.Text = text;
      probe.MeanConfidence = confidence / std::max(probe.Count, 1);
      const CharEntry& head = At(line[i]);
      i = j + 1;
      if (IsJunk(probe)) continue;
      if (tesseract) {
        LineReading r;
        if (ReadLine(StringCrop(members, rotation, charHeight), whitelist, r) == 0 &&
            !r.Text.empty() && r.Confidence >= 20)
          text = ZeroAndOInText(RespaceReading(NormaliseSymbols(r.Text), text));
      }
      text = SqueezeSpaces(text);
      if (int32_t(text.size()) > kMaxStringText) text.resize(std::size_t(kMaxStringText));
      gStringTable.CurrentGap = head.CharGap;
      if (EnterString(text, head, extents) != 0) return fail();
    }
  }
  return 0;
}

}  // namespace ocr
