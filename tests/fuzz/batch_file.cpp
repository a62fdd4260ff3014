// batch_file.cpp: a batch file (.rbt) on the fuzzer's bytes: its tasks are
// read, not run (their paths would name files outside the fuzzer's
// control); every task read must hold settings inside the range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "settings/batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ResetProgram();
  std::vector<settings::BatchTask> tasks;
  if (settings::ReadBatchFile(fuzz::WriteInput(data, size, "rbt"), tasks,
                              settings::gVectorSettings) != settings::kOk)
    return 0;
  for (const auto& t : tasks) {
    (void)settings::PresetOfSettingsName(t.SettingsName);
    (void)settings::RasterTypeOf(t.RasterPath);
    if (!settings::SettingsRangeProblem(t.Settings).empty()) std::abort();
  }
  return 0;
}
