// raster_ops.cpp: see raster_ops.h.
#include "cli/raster_ops.h"

#include <cmath>
#include <cstdio>

#include "common/text.h"
#include "raster/raster_image.h"
#include "raster/rotate_scale.h"
#include "raster/speckle.h"
#include "raster/thinning.h"

namespace cli {

// Turns clean-up options into a list of operations and later runs that list on the loaded image.
// `TakeRasterOp` looks the option up in a table, checks its value and appends one `RasterOp`;
// `ApplyRasterOps` walks the list in order and stops at the first failure. Ranges are checked
// while parsing, so applying does no range checks of its own, and the option text travels along
// for the failure message.
const char* const kRasterOpsHelp =
    R"(Raster clean-up, applied in the order given, before anything else:
  --speckle N        remove black specks of at most N x N pixels (N 1..31)
  --holes N          fill white holes of at most N x N pixels (N 1..31)
  --rotate DEG       rotate clockwise by DEG degrees (multiples of 90 exact)
  --scale SX[,SY]    scale the picture by SX across and SY down (SY = SX
                     when omitted; factors above 0; a value with a colon,
                     1:N, is the drawing scale of the DXF instead)
  --thin N           thin black areas by N passes (N from 1)
  --ortho-thin N     thin horizontal and vertical runs by N passes
  --outline N        replace black areas by outlines N pixels thick
  --thicken          thicken one-pixel lines
  --negative         invert the picture (ink becomes paper)
)";

namespace {

// Returns -1 so that `TakeRasterOp` can report and fail in one statement.
int Bad(const std::string& why) {
  std::fprintf(stderr, "drawmill-cli: %s\nTry 'drawmill-cli --help'.\n", why.c_str());
  return -1;
}

bool Number(const char* text, double& out) {
  auto v = common::ParseDouble(text);
  // Infinity and NaN are refused here; NaN would otherwise slip past the `<= 0` test on scale
  // factors, as `NaN <= 0` is false.
  if (!v || !std::isfinite(*v)) return false;
  out = *v;
  return true;
}

}  // namespace

int TakeRasterOp(int argc, char** argv, int& i, std::vector<RasterOp>& ops) {
  const std::string a = argv[i];
  struct Named {
    const char* name;
    RasterOp::Kind kind;
    bool takesValue;
  };
  static constexpr Named kOptions[] = {
      {"--speckle", RasterOp::Speckle, true},     {"--holes", RasterOp::Holes, true},
      {"--rotate", RasterOp::Rotate, true},       {"--scale", RasterOp::Scale, true},
      {"--thin", RasterOp::Thin, true},           {"--ortho-thin", RasterOp::OrthoThin, true},
      {"--outline", RasterOp::Outline, true},     {"--thicken", RasterOp::Thicken, false},
      {"--negative", RasterOp::Negative, false},
  };
  // "--scale 1:N" is the drawing scale of the DXF, not a raster factor.
  if (a == "--scale" && i + 1 < argc && std::string(argv[i + 1]).find(':') != std::string::npos)
    return 0;
  for (const auto& o : kOptions) {
    if (a != o.name) continue;
    RasterOp op{o.kind, 0, 0, a};
    if (!o.takesValue) {
      ops.push_back(op);
      return 1;
    }
    if (i + 1 >= argc) return Bad(a + " needs a value");
    // Leaves `i` on the value, not after it, so the caller still steps once to reach the next
    // argument; an option without a value leaves `i` unmoved.
    const std::string v = argv[++i];
    op.text = a + " " + v;
    switch (o.kind) {
      case RasterOp::Speckle:
      case RasterOp::Holes: {
        auto n = common::ParseInt(v);
        // `!n` is tested first, since `*n` may be read only when parsing succeeded.
        if (!n || *n < 1 || *n > 31) return Bad(a + " needs a size from 1 to 31");
        op.a = *n;
        break;
      }
      case RasterOp::Thin:
      case RasterOp::OrthoThin:
      case RasterOp::Outline: {
        auto n = common::ParseInt(v);
        if (!n || *n < 1) return Bad(a + " needs a whole number from 1");
        op.a = *n;
        break;
      }
      case RasterOp::Rotate:
        if (!Number(v.c_str(), op.a)) return Bad("--rotate needs an angle in degrees");
        break;
      case RasterOp::Scale: {
        std::size_t comma = v.find(',');
        // Without a comma `find` gives `npos`, so `x` is the whole value and `y` copies it: `2`
        // gives 2 and 2, while `2,0.5` gives 2 across and 0.5 down.
        std::string x = v.substr(0, comma), y = comma == std::string::npos ? x : v.substr(comma + 1);
        if (!Number(x.c_str(), op.a) || !Number(y.c_str(), op.b) || op.a <= 0 || op.b <= 0)
          return Bad("--scale needs factors above 0: SX or SX,SY");
        break;
      }
      // `--thicken` and `--negative` take no value and have returned before the switch.
      default:
        break;
    }
    // Reached only with a checked value, so a -1 return leaves `ops` as it was.
    ops.push_back(op);
    return 1;
  }
  return 0;
}

bool ApplyRasterOps(const std::vector<RasterOp>& ops) {
  for (const auto& op : ops) {
    // Stays 0 for the commands called without reading a result, so those cannot stop the run here.
    int r = 0;
    switch (op.kind) {
      case RasterOp::Speckle: r = raster::SpeckleRemovalCommand(int32_t(op.a)); break;
      case RasterOp::Holes: r = raster::HoleRemovalCommand(int32_t(op.a)); break;
      case RasterOp::Rotate: r = raster::RotateByDegreesCommand(op.a); break;
      case RasterOp::Scale: r = raster::ScaleCommand(float(op.a), float(op.b)); break;
      case RasterOp::Thin: raster::ThinImageCommand(int32_t(op.a)); break;
      case RasterOp::OrthoThin: raster::OrthoThinImageCommand(int32_t(op.a)); break;
      case RasterOp::Outline: raster::OutlineImageCommand(int32_t(op.a)); break;
      case RasterOp::Thicken: raster::ThickenImageCommand(); break;
      case RasterOp::Negative: raster::ToggleNegativeImage(); break;
    }
    // Speckle and hole removal return the number of objects removed.
    if (r < 0) {
      std::fprintf(stderr, "drawmill-cli: %s failed\n", op.text.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace cli
