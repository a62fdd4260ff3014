// text_tables.cpp: see text_tables.h.
#include "ocr/text_tables.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace ocr {

// Stores the recognised characters and strings in fixed-size tables and the strings' texts in a
// temp file. Sorting rearranges the reading order by key but leaves each entry's Position stale
// until RenumberPositions writes it back; RebuildCharOrder goes the other way, from Position to
// order. Appending a text returns the offset by which it is later read.
CharTable gCharTable;
StringTable gStringTable;

std::array<CharEntry, kMaxChars>& Chars() {
  static auto entries = std::make_unique<std::array<CharEntry, kMaxChars>>();
  return *entries;
}

std::array<int16_t, kMaxChars>& CharOrder() {
  static auto order = std::make_unique<std::array<int16_t, kMaxChars>>();
  return *order;
}

std::array<double, kMaxChars>& SortKey() {
  static auto keys = std::make_unique<std::array<double, kMaxChars>>();
  return *keys;
}

std::array<StringEntry, kMaxStrings>& Strings() {
  static auto entries = std::make_unique<std::array<StringEntry, kMaxStrings>>();
  // The pointer is null until the first call here, so code that uses it depends on this having
  // run.
  gStringTable.Entries = entries.get();
  return *entries;
}

namespace {

// Creates the temp file exclusively so that no other process's file (or a
// planted link) is ever written through; the private folder is 0700 already.
std::string CreateTempFile() {
  const std::string dir = platform::PrivateTempDir();
  std::string path = dir + "/ocrtemp.txt";
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    std::string pattern = dir + "/ocrtempXXXXXX.txt";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // The 4 is the length of ".txt", which stays behind the replaced X's. The call rewrites its
    // argument, hence the writable buffer.
    fd = ::mkstemps(buf.data(), 4);
    if (fd >= 0) path = buf.data();
  }
  if (fd >= 0) ::close(fd);
  return path;
}

}  // namespace

const std::string& OcrTempPath() {
  static const std::string path = CreateTempFile();
  return path;
}

int32_t CountStrings() {
  int32_t n = 0;
  auto& s = Strings();
  for (int32_t i = 0; i <= gStringTable.LastStringIndex && i < kMaxStrings; ++i)
    if (s[std::size_t(i)].TextLength > 0) ++n;
  return n;
}

void SortPositions(int32_t first, int32_t last) {
  if (first < 0 || last >= kMaxChars || last <= first) return;
  auto& order = CharOrder();
  auto& keys = SortKey();
  // Keys are indexed by reading position, not by entry, so each travels with its order value. Keys
  // 30, 10, 20 with order 4, 5, 6 become 10, 20, 30 with 5, 6, 4.
  std::vector<std::pair<double, int16_t>> v;
  v.reserve(std::size_t(last - first + 1));
  for (int32_t p = first; p <= last; ++p) v.emplace_back(keys[std::size_t(p)], order[std::size_t(p)]);
  std::stable_sort(v.begin(), v.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int32_t p = first; p <= last; ++p) {
    keys[std::size_t(p)] = v[std::size_t(p - first)].first;
    order[std::size_t(p)] = v[std::size_t(p - first)].second;
  }
}

void RebuildCharOrder(int32_t first, int32_t last) {
  auto& chars = Chars();
  auto& order = CharOrder();
  for (int32_t i = first; i <= last; ++i) {
    int32_t p = chars[std::size_t(i)].Position;
    // When two entries share a position the later one wins; a position no entry names keeps its
    // old value.
    if (p >= first && p <= last) order[std::size_t(p)] = int16_t(i);
  }
}

void RenumberPositions(int32_t first, int32_t last) {
  auto& chars = Chars();
  auto& order = CharOrder();
  for (int32_t p = first; p <= last; ++p) chars[std::size_t(order[std::size_t(p)])].Position = p;
}

int64_t AppendTempText(const std::string& text) {
  std::FILE* f = std::fopen(OcrTempPath().c_str(), "ab");
  if (!f) return -1;
  // In append mode the starting position is not guaranteed to be the end, so it is set before
  // being read as the offset.
  std::fseek(f, 0, SEEK_END);
  long at = std::ftell(f);
  bool ok = at >= 0 && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The close comes first in the condition so that it runs even after a failed write; buffered
  // data may fail only here.
  ok = std::fclose(f) == 0 && ok;
  return ok ? int64_t(at) : -1;
}

bool ReadTempText(int64_t offset, int32_t length, std::string& text) {
  text.clear();
  // Empty and deleted strings read as empty text, successfully and without opening the file.
  if (length <= 0) return true;
  std::FILE* f = std::fopen(OcrTempPath().c_str(), "rb");
  if (!f) return false;
  text.resize(std::size_t(length));
  bool ok = std::fseek(f, long(offset), SEEK_SET) == 0 &&
            std::fread(text.data(), 1, text.size(), f) == text.size();
  std::fclose(f);
  if (!ok) text.clear();
  return ok;
}

void ResetTextTables() {
  gCharTable = CharTable{};
  // Fields are set singly to keep the Entries pointer, which a fresh StringTable would clear.
  gStringTable.LastStringIndex = -1;
  gStringTable.CurrentGap = 8;
  Strings().fill(StringEntry{});
  Chars().fill(CharEntry{});
}

}  // namespace ocr
