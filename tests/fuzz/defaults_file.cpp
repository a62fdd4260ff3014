// defaults_file.cpp: the defaults file on the fuzzer's bytes, read and
// written back. The file names where it is to be written; that path is
// the fuzzer's, so the write goes to the private folder instead.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "settings/defaults_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ResetProgram();
  if (settings::ReadDefaults(fuzz::WriteInput(data, size, "ini")) != settings::kOk) return 0;
  settings::gDefaults.Values.DefaultsPath = platform::PrivateTempDir() + "/back.ini";
  (void)settings::WriteDefaults();
  return 0;
}
