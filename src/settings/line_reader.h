// line_reader.h: reading the settings module's text files (defaults and
// batch files), where whole-line values (paths, names) and numbers read as
// whitespace-separated tokens share one stream.
//
// A number leaves the rest of its line unread; the next whole line then
// starts after that line's break, as a line reader following a number
// scanner would. Lines may end in LF or CRLF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"

namespace settings {

class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  // The next whole line without its line break (and CR); false at the end
  // of the text.
  bool Line(std::string& out) {
    if (midLine_) SkipLine();
    midLine_ = false;
    if (rest_.empty()) return false;
    std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.assign(line);
    return true;
  }
  // The next token as a 32-bit integer into `value`; a token that is not
  // one, or none at all, leaves `value` as it was. False when there was no
  // token left.
  bool Number(int32_t& value) {
    std::string_view token = common::NextToken(rest_);
    midLine_ = !token.empty();
    if (auto v = common::ParseInt(token)) value = *v;
    return !token.empty();
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  void SkipLine() {
    std::size_t end = rest_.find('\n');
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
  }
  std::string_view rest_;
  bool midLine_ = false;
};

}  // namespace settings
