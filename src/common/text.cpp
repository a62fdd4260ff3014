// text.cpp: see text.h.
#include "common/text.h"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace common {
namespace {

// The "C" locale, made once; `uselocale` switches only this thread.
locale_t CLocale() {
  // A function-local static is initialised once even when several threads arrive together, and the
  // handle is not freed here, so it stays valid for later calls.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

std::string FormatC(const char* format, ...) {
  locale_t previous = uselocale(CLocale());
  char small[128];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first `vsnprintf` uses up `args`, so the second pass needs its own copy, taken before that
  // call.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  // `n` leaves out the terminating zero: 127 characters still fit the 128 bytes, 128 take the
  // second pass. A negative `n` (format error) gives an empty string.
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    out.assign(big.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  uselocale(previous);
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: `tolower` is undefined for negative values other than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<int32_t> ParseInt(std::string_view token) {
  // `from_chars` takes a leading minus but no plus, so the plus is cut off first.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Stopping short of the end is a failure too: "12a" gives nullopt, not 12.
  if (ec != std::errc() || end != token.data() + token.size() || token.empty()) return std::nullopt;
  return value;
}

std::optional<double> ParseDouble(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size() || token.empty()) return std::nullopt;
  return value;
}

std::string_view NextToken(std::string_view& rest) {
  std::size_t i = 0;
  while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
  std::size_t j = i;
  while (j < rest.size() && !std::isspace(static_cast<unsigned char>(rest[j]))) ++j;
  std::string_view token = rest.substr(i, j - i);
  // `rest` now starts just behind the token. At the end of the text both are empty, so an empty
  // token means no more tokens.
  rest.remove_prefix(j);
  return token;
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
  std::string name = FileNameOf(path);
  // The last dot counts: "a.tar.gz" gives "gz". Dots in folder names were cut off above.
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace common
