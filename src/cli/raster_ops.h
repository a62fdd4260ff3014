// raster_ops.h: the raster clean-up options of drawmill-cli, kept in the
// order they were given and applied one after another to the loaded image.
#pragma once
#include <string>
#include <vector>

namespace cli {

struct RasterOp {
  enum Kind { Speckle, Holes, Rotate, Scale, Thin, OrthoThin, Outline, Thicken, Negative } kind;
  double a = 0, b = 0;  // size, passes, degrees or factors
  std::string text;     // the option as given, for messages
};

// Tries to take the option at argv[i] (and its value); advances i past
// what it used. Returns 1 when taken, 0 when it is no clean-up option, -1
// after a usage message on stderr.
int TakeRasterOp(int argc, char** argv, int& i, std::vector<RasterOp>& ops);

// Applies the operations in order; false after the first that failed (its
// message is on stderr).
bool ApplyRasterOps(const std::vector<RasterOp>& ops);

// The --help text of the options.
extern const char* const kRasterOpsHelp;

}  // namespace cli
