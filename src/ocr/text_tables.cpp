// text_tables.cpp: see text_tables.h.
#include "ocr/text_tables.h"

#include <memory>

#include "platform/platform.h"

namespace ocr {

CharTable gCharTable;
StringTable gStringTable;

std::array<StringEntry, kMaxStrings>& Strings() {
  static auto entries = std::make_unique<std::array<StringEntry, kMaxStrings>>();
  gStringTable.Entries = entries.get();
  return *entries;
}

const std::string& OcrTempPath() {
  static const std::string path = platform::PrivateTempDir() + "/ocrtemp.txt";
  return path;
}

int32_t CountStrings() {
  int32_t n = 0;
  auto& s = Strings();
  for (int32_t i = 0; i <= gStringTable.LastStringIndex && i < kMaxStrings; ++i)
    if (s[std::size_t(i)].TextLength > 0) ++n;
  return n;
}

void ResetTextTables() {
  gCharTable = CharTable{};
  gStringTable.LastStringIndex = -1;
  Strings().fill(StringEntry{});
}

}  // namespace ocr
