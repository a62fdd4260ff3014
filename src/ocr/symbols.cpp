// symbols.cpp: see symbols.h.
#include "ocr/symbols.h"

#include <cstring>

namespace ocr {

namespace {

struct Mapping {
  const char* From;
  const char* To;
};

std::string Replace(const std::string& text, const Mapping* table, std::size_t count) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool done = false;
    for (std::size_t k = 0; k < count && !done; ++k) {
      const std::size_t n = std::strlen(table[k].From);
      if (text.compare(i, n, table[k].From) == 0) {
        out += table[k].To;
        i += n;
        done = true;
      }
    }
    if (!done) out.push_back(text[i++]);
  }
  return out;
}

constexpr Mapping kLookAlikes[] = {{"\u00d8", "\u2300"}, {"\u00f8", "\u2300"}};
constexpr Mapping kDxf[] = {{"%%", "%%%%%%"},       {"\u2300", "%%c"}, {"\u00d8", "%%c"},
                            {"\u00f8", "%%c"},      {"\u00b0", "%%d"}, {"\u00b1", "%%p"}};

}  // namespace

std::string NormaliseSymbols(const std::string& text) {
  return Replace(text, kLookAlikes, std::size(kLookAlikes));
}

std::string DxfSymbols(const std::string& text) { return Replace(text, kDxf, std::size(kDxf)); }

}  // namespace ocr
