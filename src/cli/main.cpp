// main.cpp: drawmill-cli, the conversion engine without a window.
//
// Every question the engine could ask has an option or a stated answer
// here, so nothing ever blocks: the headless platform runs lenient and
// answers unqueued questions No. Messages go to stderr; the exit status is
// 0 only when the requested output was written.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Turns a command line into calls on the engine and an exit status. main sets up the headless
// platform and the settings, then hands argv to one command function, which parses its options,
// refuses what it can before any work, and then loads, converts and saves. The steps share the
// engine's global state (current raster, vectors, settings) instead of passing it as arguments, so
// their order matters: settings before loading, loading before scaling, the scratch file check
// before saving. A batch with several jobs starts this same program again for its tasks, steering
// the workers by arguments and environment and reading their exit statuses.
extern char** environ;

#include "cli/faults.h"
#include "cli/progress.h"
#include "cli/raster_ops.h"
#include "common/files.h"
#include "common/parallel.h"
#include "common/text.h"
#include "ocr/engine.h"
#include "ocr/networks.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_file.h"
#include "ocr/text_tables.h"
#include "ocr/training.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/binarise.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "refine/refine.h"
#include "settings/batch.h"
#include "settings/settings.h"
#include "vectorise/run.h"
#include "vectors/dxf_reader.h"
#include "vectors/dxf_writer.h"
#include "vectors/svg_writer.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

// Exit codes.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

// The defaults and ranges named in this text are held elsewhere (Options, the parsers below, the
// raster constants), so a change there has to be repeated here by hand. The raw string ends at the
// first closing bracket followed directly by a double quote; that pair must not occur in the text.
constexpr const char* kUsage =
    R"(drawmill-cli: converts scanned drawings (BMP, PCX, TIFF, GEM IMG, PNG, JPEG,
PBM/PGM/PPM; 1-bit, grey or colour) to DXF.

Usage:
  drawmill-cli convert [options] [clean-up] IN OUT.dxf|OUT.svg
  drawmill-cli raster [clean-up] [--threshold T] [--page N] [--compression C]
                      [--force] IN OUT
  drawmill-cli dxf [--merge OTHER.dxf ...] [scale] [--force] IN.dxf OUT.dxf
  drawmill-cli batch [--jobs N] [--continue] [--classic] FILE.rbt
  drawmill-cli train [--net TRAIN.net] [--folder DIR] [--steps N] [--seed S]
  drawmill-cli net-binary TEXT.net BINARY.net
  drawmill-cli --help | --version

convert: reads the raster IN, runs the conversion (thinning, tracking, line
fitting, optimisation, arcs and circles) on the whole image and writes the
vectors to OUT.dxf (or, for OUT.svg, an SVG of the same geometry). Prints
the run's statistics and where the output went.
  --preset NAME      drawing type: arch (default), elec, mech, cnc, map,
                     sketch, outline, user, scanline
  --settings FILE    read the nine settings from FILE.set (after the preset,
                     which still decides the drawing type)
  --ocr              recognise text as well (without it: vectorisation only)
  --ocr-rotation R   how text stands: 0, 90, 180, 270 or auto (the default;
                     0 with --classic)
  --ocr-engine E     what reads the strings: tesseract (default) or nets
  --text FILE.txt    also write the recognised strings to FILE.txt
                     (implies --ocr)
  --poly             join the lines into polylines after vectorising
  --tile C,R         for an image larger than 65535 pixels either way: load
                     the tile in column C and row R (1-based); without this
                     option such an image is refused
  --force            overwrite OUT.dxf if it exists; without it an existing
                     non-empty OUT.dxf is refused
  --scale 1:N        drawing scale of the DXF coordinates (default 1:1)
  --dpi D            scan resolution in dots per inch (50..2400; default the
                     resolution the raster file holds)
  --units UNIT       DXF units: pixels (default), inches, feet, yards, miles,
                     mm, cm, m, km; any unit but pixels needs a resolution
  --threshold T      how a grey or colour scan becomes black and white:
                     sauvola (default; adaptive, a window of about 2 mm),
                     otsu (one level for the whole scan) or a fixed level
                     0..255 (grey above it is paper)
  --page N           the page of a multi-page TIFF (default 1)
  --preview OUT.png  also draw the vectors over the faint raster, one colour
                     per entity kind (lines red, circles blue, arcs green,
                     polylines magenta, points orange, texts grey)
  --classic          the classic conversion only, without the refinement
                     stages (scan clean-up, curve, line and corner refits)
  --quiet            no progress display and no statistics (errors still
                     go to stderr)

dxf: opens a DXF written by Drawmill, merges the others into it, and writes
the result; takes --scale, --dpi, --units and --force as convert does.

raster: reads IN (binarised as --threshold and --page say), applies the
clean-up options and writes OUT in the format of its extension (.bmp, .pcx,
.tif, .img).
  --compression C    TIFF compression: none, packbits, g3, g4 (default g4)
  --force            overwrite OUT if it exists

train: trains the text network TRAIN.net (default train.net) on the 67
training files (one per character class, "*.CSV") in DIR (default
"ocr csvs"), for at most N steps (default 3000000), seeded with S (default
from the clock), and writes it back. Escape is not available here: choose
the steps. net-binary: turns a text network into the binary form the
program loads (StandPt1.net, StandPt2.net, User.net).

batch: runs every task of a batch file (raster, settings, DXF; twelve lines
per task, then "EOF") unattended, each task with its own settings and OCR
flag, overwriting the tasks' DXF files. Reports each task's result.
  --jobs N           run up to N tasks at once, each in its own process
                     (tasks are independent); default 1
  --continue         go on after a failed task (default: stop at the first
                     failure; with --jobs, start no further task)
  --classic          convert every task without the refinement stages

Progress goes to stderr: a bar on a terminal, plain lines otherwise.
Exit status: 0 when the output was written (batch: every task ran), 1 when
the work failed, 2 for a usage error.
)";

// Filled by ParseConvertOptions for both convert and dxf. The parser accepts the options of both
// commands, and each command then refuses those that are not its own.
struct Options {
  std::string preset = "arch";
  std::string settingsFile;
  bool ocr = false, poly = false, force = false, quiet = false, classic = false;
  bool tile = false;
  int tileColumn = 1, tileRow = 1;
  std::vector<std::string> positional;
  std::vector<cli::RasterOp> ops;
  // Kept as text because the resolution that stands in for a missing --dpi is known only after the
  // raster is loaded; ApplyScale parses them again then.
  std::string scale, dpi, units;  // as given; empty when not
  std::string textFile;
  std::string preview;  // --preview OUT.png
  int32_t ocrRotation = 0;
  // Tells an explicit "--ocr-rotation 0" from no option at all. Both leave ocrRotation at 0, but a
  // refined run replaces only the second by automatic rotation.
  bool ocrRotationGiven = false;
  int32_t ocrEngine = -1;  // -1: the default engine
  std::vector<std::string> merges;
};

// Returns the exit code so that a caller can print and leave in one statement, "return
// UsageError(...)". Parsers that return an int use the same code to pass the failure up.
int UsageError(const std::string& why) {
  std::fprintf(stderr, "drawmill-cli: %s\nTry 'drawmill-cli --help'.\n", why.c_str());
  return kExitUsage;
}


// Splits at the first comma: "3,2" gives column 3, row 2, while "3" and "0,2" are refused. The
// outputs are written only after both numbers pass, so a refused value leaves the caller's tile as
// it was.
bool ParseTile(const std::string& s, int& column, int& row) {
  std::size_t comma = s.find(',');
  if (comma == std::string::npos) return false;
  auto c = common::ParseInt(s.substr(0, comma));
  auto r = common::ParseInt(s.substr(comma + 1));
  if (!c || !r || *c < 1 || *r < 1) return false;
  column = *c;
  row = *r;
  return true;
}

// --threshold and --page, for every command that reads a raster: they set
// how the next grey or colour file is binarised and which TIFF page is read.
int TakeGreyOption(const std::string& a, const char* v) {
  if (a == "--threshold") {
    // The parser writes straight into the global raster::gBinarise, which is why no field of
    // Options holds the threshold or the page. A null v means the option stood last on the command
    // line.
    if (v == nullptr || !raster::ParseThreshold(v, raster::gBinarise))
      return UsageError("--threshold needs otsu, sauvola or a level from 0 to 255");
    return kExitOk;
  }
  // Only --page gets this far, because both callers test for the two names before they call. A new
  // option sent here would be read as a page number.
  auto n = v != nullptr ? common::ParseInt(v) : std::nullopt;
  if (!n || *n < 1) return UsageError("--page needs a whole number from 1");
  raster::gBinarise.Page = *n;
  return kExitOk;
}

// Parses the options of `convert`; returns kExitOk or a usage error.
int ParseConvertOptions(int argc, char** argv, int first, Options& o) {
  for (int i = first; i < argc; ++i) {
    // The clean-up options get the first look at each argument. A negative result ends the parse,
    // a positive one means the argument was used up, and zero leaves it to the tests below.
    int taken = cli::TakeRasterOp(argc, argv, i, o.ops);
    if (taken < 0) return kExitUsage;
    if (taken > 0) continue;
    std::string a = argv[i];
    // Moves i on to the value, so the loop does not read it again as an option. The next argument
    // is taken as it stands, even when it begins with '-'. With no argument left, it returns false
    // and out keeps its default.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (a == "--preset") {
      if (!value(o.preset)) return UsageError("--preset needs a name");
    } else if (a == "--settings") {
      if (!value(o.settingsFile)) return UsageError("--settings needs a file");
    } else if (a == "--tile") {
      std::string t;
      if (!value(t) || !ParseTile(t, o.tileColumn, o.tileRow))
        return UsageError("--tile needs COLUMN,ROW (whole numbers from 1)");
      o.tile = true;
    } else if (a == "--scale") {
      // The colon is tested apart from ParseDrawingScale, so a bare "50" is refused here whatever
      // that parser makes of it. Only a value that parses gets past this line, and ApplyScale
      // relies on that when it dereferences the result.
      if (!value(o.scale) || o.scale.find(':') == std::string::npos ||
          !vectors::ParseDrawingScale(o.scale))
        return UsageError("--scale needs 1:N with N above 0");
    } else if (a == "--dpi") {
      // The value is parsed only if there was one; a missing value and a malformed one both end as
      // an empty optional and give the same message.
      auto d = value(o.dpi) ? common::ParseInt(o.dpi) : std::nullopt;
      if (!d || *d < raster::kMinDpi || *d > raster::kMaxDpi)
        return UsageError("--dpi needs a whole number from 50 to 2400");
    } else if (a == "--units") {
      if (!value(o.units) || !vectors::ParseUnits(o.units))
        return UsageError("--units needs pixels, inches, feet, yards, miles, mm, cm, m or km");
    } else if (a == "--merge") {
      std::string m;
      if (!value(m)) return UsageError("--merge needs a DXF file");
      // --merge may be repeated; the files are kept in the order given, which is the order Dxf
      // merges them in.
      o.merges.push_back(m);
    } else if (a == "--text") {
      if (!value(o.textFile)) return UsageError("--text needs a file");
      o.ocr = true;
    } else if (a == "--ocr-rotation") {
      std::string r;
      if (!value(r)) return UsageError("--ocr-rotation needs 0, 90, 180, 270 or auto");
      if (r == "auto") {
        o.ocrRotation = ocr::kAutoRotation;
      } else {
        auto n = common::ParseInt(r);
        if (!n || (*n != 0 && *n != 90 && *n != 180 && *n != 270))
          return UsageError("--ocr-rotation needs 0, 90, 180, 270 or auto");
        o.ocrRotation = *n;
      }
      o.ocrRotationGiven = true;
    } else if (a == "--ocr-engine") {
      std::string e;
      // ParseEngine gives a negative number for a name it does not know. That keeps -1 free in
      // Options to mean that no engine was chosen.
      if (!value(e) || ocr::ParseEngine(e) < 0)
        return UsageError("--ocr-engine needs nets or tesseract");
      o.ocrEngine = ocr::ParseEngine(e);
    } else if (a == "--threshold" || a == "--page") {
      // The value is consumed here with ++i, and nullptr stands for a missing one, so
      // TakeGreyOption never has to look at argv itself.
      if (int r = TakeGreyOption(a, i + 1 < argc ? argv[++i] : nullptr); r != kExitOk) return r;
    } else if (a == "--preview") {
      // The extension is compared in upper case, so "plan.png" and "plan.PNG" both pass.
      if (!value(o.preview) || common::Upper(common::ExtensionOf(o.preview)) != "PNG")
        return UsageError("--preview needs a file ending in .png");
    } else if (a == "--ocr") {
      o.ocr = true;
    } else if (a == "--poly") {
      o.poly = true;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--classic") {
      o.classic = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option " + a);
    } else {
      // A lone "-" lands here too, since an option needs at least one character after the dash.
      // The callers check how many positional arguments there are and what they mean.
      o.positional.push_back(a);
    }
  }
  return kExitOk;
}

// Puts the named preset in force. False after a message on stderr.
bool SelectPresetByName(const std::string& name) {
  // Scan line has its own selector and is not looked up in the preset table, so it is tested
  // first. Case is ignored here as it is for the table names.
  if (common::Lower(name) == "scanline") {
    settings::SelectScanLine();
    return true;
  }
  for (const auto& p : settings::kPresetTable) {
    // Cuts the last four characters, so that a table entry "arch.set" answers to "arch". Every
    // file name in the table must therefore have at least four characters. Only the user's name is
    // lowered below, so the table names must be in lower case to match.
    std::string shortName = std::string(p.fileName).substr(0, std::strlen(p.fileName) - 4);
    if (common::Lower(name) == shortName) {
      // A preset file that cannot be read falls back to the built-in
      // Architectural values, as at start-up; the message says so.
      if (settings::SelectPreset(p.preset) != settings::kOk) {
        // Only the Architectural preset has built-in values to fall back on; for another type,
        // going on would convert with settings the user did not ask for.
        if (p.preset != settings::Preset::Arch) return false;
        settings::ArchitecturalDefaults();
      }
      return true;
    }
  }
  std::fprintf(stderr, "drawmill-cli: unknown preset '%s'\n", name.c_str());
  return false;
}

// Puts the scale options in force (nothing when none was given); false
// after a message when the combination cannot be written.
bool ApplyScale(const Options& o) {
  // Returning before SetDxfScale leaves whatever scale is already in force untouched, instead of
  // resetting it to 1:1 in pixels.
  if (o.scale.empty() && o.dpi.empty() && o.units.empty()) return true;
  // An option that was not given gets its default here, so "--units mm" alone means 1:1 in
  // millimetres. The dereferences on these three lines rely on ParseConvertOptions having refused
  // values that do not parse.
  const double denominator = o.scale.empty() ? 1.0 : *vectors::ParseDrawingScale(o.scale);
  const int32_t units = o.units.empty() ? vectors::kPixels : *vectors::ParseUnits(o.units);
  // Without --dpi the resolution comes from the global raster, so convert must load the image
  // before it calls this.
  const int32_t dpi = o.dpi.empty() ? raster::gRasterImage.Resolution : *common::ParseInt(o.dpi);
  if (vectors::SetDxfScale(denominator, dpi, units) == vectors::kScaleOk) return true;
  // Separates the failure the user can mend with --dpi: a real unit such as mm while the raster
  // holds resolution 0 and no --dpi was given.
  if (units != vectors::kPixels && dpi == 0)
    std::fprintf(stderr, "drawmill-cli: --units %s needs the scan resolution: give --dpi\n",
                 o.units.c_str());
  else
    std::fprintf(stderr, "drawmill-cli: the scale 1:%s cannot be written\n", o.scale.c_str());
  return false;
}

// A path that cannot be examined, such as one that does not exist yet, counts as not holding data,
// and so does a file of length 0. Both may be written without --force.
bool IsNonEmptyFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The counts go to stderr and only the "written to" line goes to stdout, so a script that captures
// stdout gets the result without the statistics.
void PrintStatistics(const std::string& out) {
  auto s = vectorise::CollectStatistics();
  const auto& c = s.Counts;
  std::fprintf(stderr,
               "Lines %.0f, circles %.0f, arcs %.0f, polylines %.0f, points %.0f, strings %.0f "
               "(total %.0f entities); %d snapshots; time %s\n",
               c.Lines, c.Circles, c.Arcs, c.Polylines, c.Points, c.Strings, c.Total,
               s.SnapShots, s.Time.c_str());
  std::printf("%s written to %s\n",
              common::Upper(common::ExtensionOf(out)) == "SVG" ? "SVG" : "DXF", out.c_str());
}

// Runs the whole conversion in stages that each return early on failure. From StartProgressDisplay
// on, an exit has to call EndProgressDisplay before it prints, or its message would mix with the
// progress output.
int Convert(int argc, char** argv) {
  Options o;
  // Parsing starts at index 2, after the program name and the command word.
  if (int r = ParseConvertOptions(argc, argv, 2, o); r != kExitOk) return r;
  if (o.positional.size() != 2) return UsageError("convert needs IN and OUT.dxf");
  if (!o.merges.empty()) return UsageError("--merge belongs to the dxf command");
  const std::string in = o.positional[0], out = o.positional[1];

  // Asked before anything is loaded, so a refused overwrite costs no conversion time.
  if (!o.force && IsNonEmptyFile(out)) {
    std::fprintf(stderr,
                 "drawmill-cli: %s already exists and holds data; use --force to overwrite it\n",
                 out.c_str());
    return kExitFailed;
  }
  // Another process writing OUT while this one converts: without --force
  // this run does not replace what it wrote; with it, last writer wins.
  common::WatchTarget(out, o.force);
  // The preset goes first because the settings file then replaces its nine values while the
  // drawing type stays the preset's. The other way round, the preset would be applied over the
  // user's file.
  if (!SelectPresetByName(o.preset)) return kExitFailed;
  if (!o.settingsFile.empty()) {
    settings::gPresets.SettingsFilePath = o.settingsFile;
    if (settings::ReadSettingsFile() != settings::kOk) return kExitFailed;
  }
  // Set after the preset and the settings file, so that neither can undo --poly.
  if (o.poly) settings::gVectorSettings.PolyOn = 1;
  if (o.classic) refine::gRefineState.Enabled = 0;

  if (o.tile) {
    // The answer and the dialog handler must be queued before LoadRaster, which is where an
    // oversized image raises the question. The queued Yes accepts loading one tile, and the
    // handler then fills in which. Without them the question gets the lenient No and loading ends
    // with kTileDeclined.
    platform::script::QueueAnswer(true);
    int column = o.tileColumn, row = o.tileRow;
    platform::script::QueueDialogAs<raster::TileDialogState>(
        "TILE", [column, row](raster::TileDialogState& s) {
          s.Column = column;
          s.Row = row;
          return true;
        });
  }

  cli::StartProgressDisplay(o.quiet);
  int loaded = raster::LoadRaster(in);
  if (loaded != raster::kOk) {
    cli::EndProgressDisplay();
    // A declined tile gets a hint of its own in addition to the general line below, since --tile
    // is the way out.
    if (loaded == raster::kTileDeclined)
      std::fprintf(stderr, "drawmill-cli: %s is larger than one tile; choose one with --tile\n",
                   in.c_str());
    std::fprintf(stderr, "drawmill-cli: %s was not converted\n", in.c_str());
    return kExitFailed;
  }

  // The chain stops at the first step that fails. The clean-up and the scale both work from the
  // raster just loaded, and the vectors are reset last, just before the run fills them.
  if (!cli::ApplyRasterOps(o.ops) || !ApplyScale(o) || vectors::Reset() != vectors::kOk) {
    cli::EndProgressDisplay();
    return kExitFailed;
  }
  vectors::gVectorsWorkFile.VectorsOpen = true;
  if (o.ocr) {
    // Three cases follow: a rotation given on the command line is kept; without one, a refined run
    // gets kAutoRotation; with --classic and no rotation, the 0 from Options stands.
    ocr::gOcrSettings.OcrRotation = o.ocrRotation;
    // Refined runs decide each text area's rotation unless told.
    if (refine::RefinementOn() && !o.ocrRotationGiven) ocr::gOcrSettings.OcrRotation = ocr::kAutoRotation;
    // A negative engine means none was named, and the engine already in force stays.
    if (o.ocrEngine >= 0) ocr::gOcrEngine.Engine = o.ocrEngine;
    // Without networks every character reads "?"; the message says so and
    // the run goes on, as the desktop's OCR command does.
    (void)ocr::LoadNetworks();
  }
  int ran = o.ocr ? vectorise::RunAllCommand() : vectorise::RunVectoriseCommand();
  if (ran != vectorise::kOk) {
    cli::EndProgressDisplay();
    return kExitFailed;
  }
  // A run that lost scratch data still returns kOk, so this has to be asked separately, and before
  // the save: otherwise an incomplete drawing would be written over OUT.
  if (const std::string lost = cli::WorkFilesProblem(); !lost.empty()) {
    cli::EndProgressDisplay();
    std::fprintf(stderr, "drawmill-cli: %s\ndrawmill-cli: %s was not written\n", lost.c_str(),
                 out.c_str());
    return kExitFailed;
  }

  // The existing-data question was settled above by --force.
  vectors::gSkipOverwriteQuestion = true;
  const bool svg = common::Upper(common::ExtensionOf(out)) == "SVG";
  vectors::DxfDrawing shapes;
  int saved = 0;
  // The shape list is built only for an SVG or a preview; a plain DXF is saved straight from the
  // vectors. When both are wanted, they are drawn from the same list.
  if (svg || !o.preview.empty()) saved = vectors::DrawingAsDxfShapes(shapes);
  // saved carries the first failure along: if the shapes could not be built, nothing is written,
  // and the preview below is skipped as well.
  if (saved == 0) saved = svg ? vectors::WriteSvg(shapes, out) : vectors::SaveVectorFile(out);
  // Switched back on at once, so that the answer given by --force covers this one save and no
  // later one in the process.
  vectors::gSkipOverwriteQuestion = false;
  // The preview is tried only after OUT was saved. If it fails, the exit status is 1 although OUT
  // is already in place.
  if (saved == 0 && !o.preview.empty() &&
      vectors::WritePreviewPng(shapes, o.preview) != vectors::kPictureOk) {
    cli::EndProgressDisplay();
    std::fprintf(stderr, "drawmill-cli: %s was not written\n", o.preview.c_str());
    return kExitFailed;
  }
  cli::EndProgressDisplay();
  if (saved != 0) {
    cli::SaveFailed(out);
    return kExitFailed;
  }
  cli::SaveWarning(out);
  // As with the preview, a failure here gives exit status 1 but leaves the finished OUT where it
  // is.
  if (!o.textFile.empty() && ocr::SaveTextFile(o.textFile) != 0) {
    std::fprintf(stderr, "drawmill-cli: %s was not written\n", o.textFile.c_str());
    return kExitFailed;
  }
  if (!o.quiet) PrintStatistics(out);
  if (!o.quiet && !o.preview.empty()) std::printf("Preview written to %s\n", o.preview.c_str());
  return kExitOk;
}

// Unlike the other commands, train has only options that take a value, so the loop fetches the
// value before it looks at the name. An unknown option standing last is therefore reported as
// needing a value.
int Train(int argc, char** argv) {
  ocr::TrainOptions t;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return UsageError(a + " needs a value");
    std::string v = argv[++i];
    if (a == "--net") {
      t.NetPath = v;
    } else if (a == "--folder") {
      t.Folder = v;
    } else if (a == "--steps" || a == "--seed") {
      auto n = common::ParseInt(v);
      // The lower limit depends on the option: at least 1 step, while 0 is a valid seed.
      if (!n || *n < (a == "--steps" ? 1 : 0)) return UsageError(a + " needs a whole number");
      if (a == "--steps") t.MaxSteps = *n;
      else t.Seed = uint32_t(*n);
    } else {
      return UsageError("unknown option " + a);
    }
  }
  cli::StartProgressDisplay(false);
  ocr::TrainResult r;
  // The result r is read only when the code is kTrainOk; after a failure just the path is
  // reported.
  int code = ocr::TrainNetwork(t, &r);
  cli::EndProgressDisplay();
  if (code != ocr::kTrainOk) {
    std::fprintf(stderr, "drawmill-cli: %s was not trained\n", t.NetPath.c_str());
    return kExitFailed;
  }
  std::printf("%s trained: %d steps, %d of the last 100 correct\n", t.NetPath.c_str(), r.Steps,
              r.Correct);
  return kExitOk;
}

int NetBinary(int argc, char** argv) {
  // Exactly four arguments: program, command and the two paths. There are no options, so an extra
  // word is an error.
  if (argc != 4) return UsageError("net-binary needs TEXT.net and BINARY.net");
  if (!cli::InputAcceptable(argv[2], common::kMaxTextInput)) return kExitFailed;
  return ocr::ConvertNetTextToBinary(argv[2], argv[3]) == ocr::kNetFileOk ? kExitOk : kExitFailed;
}

// Reads IN, merges the others into it in memory, and writes once at the end; a failure on the way
// therefore leaves OUT unwritten. The flag ok carries the first failure past the remaining steps
// to the single message below.
int Dxf(int argc, char** argv) {
  Options o;
  if (int r = ParseConvertOptions(argc, argv, 2, o); r != kExitOk) return r;
  if (o.positional.size() != 2) return UsageError("dxf needs IN.dxf and OUT.dxf");
  // The option parser is shared with convert, so options that only make sense there are refused
  // here. --text needs no test of its own, because it also sets ocr.
  if (!o.ops.empty() || o.ocr || o.poly || o.tile || o.classic || !o.settingsFile.empty() ||
      !o.preview.empty())
    return UsageError("dxf takes only --merge, --scale, --dpi, --units, --force and --quiet");
  const std::string in = o.positional[0], out = o.positional[1];
  if (!o.force && IsNonEmptyFile(out)) {
    std::fprintf(stderr,
                 "drawmill-cli: %s already exists and holds data; use --force to overwrite it\n",
                 out.c_str());
    return kExitFailed;
  }
  common::WatchTarget(out, o.force);  // another writer of OUT meanwhile: see Convert
  // INT64_MAX means no size limit. The && in the loop stops further checks after the first
  // unacceptable file, so only that one is reported.
  bool acceptable = cli::InputAcceptable(in, INT64_MAX);
  for (const auto& m : o.merges) acceptable = acceptable && cli::InputAcceptable(m, INT64_MAX);
  if (!acceptable) return kExitFailed;
  cli::StartProgressDisplay(o.quiet);
  bool ok = vectors::OpenVectorFile(in) == vectors::kReadOk;
  // Merging goes on only while every earlier file was read; after a failure the loop runs out
  // without opening another.
  for (const auto& m : o.merges)
    if (ok) ok = vectors::MergeVectorFile(m) == vectors::kReadOk;
  if (ok) ok = ApplyScale(o);
  if (ok) {
    vectors::gSkipOverwriteQuestion = true;
    ok = vectors::SaveVectorFile(out) == 0;
    vectors::gSkipOverwriteQuestion = false;
  }
  cli::EndProgressDisplay();
  if (!ok) {
    std::fprintf(stderr, "drawmill-cli: %s was not written\n", out.c_str());
    return kExitFailed;
  }
  if (!o.quiet) PrintStatistics(out);
  return kExitOk;
}

// The save type of an output path: its extension, and for TIFF the
// compression asked for. -1 for an extension no writer knows.
int32_t SaveTypeFor(const std::string& path, const std::string& compression) {
  // The compression counts for .tif only: "scan.tif" without one gives G4, while "scan.bmp" with
  // "g3" still gives BMP. The caller has to refuse that second pair itself.
  const std::string ext = common::Upper(common::ExtensionOf(path));
  if (ext == "BMP") return raster::kSaveBmp;
  if (ext == "PCX") return raster::kSavePcx;
  if (ext == "IMG") return raster::kSaveImg;
  if (ext == "TIF") {
    if (compression == "none") return raster::kSaveTifNone;
    if (compression == "packbits") return raster::kSaveTifPackBits;
    if (compression == "g3") return raster::kSaveTifG3;
    if (compression == "g4" || compression.empty()) return raster::kSaveTifG4;
  }
  return -1;
}

// Loads, cleans up and saves without touching the vectors. It has its own option loop because it
// takes far fewer options than convert.
int Raster(int argc, char** argv) {
  std::vector<cli::RasterOp> ops;
  std::vector<std::string> positional;
  std::string compression;
  bool force = false, quiet = false;
  for (int i = 2; i < argc; ++i) {
    int taken = cli::TakeRasterOp(argc, argv, i, ops);
    if (taken < 0) return kExitUsage;
    if (taken > 0) continue;
    std::string a = argv[i];
    if (a == "--compression") {
      if (i + 1 >= argc) return UsageError("--compression needs none, packbits, g3 or g4");
      compression = argv[++i];
      if (compression != "none" && compression != "packbits" && compression != "g3" &&
          compression != "g4")
        return UsageError("--compression needs none, packbits, g3 or g4");
    } else if (a == "--force") {
      force = true;
    } else if (a == "--threshold" || a == "--page") {
      if (int r = TakeGreyOption(a, i + 1 < argc ? argv[++i] : nullptr); r != kExitOk) return r;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return UsageError("raster needs IN and OUT");
  const std::string in = positional[0], out = positional[1];
  // Settled before the image is loaded, so an extension that cannot be written is a usage error
  // (2) and not a failed run (1).
  const int32_t saveType = SaveTypeFor(out, compression);
  if (saveType < 0)
    return UsageError("OUT must end in .bmp, .pcx, .tif or .img (TIFF compression only for .tif)");
  if (!compression.empty() && common::Upper(common::ExtensionOf(out)) != "TIF")
    return UsageError("--compression applies to .tif output only");
  if (!force && IsNonEmptyFile(out)) {
    std::fprintf(stderr, "drawmill-cli: %s already exists; use --force to overwrite it\n",
                 out.c_str());
    return kExitFailed;
  }
  common::WatchTarget(out, force);  // another writer of OUT meanwhile: see Convert
  cli::StartProgressDisplay(quiet);
  // The && chain is the sequence of work: the clean-up runs only on a loaded raster, and the save
  // only if every clean-up step succeeded.
  bool ok = raster::LoadRaster(in) == raster::kOk && cli::ApplyRasterOps(ops) &&
            raster::SaveRaster(out, saveType) == raster::kOk;
  cli::EndProgressDisplay();
  if (!ok) {
    std::fprintf(stderr, "drawmill-cli: %s was not written\n", out.c_str());
    return kExitFailed;
  }
  cli::SaveWarning(out);
  if (!quiet)
    std::printf("Raster written to %s (%d x %d pixels)\n", out.c_str(),
                raster::gRasterImage.Width, raster::gRasterImage.Height);
  return kExitOk;
}

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a status is added. The last line covers a value outside the enumeration.
const char* StatusText(settings::TaskStatus s) {
  switch (s) {
    case settings::TaskStatus::Done: return "done";
    case settings::TaskStatus::Aborted: return "aborted";
    case settings::TaskStatus::Refused: return "refused";
    case settings::TaskStatus::NotOpened: return "raster not opened";
    case settings::TaskStatus::RunFailed: return "conversion failed";
    case settings::TaskStatus::NotWritten: return "DXF not written";
  }
  return "failed";
}

// One line per task, with the reason after a colon only when there is one, for example "Task 3:
// a.tif -> a.dxf: FAILED: raster not opened".
void ReportTask(const settings::BatchTask& t, bool ok, const std::string& reason) {
  std::fprintf(stderr, "Task %d: %s -> %s: %s%s%s\n", t.Number, t.RasterPath.c_str(),
               t.VectorPath.c_str(), ok ? "done" : "FAILED", reason.empty() ? "" : ": ",
               reason.c_str());
}

// One task of a batch file in this process (the worker of --jobs).
int RunOneTask(const std::string& file, int number) {
  std::vector<settings::BatchTask> tasks;
  if (settings::ReadBatchFile(file, tasks, settings::gVectorSettings) != settings::kOk)
    return kExitFailed;
  for (const auto& t : tasks) {
    if (t.Number != number) continue;
    // A batch overwrites its DXF files by design, so the overwrite question is off for the length
    // of this task.
    vectors::gSkipOverwriteQuestion = true;
    auto r = settings::RunBatchTask(t);
    vectors::gSkipOverwriteQuestion = false;
    // Checked before the task's own status: a task can end as Done while its scratch files lost
    // data, and it must then count as failed.
    if (const std::string lost = cli::WorkFilesProblem(); !lost.empty()) {
      std::fprintf(stderr, "drawmill-cli: %s\n", lost.c_str());
      return kExitFailed;
    }
    // This exit status is how RunParallel learns the outcome; the reason reaches the user only
    // through what the worker prints.
    return r.Status == settings::TaskStatus::Done ? kExitOk : kExitFailed;
  }
  std::fprintf(stderr, "drawmill-cli: %s has no task %d\n", file.c_str(), number);
  return kExitFailed;
}

// Runs the tasks in up to `jobs` worker processes of this program. Without
// `keepGoing` no further task starts after a failure.
int RunParallel(const std::string& file, int jobs, bool keepGoing) {
  // Read here for the numbers and paths, and again by each worker, which finds its task by number.
  // The batch file must therefore stay in place and unchanged until the last worker has read it.
  std::vector<settings::BatchTask> tasks;
  if (settings::ReadBatchFile(file, tasks, settings::gVectorSettings) != settings::kOk)
    return kExitFailed;
  std::error_code ec;
  // On Linux this link names the running executable, so the workers are this same program whatever
  // name or folder it was started from.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // The workers share the processors: each gets its part of them for the
  // engine's parallel stages, unless the user chose a thread count.
  if (std::getenv("DRAWMILL_THREADS") == nullptr) {
    // 8 threads for 3 jobs give 2 each. 4 threads for 6 jobs would give 0 and are raised to 1. The
    // variable has to be set before the first spawn, because the workers receive this process's
    // environ.
    const int32_t share = std::max<int32_t>(1, common::WorkerThreads() / jobs);
    ::setenv("DRAWMILL_THREADS", std::to_string(share).c_str(), 1);
  }
  std::map<pid_t, std::size_t> running;  // worker -> task index
  // A task that is still -1 at the end was held back by an earlier failure, and the summary counts
  // it apart from the failed ones.
  std::vector<int> outcome(tasks.size(), -1);  // -1 not started, 0 done, 1 failed
  std::size_t next = 0;
  bool stop = false;
  while (next < tasks.size() || !running.empty()) {
    // Fills the free worker slots in file order. Once stop is set nothing more is started, but the
    // outer loop still waits for the workers that are running.
    while (!stop && next < tasks.size() && int(running.size()) < jobs) {
      std::string number = std::to_string(tasks[next].Number);
      std::vector<std::string> args = {self, "batch", "--task", number, file};
      // --classic changed only this process's state, so it has to be handed on as an argument. It
      // goes in at index 2, right after "batch".
      if (!refine::RefinementOn()) args.insert(args.begin() + 2, "--classic");
      std::vector<char*> argv;
      // The pointers lead into the strings of args, so args must be complete before this loop and
      // must outlive the spawn. The list ends with a null pointer, as posix_spawn requires.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      // posix_spawn returns an error number, not -1, hence the test against 0. With no file
      // actions the worker inherits stderr, so its messages appear in this program's output.
      if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        outcome[next] = 1;
        ReportTask(tasks[next], false, "could not start a worker process");
        if (!keepGoing) stop = true;
      } else {
        running[pid] = next;
      }
      ++next;
    }
    if (running.empty()) {
      if (stop || next >= tasks.size()) break;
      continue;
    }
    int status = 0;
    // Waits for whichever worker ends first, so a slot is refilled as soon as it is free. Tasks
    // are therefore reported in the order they finish, not in file order.
    pid_t done = ::waitpid(-1, &status, 0);
    if (done < 0) break;
    auto it = running.find(done);
    if (it == running.end()) continue;
    // A worker killed by a signal has no exit status, so WIFEXITED is tested first; such a task
    // counts as failed.
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome[it->second] = ok ? 0 : 1;
    ReportTask(tasks[it->second], ok, ok ? "" : "see the messages above");
    running.erase(it);
    if (!ok && !keepGoing) stop = true;
  }
  int failed = 0, notRun = 0;
  // With five tasks and two jobs, if task 1 fails first while task 2 succeeds, the summary reads 5
  // tasks, 1 done, 1 failed, 3 not started, and the exit status is 1.
  for (int o : outcome) {
    failed += o == 1;
    notRun += o == -1;
  }
  std::fprintf(stderr, "Batch: %zu tasks, %zu done, %d failed, %d not started\n", tasks.size(),
               tasks.size() - std::size_t(failed + notRun), failed, notRun);
  return failed == 0 && notRun == 0 ? kExitOk : kExitFailed;
}

// Chooses between three ways to run: one numbered task as a worker, several worker processes, or
// all tasks one after another in this process.
int Batch(int argc, char** argv) {
  // 0 means that no --task was given; the parser accepts only numbers from 1, so the two cannot be
  // confused.
  int jobs = 1, task = 0;
  bool keepGoing = false;
  std::vector<std::string> positional;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--jobs" || a == "--task") {
      auto n = i + 1 < argc ? common::ParseInt(argv[++i]) : std::nullopt;
      if (!n || *n < 1) return UsageError(a + " needs a whole number from 1");
      (a == "--jobs" ? jobs : task) = *n;
    } else if (a == "--continue") {
      keepGoing = true;
    } else if (a == "--classic") {
      // Takes effect at once in the global state, so it holds for tasks run in this process and is
      // read again by RunParallel for its workers.
      refine::gRefineState.Enabled = 0;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1) return UsageError("batch needs one FILE.rbt");
  const std::string file = positional[0];
  // Tested before jobs, so a worker runs its one task and never starts workers of its own.
  if (task > 0) return RunOneTask(file, task);
  if (jobs > 1) return RunParallel(file, jobs, keepGoing);

  cli::StartProgressDisplay(false);
  settings::BatchOptions options;
  options.ContinueAfterFailure = keepGoing;
  auto result = settings::RunBatchFile(file, options);
  cli::EndProgressDisplay();
  // Only an unusable batch file ends here without a report. Other codes still have tasks to list,
  // and they reach the exit status at the end.
  if (result.Code == settings::kFileError) return kExitFailed;
  // The report takes the paths from the run: the batch file is read once
  // (a pipe can be read only once, and a task may have changed the file).
  for (const auto& r : result.Tasks) {
    settings::BatchTask t;
    t.Number = r.Number;
    t.RasterPath = r.RasterPath;
    t.VectorPath = r.VectorPath;
    bool ok = r.Status == settings::TaskStatus::Done;
    ReportTask(t, ok, ok ? "" : std::string(StatusText(r.Status)) + (r.Reason.empty() ? "" : " (" + r.Reason + ")"));
  }
  std::fprintf(stderr, "Batch: %zu tasks started, %d failed\n", result.Tasks.size(),
               result.Failed());
  // A scratch file error (such as the OCR temp file on a full disk) lets
  // the tasks go on, but their drawings are incomplete.
  if (const std::string lost = cli::WorkFilesProblem(); !lost.empty()) {
    std::fprintf(stderr, "drawmill-cli: %s\n", lost.c_str());
    return kExitFailed;
  }
  // Both parts are needed: the code speaks for the run as a whole, the count for the single tasks.
  return result.Code == settings::kOk && result.Failed() == 0 ? kExitOk : kExitFailed;
}

}  // namespace

// The platform answers and the base settings are put in place before the command is looked at, so
// that each command starts from the same state. The commands get the full argv and start reading
// at index 2.
int main(int argc, char** argv) {
  platform::script::SetStrict(false);
  platform::script::SetLenientAnswer(false);
  platform::script::SetEcho(true);
  settings::ResetSettings();
  settings::gDataFolder = common::DataFolderBesideProgram();

  if (argc < 2) return UsageError("no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    // The clean-up options are described next to their own parser, so the help is printed in two
    // parts, both to stdout.
    std::fputs("\n", stdout);
    std::fputs(cli::kRasterOpsHelp, stdout);
    return kExitOk;
  }
  if (command == "--version") {
    // DRAWMILL_VERSION gets no fallback value here, so it has to come from the build or from an
    // included header.
    std::printf("drawmill-cli %s\n", DRAWMILL_VERSION);
    return kExitOk;
  }
  if (command == "convert") return Convert(argc, argv);
  if (command == "batch") return Batch(argc, argv);
  if (command == "raster") return Raster(argc, argv);
  if (command == "dxf") return Dxf(argc, argv);
  if (command == "train") return Train(argc, argv);
  if (command == "net-binary") return NetBinary(argc, argv);
  return UsageError("unknown command '" + command + "'");
}
