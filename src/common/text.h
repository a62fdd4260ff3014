// text.h: locale-free number formatting and parsing, and the lower-casing
// used when a path is shown.
//
// Files the program writes (DXF, settings, defaults, batch, net files) must
// not change with the user's locale: a German desktop would otherwise put
// decimal commas into a DXF. `FormatC` formats as the "C" locale does
// whatever the process locale is.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// printf-style formatting in the "C" locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lower-cases ASCII letters (paths are shown lower-cased, opened as given).
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);

// Parses a whole decimal integer token ("+12", "-3"); nullopt when the
// token is not entirely a number or does not fit 32 bits.
std::optional<int32_t> ParseInt(std::string_view token);
// Parses a whole floating-point token in the "C" locale.
std::optional<double> ParseDouble(std::string_view token);

// Whitespace-separated tokens of a text (LF and CRLF alike).
std::string_view NextToken(std::string_view& rest);

// The extension of a path's file name, without the dot ("" when none).
std::string ExtensionOf(const std::string& path);
// The file name without its folder.
std::string FileNameOf(const std::string& path);

}  // namespace common
