// defaults_file.cpp: the defaults file on the fuzzer's bytes, read and
// written back.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "settings/defaults_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ResetProgram();
  if (settings::ReadDefaults(fuzz::WriteInput(data, size, "ini")) == settings::kOk)
    (void)settings::WriteDefaults();
  return 0;
}
