// faults.h: what drawmill-cli says when the machine, not the drawing, is
// at fault: inputs that are no files, work files on a full disk, saves that
// failed or raced with another process.
#pragma once
#include <cstdint>
#include <string>

namespace cli {

// False after "drawmill-cli: IN is a pipe or device, not a file" (or a
// folder, empty, larger than `maxBytes`) on stderr; true when the reader may
// try it (a missing file is left to the reader's own message).
bool InputAcceptable(const std::string& path, int64_t maxBytes);

// Why the run's scratch files lost data ("" when they did not): the vectors
// work file's write error, or a paths work file or OCR temp file error the
// run reported (it went on, but its result is incomplete).
std::string WorkFilesProblem();

// "drawmill-cli: OUT was not written (REASON)" on stderr, the reason being
// the file layer's last one when known.
void SaveFailed(const std::string& out);
// "drawmill-cli: warning: OUT was written by another process meanwhile..."
// when the last save replaced a file that changed while this run worked.
void SaveWarning(const std::string& out);

}  // namespace cli
