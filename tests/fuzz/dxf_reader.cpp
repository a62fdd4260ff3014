// dxf_reader.cpp: the DXF reader on the fuzzer's bytes, opened as a
// drawing and merged into it a second time.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "vectors/dxf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ResetProgram();
  const std::string path = fuzz::WriteInput(data, size, "dxf");
  if (vectors::OpenVectorFile(path) == vectors::kReadOk) (void)vectors::MergeVectorFile(path);
  return 0;
}
