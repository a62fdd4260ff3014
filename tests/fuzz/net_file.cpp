// net_file.cpp: a net file reader on the fuzzer's bytes, the text form or
// the binary form as `FUZZ_NET_TEXT` says; a network that reads is written
// back and classifies one image, so what the reader let through is used.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "ocr/networks.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ResetProgram();
  ocr::CharNet net;
  const std::string path = fuzz::WriteInput(data, size, "net");
  const int read = FUZZ_NET_TEXT ? ocr::ReadNetText(path, net) : ocr::ReadNetBinary(path, net);
  if (read != ocr::kNetFileOk) return 0;
  net.Inputs.fill(1.0f);
  (void)ocr::EvaluateNet(net);
  (void)ocr::WriteNetBinary(platform::PrivateTempDir() + "/back.net", net);
  return 0;
}
