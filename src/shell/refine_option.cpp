// refine_option.cpp: the "Refined Vectorisation" switch (see refine_option.h).
#include "shell/refine_option.h"

#include <sstream>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "refine/refine.h"

namespace shell {

namespace {

constexpr const char* kConfigName = "drawmill.conf";
constexpr const char* kRefineKey = "refine";

// The value of `key` in the file's text, or "" when no line gives it.
std::string ValueOf(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line, value;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq != std::string::npos && line.substr(0, eq) == key) value = line.substr(eq + 1);
  }
  return value;
}

// The text with `key`'s line set to `value` (added at the end when there
// was none); other lines are kept.
std::string WithValue(const std::string& text, const std::string& key, const std::string& value) {
  std::istringstream in(text);
  std::string line, out;
  bool set = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq != std::string::npos && line.substr(0, eq) == key) {
      if (set) continue;
      line = key + "=" + value;
      set = true;
    }
    out += line + "\n";
  }
  if (!set) out += key + "=" + value + "\n";
  return out;
}

}  // namespace

std::string ConfigFilePath() {
  const std::string folder = common::ConfigFolder(false);
  return folder.empty() ? std::string() : folder + "/" + kConfigName;
}

void LoadRefineOption() {
  refine::ResetRefineState();
  std::string text;
  const std::string path = ConfigFilePath();
  if (!path.empty() && common::ReadWholeFile(path, text)) {
    const auto v = common::ParseInt(ValueOf(text, kRefineKey));
    if (v && (*v == 0 || *v == 1)) refine::gRefineState.Enabled = *v;
  }
  platform::CheckMenuItem(kRefinedVectorisationItem, refine::RefinementOn());
}

void RefinedVectorisationCommand(int) {
  refine::gRefineState.Enabled = refine::RefinementOn() ? 0 : 1;
  platform::CheckMenuItem(kRefinedVectorisationItem, refine::RefinementOn());
  const std::string folder = common::ConfigFolder(true);
  bool saved = false;
  if (!folder.empty()) {
    const std::string path = folder + "/" + kConfigName;
    std::string text;
    (void)common::ReadWholeFile(path, text);  // a missing file starts empty
    common::SaveFile out;
    saved = out.Open(path, true) &&
            out.Put(WithValue(text, kRefineKey, refine::RefinementOn() ? "1" : "0")) && out.Commit();
  }
  if (!saved) platform::StatusLine("Unable to save the configuration file  ..  ");
}

}  // namespace shell
