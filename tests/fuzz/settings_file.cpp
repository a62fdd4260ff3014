// settings_file.cpp: a settings file (.set) on the fuzzer's bytes; what it
// puts in force must stay inside the settings range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ResetProgram();
  settings::gPresets.SettingsFilePath = fuzz::WriteInput(data, size, "set");
  if (settings::ReadSettingsFile() == settings::kOk &&
      !settings::SettingsRangeProblem(settings::gVectorSettings).empty())
    std::abort();  // a value beyond the range got through
  return 0;
}
