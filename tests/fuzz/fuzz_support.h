// fuzz_support.h: what every libFuzzer target in this folder shares.
//
// Each target feeds one reader the fuzzer's bytes as a file (readers take
// paths) in this process's private temporary folder, with the headless
// platform answering every question No and printing nothing, and puts the
// program back into its start-up state before each input, so one input
// cannot leak state into the next. A finding is whatever the sanitizers
// (address, undefined, float-cast-overflow) or libFuzzer's own limits
// (timeout, memory) report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Start-up state of every module the targets reach; the first call also
// sets the platform up (lenient, quiet) and the data folder.
void ResetProgram();

// Writes the input to "<private temp>/input.<extension>" and returns the
// path.
std::string WriteInput(const uint8_t* data, std::size_t size, const std::string& extension);

}  // namespace fuzz
