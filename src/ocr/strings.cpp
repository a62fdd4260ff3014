// strings.cpp: see strings.h.
#include "ocr/strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ocr/networks.h"
#include "ocr/ocr_settings.h"
#include "ocr/refined_text.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "refine/refine.h"

namespace ocr {

namespace {

// Turns recognised characters into text lines and then into entries of the string table.
// BuildLines sorts the character order, marks line ends with EndMark 1 and string ends with 2,
// measures gaps and heights, and corrects codes by their neighbours. BuildStrings later walks the
// same order, turns those marks and gaps into spaces and string breaks, and hands each text to
// EnterString. The steps share the character table, reached by position through CharOrder, so a
// position names a different character after every sort. BuildStrings depends on the EndMark,
// CharGap, TextHeight and Baseline values that BuildLines leaves in the entries.
CharEntry& At(int32_t position) {
  return Chars()[std::size_t(CharOrder()[std::size_t(position)])];
}

// The zero test is needed because strchr also finds the terminator, so code 0 would otherwise
// belong to every set.
bool In(const char* set, uint8_t c) { return c != 0 && std::strchr(set, c) != nullptr; }

constexpr const char* kLookAlike = "cosuvwxzpy";
constexpr const char* kDescender = "gjpqy";
// i and j belong here because their dot is a separate character, which leaves the stem's box
// starting at x-height.
constexpr const char* kXHeight = "acegijmnopqrsuvwxyz";
constexpr const char* kAscender = "bdfhklt";
constexpr const char* kVowels = "aeiou";

// Compares columns only, with inclusive edges, so one shared column is enough. This is how a dot
// is matched with the stem or dot above or below it.
bool Overlap(const CharBox& a, const CharBox& b) { return a.XMin <= b.XMax && b.XMin <= a.XMax; }

// The box turned into the reading frame of `rotation` (text read left to
// right, y down) in an image of w x h pixels, and back.
CharBox ToFrame(const CharBox& b, int32_t rotation, int32_t w, int32_t h) {
  // With rotation 900 and h = 100, the box x 10..15, y 20..40 becomes x 59..79, y 10..15. Minimum
  // and maximum swap on a mirrored axis so that XMin <= XMax still holds. FromFrame must stay the
  // exact inverse, since BuildLines writes the turned boxes into the table and later turns them
  // back.
  switch (rotation) {
    case 900: return {h - 1 - b.YMax, b.XMin, h - 1 - b.YMin, b.XMax};
    case 1800: return {w - 1 - b.XMax, h - 1 - b.YMax, w - 1 - b.XMin, h - 1 - b.YMin};
    case 2700: return {b.YMin, w - 1 - b.XMax, b.YMax, w - 1 - b.XMin};
    default: return b;
  }
}
CharBox FromFrame(const CharBox& f, int32_t rotation, int32_t w, int32_t h) {
  switch (rotation) {
    case 900: return {f.YMin, h - 1 - f.XMax, f.YMax, h - 1 - f.XMin};
    case 1800: return {w - 1 - f.XMax, h - 1 - f.YMax, w - 1 - f.XMin, h - 1 - f.YMin};
    case 2700: return {w - 1 - f.YMax, f.XMin, w - 1 - f.YMin, f.XMax};
    default: return f;
  }
}

int32_t Width(const CharEntry& c) { return c.Box.XMax - c.Box.XMin + 1; }
int32_t Height(const CharEntry& c) { return c.Box.YMax - c.Box.YMin + 1; }

// With `rule` set, the confidence becomes 99 so that a character settled by a rule is not printed
// as '?' for the low score of its first reading. Without it, the recogniser's confidence stays.
void SetChar(CharEntry& c, uint8_t code, uint8_t cls, bool rule = true) {
  c.Code = code;
  c.Class = cls;
  if (rule) c.Confidence = 99;
}

// Gap histogram of one line (positions a..b in reading order).
void MeasureGap(int32_t a, int32_t b) {
  const int32_t maxW = gOcrSettings.MaxCharWidth;
  int32_t bins[256] = {};
  bool any = false;
  for (int32_t p = a; p < b; ++p) {
    const int32_t d = At(p + 1).Box.XMin - At(p).Box.XMax + 1;
    // Touching or overlapping boxes and very wide spaces are left out, so that dots over stems and
    // column gaps don't distort the usual letter gap.
    if (d > 2 && d < 2 * maxW) {
      any = true;
      // Bins are three pixels wide: distances 2 to 4 fall in bin 1, 5 to 7 in bin 2. On a tie the
      // wider bin wins. Distances 4, 4 and 12 fill bin 1 twice and bin 4 once, so the gap becomes
      // 1 * 3 + 2 = 5, just above the largest distance in the bin.
      const int32_t bin = (d + 1) / 3;
      if (bin < 256) ++bins[bin];
    }
  }
  int32_t gap = kDefaultGap;
  if (any) {
    int32_t best = 0;
    for (int32_t i = 0; i < 256; ++i)
      if (bins[i] >= bins[best]) best = i;
    gap = best * 3 + 2;
  }
  gStringTable.CurrentGap = gap;
  for (int32_t p = a; p <= b; ++p) At(p).CharGap = gap;
}

// Reclassifies marks that are tiny, or lower than 0.3 of the string's height, by where they sit
// between its top and bottom. BuildLines has already turned every i and j into a capital, so this
// is where a dot above a stem brings them back.
void SmallMarks(int32_t s, int32_t e, int32_t top, int32_t bottom) {
  const int32_t hs = bottom - top + 1;
  for (int32_t p = s; p <= e; ++p) {
    CharEntry& c = At(p);
    const int32_t w = Width(c), h = Height(c);
    if (!((w <= 3 && h <= 3) || h < 0.3 * hs)) continue;
    if (std::abs(c.Box.YMin - top) <= 1 && std::abs(c.Box.YMax - bottom) >= 2) {
      // kClassNone keeps the dot out of the text, as BuildStrings skips that class, while the '.'
      // code lets DotsOfIJ still find it.
      SetChar(c, '.', kClassNone, false);
      auto usable = [&](int32_t q) {
        const CharEntry& n = At(q);
        return Overlap(n.Box, c.Box) && n.Code != 'i' && n.Code != 'j';
      };
      int32_t examined = -1;
      // Sorting by XMin can put the dot on either side of its stem, so both neighbours are
      // candidates. The following one is tried only when lower case has been found.
      if (gLowerCaseFound == 1 && p < e && usable(p + 1)) examined = p + 1;
      if (examined < 0 && p > s && usable(p - 1)) examined = p - 1;
      if (examined >= 0) {
        CharEntry& n = At(examined);
        if (In("1Il\\/|t", n.Code)) SetChar(n, 'i', kClassLower);
        else if (n.Code == 'J') SetChar(n, 'j', kClassLower);
      }
    } else if (h <= 2 || h > 0.3 * hs) {
      SetChar(c, '.', kClassSymbol);
    } else if (std::abs(c.Box.YMax - bottom) <= 2) {
      SetChar(c, ',', kClassSymbol);
    } else if (std::abs(c.Box.YMin - top) > 2) {
      SetChar(c, '.', kClassSymbol);
    } else {
      SetChar(c, '\'', kClassSymbol);
    }
  }
}

void DotsOfIJ(int32_t s, int32_t e) {
  for (int32_t p = s; p <= e; ++p) {
    CharEntry& c = At(p);
    if (c.Code != 'i' && c.Code != 'j') continue;
    auto dot = [&](int32_t q) { return At(q).Code == '.' && Overlap(At(q).Box, c.Box); };
    if ((p < e && dot(p + 1)) || (p > s && dot(p - 1))) continue;
    // The class stays as it is, because CaseRules decides afterwards between 'l' and 'I'.
    if (c.Code == 'i') c.Code = 'l';
    else SetChar(c, 'J', kClassUpper, false);
  }
}

void MakeLower(CharEntry& c) {
  if (c.Class == kClassUpper) {
    c.Class = kClassLower;
    c.Code = uint8_t(c.Code + 32);
  }
}
void MakeUpper(CharEntry& c) {
  if (c.Class == kClassLower) {
    c.Class = kClassUpper;
    c.Code = uint8_t(c.Code - 32);
  }
}

// Settles letters whose capital and small forms look alike. Adding 10 to the class marks them as
// undecided, so 11 is an undecided capital and 12 an undecided small letter. The first character
// is settled first, and the others then follow the evidence in the string.
void CaseRules(int32_t s, int32_t e) {
  const int32_t minimum = gOcrSettings.RecognitionMin;
  for (int32_t p = s; p <= e; ++p) {
    CharEntry& c = At(p);
    const uint8_t lower = (c.Code >= 'A' && c.Code <= 'Z') ? uint8_t(c.Code + 32) : c.Code;
    if (In(kLookAlike, lower) || c.Code == 'I' || c.Code == 'l' || c.Code == 'Q') c.Class += 10;
  }
  bool seenUpper = false, seenLower = false;
  int32_t lastLower = -1;
  // The first character is left out, since a capital initial says nothing about the case of the
  // rest. Undecided and low-confidence letters don't count as evidence either.
  for (int32_t p = s + 1; p <= e; ++p) {
    const CharEntry& c = At(p);
    if (c.Class > 10 || c.Confidence < minimum) continue;
    if (c.Class == kClassUpper) seenUpper = true;
    if (c.Class == kClassLower) {
      seenLower = true;
      lastLower = p;
    }
  }
  CharEntry& f = At(s);
  bool toD = false;
  if (f.Class >= 10) {
    f.Class -= 10;
    if (f.Code == 'l' || f.Code == 'I') {
      // A small vowel in second place or an 'i' in third suggests a word that starts with 'l', as
      // in "length"; otherwise the stroke is read as 'I'.
      const bool thirdI = e >= s + 2 && At(s + 2).Code == 'i';
      const bool vowel = e >= s + 1 && In(kVowels, At(s + 1).Code);
      if (thirdI || vowel) {
        if (f.Code == 'I') SetChar(f, 'l', kClassLower, false);
      } else if (f.Code == 'l') {
        SetChar(f, 'I', kClassUpper, false);
      }
    } else {
      int32_t found = -1;
      for (int32_t p = s + 1; p <= e && found < 0; ++p) {
        const CharEntry& c = At(p);
        if (In(kXHeight, c.Code) && c.Class < 10 && c.Confidence >= minimum) found = p;
      }
      if (found >= 0) {
        // A settled x-height letter gives the height of small letters. If it starts at row 16, a
        // first letter starting at row 15 becomes small, and one starting at row 10 a capital.
        if (std::abs(f.Box.YMin - At(found).Box.YMin) <= 2) MakeLower(f);
        else MakeUpper(f);
      } else if (seenLower) {
        // Without an x-height letter, the last small letter seen is one of the others, such as 'd'
        // or 'h'. A first letter that starts below its top is taken as small.
        if (f.Box.YMin - At(lastLower).Box.YMin > 0) MakeLower(f);
        else MakeUpper(f);
      } else if (seenUpper) {
        MakeUpper(f);
      } else {
        toD = true;
      }
    }
  }
  if (!toD && seenUpper && !seenLower) {  // (c)
    for (int32_t p = s + 1; p <= e; ++p) {
      CharEntry& c = At(p);
      if (c.Class != 11 && c.Class != 12) continue;
      // Tested before the subtraction of 32, which would turn 'l' into 'L'.
      if (c.Code == 'l') c.Code = 'I';
      else if (c.Class == 12) c.Code = uint8_t(c.Code - 32);
      c.Class = kClassUpper;
    }
    return;
  }
  // (d)
  if (f.Class == kClassLower || seenLower) {
    for (int32_t p = s + 1; p <= e; ++p) {
      CharEntry& c = At(p);
      if (c.Class != 11 && c.Class != 12) continue;
      // 'I' has its own case because adding 32 would give 'i', a letter that needs a dot.
      if (c.Code == 'I') c.Code = 'l';
      else if (c.Code == 'Q') c.Code = 'o';
      else if (c.Class == 11 && c.Code != 'l') c.Code = uint8_t(c.Code + 32);
      c.Class = kClassLower;
    }
    return;
  }
  // Reached when neither the first letter nor the settled ones decide the case. A stroke beside a
  // digit becomes '1', and a capital starting at least 3 pixels below the first character becomes
  // small: with tops at 10 and 15, "CO" turns into "Co".
  for (int32_t p = s + 1; p <= e; ++p) {
    CharEntry& c = At(p);
    if (c.Class != 11 && c.Class != 12) continue;
    c.Class -= 10;
    if (c.Code == 'l' || c.Code == 'I') {
      const bool prevDigit = p >= s + 2 && At(p - 1).Class == kClassDigit;
      const bool nextDigit = p < e && At(p + 1).Class == kClassDigit;
      if (prevDigit || nextDigit) SetChar(c, '1', kClassDigit, false);
    } else if (c.Code != 'Q' && c.Class == kClassUpper && c.Box.YMin - f.Box.YMin >= 3) {
      MakeLower(c);
    }
  }
}

// Works from left to right and sees its own changes, so "A00" becomes "AOO", while in "00A" only
// the second zero changes.
void ZeroAndO(int32_t s, int32_t e) {
  for (int32_t p = s; p <= e; ++p) {
    CharEntry& c = At(p);
    if (c.Code != '0') continue;
    if ((p > s && At(p - 1).Class == kClassUpper) || (p < e && At(p + 1).Class == kClassUpper))
      SetChar(c, 'O', kClassUpper, false);
  }
}

// Averages the tops of tall characters and the bottoms of descending letters, so one odd box has
// less effect. Where a line has no descender, 6 pixels are allowed for it: capitals from row 10 to
// 29 give height 26, TextHeight 28 and Baseline 35. Baseline is thus the lower edge of the
// descenders, not the foot of the capitals.
void LineMetrics(int32_t a, int32_t b) {
  int32_t top = At(a).Box.YMin, bottom = At(a).Box.YMax;
  int64_t descSum = 0, capSum = 0;
  int32_t descN = 0, capN = 0, counted = 0;
  for (int32_t p = a; p <= b; ++p) {
    const CharEntry& c = At(p);
    if (c.Class == kClassNone || c.Class == kClassSymbol) continue;
    ++counted;
    top = std::min(top, c.Box.YMin);
    bottom = std::max(bottom, c.Box.YMax);
    if (In(kDescender, c.Code)) {
      descSum += c.Box.YMax;
      ++descN;
    }
    if (c.Class == kClassUpper || c.Class == kClassDigit || In(kAscender, c.Code)) {
      capSum += c.Box.YMin;
      ++capN;
    }
  }
  const int32_t descent = descN ? int32_t(descSum / descN) : bottom;
  const int32_t cap = capN ? int32_t(capSum / capN) : top;
  int32_t height = descent - cap + 1, baseline = descent;
  if (descN == 0) {
    height = descent - cap + 7;
    if (counted > 0) baseline = descent + 6;
  }
  if (capN == 0) height += 6;
  for (int32_t p = a; p <= b; ++p) {
    At(p).TextHeight = height + 2;
    At(p).Baseline = baseline;
  }
}

}  // namespace

CharBox ToReadingFrame(const CharBox& b, int32_t rotation, int32_t w, int32_t h) {
  return ToFrame(b, rotation, w, h);
}
CharBox FromReadingFrame(const CharBox& f, int32_t rotation, int32_t w, int32_t h) {
  return FromFrame(f, rotation, w, h);
}

void BuildLines(int32_t first, int32_t last) {
  if (last < first) return;
  const auto& s = gOcrSettings;
  const int32_t W = raster::gRasterImage.Width, H = raster::gRasterImage.Height;
  auto& keys = SortKey();
  // All comparisons below assume text read left to right. Every box has to be turned back before
  // returning, as the table otherwise holds image coordinates.
  for (int32_t p = first; p <= last; ++p) At(p).Box = ToFrame(At(p).Box, At(p).Rotation, W, H);

  // The factor 1e10 makes the row the main key and the column the tie-breaker. The positions
  // numbered from this order then become the minor key under AreaId, which groups the areas and
  // keeps the reading order within each.
  for (int32_t p = first; p <= last; ++p)
    keys[std::size_t(p)] = double(At(p).Box.XMin) + double(At(p).Box.YMin) * 1e10;
  SortPositions(first, last);
  RenumberPositions(first, last);
  for (int32_t p = first; p <= last; ++p)
    keys[std::size_t(p)] = double(At(p).Position) + double(At(p).AreaId) * 1e10;
  SortPositions(first, last);
  for (int32_t p = first; p <= last; ++p) At(p).EndMark = 0;

  // Lines.
  auto endLine = [&](int32_t a, int32_t b, int32_t top, int32_t bottom) {
    const double middle = (top + bottom) / 2;
    for (int32_t p = a; p <= b; ++p) keys[std::size_t(p)] = double(At(p).Box.XMin) * 1e10 + middle;
    SortPositions(a, b);
    // Set only after the sort, when position b holds the rightmost character. MeasureGap needs the
    // same order, as it compares neighbours.
    At(b).EndMark = 1;
    MeasureGap(a, b);
  };
  int32_t start = first, top = At(first).Box.YMin, bottom = At(first).Box.YMax;
  for (int32_t p = first + 1; p <= last; ++p) {
    const CharEntry& c = At(p);
    bool joins = c.AreaId == At(start).AreaId && c.Box.YMin <= bottom + 2 && c.Box.YMax >= top - 2;
    if (joins) {
      const int32_t nt = std::min(top, c.Box.YMin), nb = std::max(bottom, c.Box.YMax);
      // Without this limit, characters reaching into the next line could chain two lines into one.
      if (nb - nt + 1 > s.MaxCharHeight + 4) {
        joins = false;
      } else {
        top = nt;
        bottom = nb;
      }
    }
    if (!joins) {
      endLine(start, p - 1, top, bottom);
      start = p;
      top = c.Box.YMin;
      bottom = c.Box.YMax;
    }
  }
  endLine(start, last, top, bottom);

  RenumberPositions(first, last);
  for (int32_t p = first; p <= last; ++p) {
    CharEntry& c = At(p);
    if (c.Code == 'i') SetChar(c, 'I', kClassUpper);
    else if (c.Code == 'j') SetChar(c, 'J', kClassUpper);
  }

  // Strings, and the context rules on each.
  for (int32_t p = first; p <= last;) {
    int32_t e = p;
    int32_t st = At(p).Box.YMin, sb = At(p).Box.YMax;
    while (At(e).EndMark != 1 && e < last) {
      const CharEntry& c = At(e);
      const CharEntry& n = At(e + 1);
      // Distances are judged against the line's own gap: with CharGap 5, a distance of 6 (1.2)
      // stays in the string and 7 (1.4) ends it. A zero CharGap always ends it, which also avoids
      // the division.
      const double gap = c.CharGap != 0 ? double(n.Box.XMin - c.Box.XMax + 1) / c.CharGap : 1e9;
      if (gap > 1.22) break;
      ++e;
      st = std::min(st, n.Box.YMin);
      sb = std::max(sb, n.Box.YMax);
    }
    if (At(e).EndMark != 1) At(e).EndMark = 2;
    if (s.ContextRules == 1) {
      // The order matters: the dots bring back i and j, CaseRules looks for that 'i' and settles
      // the classes, and the zero rule then relies on settled capitals.
      SmallMarks(p, e, st, sb);
      DotsOfIJ(p, e);
      CaseRules(p, e);
      if (refine::RefinementOn()) ZeroAndOByNeighbours(p, e);
      else ZeroAndO(p, e);
    }
    p = e + 1;
  }

  // Line metrics.
  for (int32_t p = first; p <= last;) {
    int32_t e = p;
    while (At(e).EndMark != 1 && e < last) ++e;
    // Runs after the case rules, because whether a letter counts as tall or descending depends on
    // its final code and class.
    LineMetrics(p, e);
    p = e + 1;
  }

  // Small characters.
  for (int32_t p = first; p <= last; ++p) {
    CharEntry& c = At(p);
    if (c.Class == kClassNone || c.Code == ':' || c.Code == '.' || c.Code == ',') continue;
    const int32_t h = Height(c);
    // Measures against the whole line this time. A mark standing alone in its string could only be
    // compared with itself in SmallMarks. With TextHeight 28, a height of 8 becomes a comma and 9
    // is left alone.
    if (h > 0.7 * c.TextHeight) continue;
    if (h <= 2) SetChar(c, '.', kClassSymbol);
    else if (h <= 0.3 * c.TextHeight) SetChar(c, ',', kClassSymbol);
  }

  // Colons and semicolons.
  for (int32_t p = first; p <= last; ++p) {
    CharEntry& c = At(p);
    if (c.Code != '.') continue;
    auto near = [&](int32_t q, uint8_t code) {
      return q >= first && q <= last && At(q).Code == code && Overlap(At(q).Box, c.Box);
    };
    if (near(p + 1, '.')) {
      // The two marks become one character: one entry takes the new code and the other drops out
      // of the text. The dropped entry stays in the order, since it may carry the EndMark of its
      // string.
      SetChar(c, ' ', kClassNone, false);
      SetChar(At(p + 1), ':', kClassSymbol);
    } else if (near(p - 1, '.')) {
      SetChar(c, ':', kClassSymbol);
      SetChar(At(p - 1), ' ', kClassNone, false);
    } else if (near(p + 1, ',')) {
      SetChar(c, ' ', kClassNone, false);
      SetChar(At(p + 1), ';', kClassSymbol);
    } else if (near(p - 1, ',')) {
      SetChar(c, ';', kClassSymbol);
      SetChar(At(p - 1), ' ', kClassNone, false);
    }
  }

  // Dashes.
  for (int32_t p = first; p <= last; ++p) {
    CharEntry& c = At(p);
    // Has to follow the small-character pass, which turns strokes this flat into '.'. With
    // Baseline 35, a stroke at row 34 becomes '_' and one at row 22 '-'.
    if (c.Box.YMax - c.Box.YMin <= 1 && c.Box.XMax - c.Box.XMin >= 4)
      SetChar(c, c.Baseline - c.Box.YMin <= 2 ? '_' : '-', kClassSymbol);
  }

  // Back to the image frame.
  for (int32_t p = first; p <= last; ++p) {
    CharEntry& c = At(p);
    c.Box = FromFrame(c.Box, c.Rotation, W, H);
    // Baseline is a row of the reading frame and must be turned like the boxes. At 900 that row is
    // already the image column, and level text needs no change.
    if (c.Rotation == 2700) c.Baseline = W - 1 - c.Baseline;
    else if (c.Rotation == 1800) c.Baseline = H - 1 - c.Baseline;
  }
}

int EnterString(const std::string& text, const CharEntry& h, const CharBox& extents) {
  const int32_t H = raster::gRasterImage.Height;
  StringEntry e;
  e.EntryFlag = 1;
  e.Angle = h.Rotation;
  e.StringHeight = h.TextHeight;
  e.StringBox = extents;
  // The origin is where reading starts: the left end for level text, the bottom at 900, the right
  // end at 1800 and the top at 2700. The clamps are needed because LineMetrics can place Baseline
  // up to 6 pixels below the characters, beyond the image edge.
  switch (h.Rotation) {
    case 2700: e.OriginX = h.Baseline; e.OriginY = std::min(h.Box.YMin, H - 1); break;
    case 1800: e.OriginX = h.Box.XMax; e.OriginY = std::max(h.Baseline, 0); break;
    case 900: e.OriginX = h.Baseline; e.OriginY = std::max(h.Box.YMax, 0); break;
    default: e.OriginX = h.Box.XMin; e.OriginY = std::min(h.Baseline, H - 1); break;
  }
  // The text is appended before the table is touched, so a failed write leaves no entry without
  // text.
  const int64_t at = AppendTempText(text);
  if (at < 0) return -1;
  e.TextOffset = at;
  e.TextLength = int32_t(text.size());
  int32_t& li = gStringTable.LastStringIndex;
  // When the table is full the index stays put, and the new string replaces the last entry.
  if (li < kMaxStrings - 1) ++li;
  Strings()[std::size_t(li)] = e;
  return 0;
}

int BuildStrings() {
  if (refine::RefinementOn()) return BuildRefinedStrings();
  const auto& s = gOcrSettings;
  const std::string& path = OcrTempPath();
  {
    // Append mode tests that the file can be opened, creating it if needed, without losing texts
    // already in it.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
      platform::MessageBox(path + " has not been opened", "OCR Temp File Error",
                           platform::Icon::Warning);
      return -1;
    }
    std::fclose(f);
  }
  const int32_t first = gCharTable.FirstNewChar, last = gCharTable.LastCharIndex;
  if (first < 0 || last < first) return 0;
  RebuildCharOrder(first, last);
  const int32_t W = raster::gRasterImage.Width, H = raster::gRasterImage.Height;

  std::string text;
  CharBox extents{32000, 32000, 0, 0};
  int32_t head = -1;          // position of the string's first counted character
  int32_t stringStart = first;
  int32_t f = 1;
  for (int32_t p = first; p <= last; ++p) {
    const CharEntry& c = At(p);
    if (c.Class != kClassNone) {
      if (head < 0) {
        head = p;
        gStringTable.CurrentGap = c.CharGap;
      }
      // Characters beyond the limit are dropped from the text but still widen the box.
      if (int32_t(text.size()) < kMaxStringText)
        text.push_back(c.Confidence < s.RecognitionMin ? '?' : char(c.Code));
      extents.XMin = std::min(extents.XMin, c.Box.XMin);
      extents.YMin = std::min(extents.YMin, c.Box.YMin);
      extents.XMax = std::max(extents.XMax, c.Box.XMax);
      extents.YMax = std::max(extents.YMax, c.Box.YMax);
    }
    if (p < last) {
      // Measured along the text, so rotated strings are spaced as level ones.
      const CharEntry& n = At(p + 1);
      const CharBox a = ToFrame(c.Box, c.Rotation, W, H), b = ToFrame(n.Box, c.Rotation, W, H);
      const int32_t gap = std::max(gStringTable.CurrentGap, 1);
      // Counts whole letter gaps, at least one. With a gap of 5, a distance of 12 gives 2 and so
      // two spaces at a string end, while 20 gives 4 and starts a new table entry.
      f = std::max((b.XMin - a.XMax + 1) / gap, 1);
      // Narrow strokes such as '1' and 'I' leave more white around them, so a small distance
      // beside them is not taken as a space.
      if ((c.Code == '1' && n.Class == kClassDigit && f == 1) ||
          (c.Code == 'I' && n.Class == kClassUpper && (f == 1 || f == 2)) ||
          (c.Class == kClassUpper && n.Code == 'I' && f == 1))
        f = 0;
    }
    if (c.EndMark == 2 && f >= 1 && f <= 3)
      for (int32_t k = 0; k < f && int32_t(text.size()) < kMaxStringText; ++k) text.push_back(' ');
    // Checked for dropped characters too, so a line still ends when its last mark was merged into
    // a colon.
    if (c.EndMark == 1 || f >= 4) {
      if (EnterString(text, At(head >= 0 ? head : stringStart), extents) != 0) {
        platform::MessageBox(path + " has not been opened", "OCR Temp File Error",
                             platform::Icon::Warning);
        return -1;
      }
      text.clear();
      extents = {32000, 32000, 0, 0};
      head = -1;
      stringStart = p + 1;
    }
  }
  return 0;
}

// The result is ignored, so the display switches and redraws even after a failure, showing
// whatever strings the table holds.
void BuildStringsCommand() {
  (void)BuildStrings();
  gOcrSettings.TextDisplayMode = 1;
  platform::RepaintWindow();
}

}  // namespace ocr
