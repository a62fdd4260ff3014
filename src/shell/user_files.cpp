// user_files.cpp: see user_files.h.
#include "shell/user_files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "settings/defaults_file.h"
#include "settings/settings.h"
#include "shell/file_names.h"

namespace shell {
namespace {

constexpr const char* kSessionHeader = "drawmill session 1";

// An empty result means there is no configuration folder; loading and saving then do nothing.
std::string SessionPath() {
  const std::string folder = common::ConfigFolder(true);
  return folder.empty() ? std::string() : folder + "/session";
}

}  // namespace

void LoadSession() {
  const std::string path = SessionPath();
  std::string text;
  if (path.empty() || !common::ReadWholeFile(path, text)) return;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a line break still counts.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  // Header, folder and two filters make the four lines required. Nothing has been applied before
  // this test, so a rejected file leaves the current state alone.
  if (lines.size() < 4 || lines[0] != kSessionHeader) return;
  platform::SetFileDialogFolder(lines[1]);
  // A number that does not parse or is out of range keeps the filter as it was: "7" is ignored
  // where `most` is 6.
  auto filter = [](const std::string& s, int& into, int most) {
    if (auto n = common::ParseInt(s); n && *n >= 1 && *n <= most) into = int(*n);
  };
  filter(lines[2], gFileNames.RasterOpenFilter, 6);
  filter(lines[3], gFileNames.DxfFilter, 2);
  gFileNames.RecentFiles.clear();
  // Empty lines are skipped without using up one of the eight places.
  for (std::size_t i = 4; i < lines.size() && gFileNames.RecentFiles.size() < kMaxRecentFiles; ++i)
    if (!lines[i].empty()) gFileNames.RecentFiles.push_back(lines[i]);
  platform::SetRecentFiles(gFileNames.RecentFiles);
}

void SaveSession() {
  const std::string path = SessionPath();
  if (path.empty()) return;
  // The order written here is the order `LoadSession` reads by position: header, folder, raster
  // filter, DXF filter, paths.
  std::string text = std::string(kSessionHeader) + "\n" + platform::FileDialogFolder() + "\n" +
                     common::FormatC("%d\n%d\n", gFileNames.RasterOpenFilter, gFileNames.DxfFilter);
  for (const auto& p : gFileNames.RecentFiles) text += p + "\n";
  common::SaveFile out;
  // `Commit` is reached only when opening and writing both worked. A failure is passed over
  // silently.
  if (out.Open(path, true) && out.Put(text)) (void)out.Commit();
}

void RememberRecentFile(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  // Normalising turns "/a/b/../c.dxf" into "/a/c.dxf", so one file reached by two spellings makes
  // one entry.
  std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) full = path;
  auto& list = gFileNames.RecentFiles;
  // Taking out an equal entry before the insert moves a known file to the top instead of listing
  // it twice.
  list.erase(std::remove(list.begin(), list.end(), full), list.end());
  list.insert(list.begin(), full);
  // A ninth entry pushes out the last, which is the one used longest ago.
  if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
  platform::SetRecentFiles(list);
}

std::string PrepareDefaultsFile() {
  const std::string folder = common::ConfigFolder(true);
  if (folder.empty()) return settings::kDefaultsFileName;
  const std::string path = folder + "/" + settings::kDefaultsFileName;
  std::error_code ec;
  // An existing file is returned unread and is not overwritten, even if its content is damaged.
  if (std::filesystem::exists(path, ec)) return path;
  settings::DefaultsValues shipped;
  shipped.DefaultsPath = path;  // written back here at exit
  shipped.PresetFlags[0] = 1;   // Architectural; the preset paths stay empty: the shipped files
  common::SaveFile out;
  // A folder that cannot take the file leaves the path as it is: reading
  // it then fails with the usual messages.
  if (out.Open(path, true) && out.Put(settings::FormatDefaults(shipped))) (void)out.Commit();
  return path;
}

}  // namespace shell
