// text_file.cpp: see text_file.h.
#include "ocr/text_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/files.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"

namespace ocr {

// Lays the live strings out on a grid of character cells and writes them as one text. The margin
// and cell width come from the leftmost string; the strings are then walked in table order, and
// neighbours with exactly the same insertion row are joined into one line. The text is gathered in
// memory and handed over only when complete, so a failed read abandons the output. The command
// checks the temp file, asks for a path and then runs the same save.
int SaveTextFile(const std::string& path) {
  const std::string& temp = OcrTempPath();
  std::FILE* in = std::fopen(temp.c_str(), "rb");
  if (!in) {
    platform::MessageBox(temp + " has not been opened", "OCR Temp File Error",
                         platform::Icon::Warning);
    return -1;
  }
  std::fclose(in);
  common::SaveFile out;
  if (!out.Open(path, true)) {
    platform::MessageBox(path + " has not been opened", "Ascii File Error", platform::Icon::Warning);
    return -1;
  }
  const auto& table = Strings();
  const int32_t last = std::min(gStringTable.LastStringIndex, kMaxStrings - 1);
  int32_t unit = gStringTable.CurrentGap;
  // If no string starts left of 32000 there is no holder, and the unit stays at the gap measured
  // before.
  int32_t margin = 32000;
  if (last >= 0) {
    int32_t holder = -1;
    for (int32_t i = 0; i <= last; ++i)
      if (table[std::size_t(i)].OriginX < margin) {
        margin = table[std::size_t(i)].OriginX;
        holder = i;
      }
    // A height of 40 gives a unit of 10 and a step of 30 pixels per space.
    if (holder >= 0) unit = std::max(kDefaultGap, table[std::size_t(holder)].StringHeight / 4);
    gStringTable.CurrentGap = unit;
  }
  const int32_t step = std::max(3 * unit, 1);
  std::vector<int32_t> live;
  for (int32_t i = 0; i <= last; ++i)
    if (table[std::size_t(i)].TextLength > 0) live.push_back(i);

  std::string doc;
  auto textOf = [&](const StringEntry& e, std::string& t) {
    return ReadTempText(e.TextOffset, e.TextLength, t);
  };
  for (std::size_t k = 0; k < live.size();) {
    const StringEntry* e = &table[std::size_t(live[k])];
    std::string line, t;
    const int32_t lead = (e->OriginX - margin) / step;
    if (lead >= 1) line.append(std::size_t(lead), ' ');
    if (!textOf(*e, t)) {
      platform::MessageBox(temp + " has not been opened", "OCR Temp File Error",
                           platform::Icon::Warning);
      out.Abandon();
      return -1;
    }
    line += t;
    std::size_t used = k;
    while (used + 1 < live.size() && table[std::size_t(live[used + 1])].OriginY == e->OriginY) {
      const StringEntry& n = table[std::size_t(live[used + 1])];
      // Measured from the previous string on the line. With a step of 30, a 5-byte string at 100
      // and the next at 400 give 301 / 30 - 5 = 5 spaces; at least 4 are written.
      const int32_t gap = std::max((n.OriginX - e->OriginX + 1) / step - e->TextLength, 4);
      line.append(std::size_t(gap), ' ');
      if (!textOf(n, t)) {
        platform::MessageBox(temp + " has not been opened", "OCR Temp File Error",
                             platform::Icon::Warning);
        out.Abandon();
        return -1;
      }
      line += t;
      // Moves on to the joined string, so the next gap and the line breaks below are measured from
      // it.
      e = &n;
      ++used;
    }
    int32_t breaks = 1;
    if (used + 1 < live.size()) {
      // A string of height 0 (possible from a DXF file) counts as 1 pixel.
      const int32_t h = std::max(e->StringHeight, 1);
      // Rows 100 and 160 with height 20 give 61 / 20 = 3 breaks, that is two blank lines. A next
      // string higher up still gets one.
      breaks = std::max((table[std::size_t(live[used + 1])].OriginY - e->OriginY + 1) / h, 1);
    }
    doc += line;
    doc.append(std::size_t(breaks), '\n');
    k = used + 1;
  }
  doc += '\n';
  out.Put(doc);
  if (!out.Commit()) {
    platform::MessageBox(path + " has not been opened", "Ascii File Error", platform::Icon::Warning);
    return -1;
  }
  platform::StatusLine("Ascii file saved");
  return 0;
}

int SaveTextFileCommand(platform::FileDialog d) {
  // The temp file is checked before the question, as the file is read first.
  std::FILE* in = std::fopen(OcrTempPath().c_str(), "rb");
  if (!in) {
    platform::MessageBox(OcrTempPath() + " has not been opened", "OCR Temp File Error",
                         platform::Icon::Warning);
    return -1;
  }
  std::fclose(in);
  // Fills in the path in this function's own copy of the dialog data.
  if (!platform::SaveFileDialog(d)) return 1;
  return SaveTextFile(d.path);
}

}  // namespace ocr
