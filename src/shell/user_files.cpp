// user_files.cpp: see user_files.h.
#include "shell/user_files.h"

#include <filesystem>

#include "common/files.h"
#include "settings/defaults_file.h"
#include "settings/settings.h"

namespace shell {

std::string PrepareDefaultsFile() {
  const std::string folder = common::ConfigFolder(true);
  if (folder.empty()) return settings::kDefaultsFileName;
  const std::string path = folder + "/" + settings::kDefaultsFileName;
  std::error_code ec;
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
