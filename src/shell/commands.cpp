// commands.cpp: the command table, the accelerator table, the toolbar's
// commands and hints, and `Dispatch`.
#include "shell/commands.h"

#include <algorithm>
#include <array>

#include "display/toolbar.h"
#include "shell/command_handlers.h"
#include "shell/refine_option.h"

namespace shell {
namespace {

using K = RowKind;
// Button numbers start at 0, so -1 marks a row that no real button number can match when
// `ButtonCommand` searches the column.
constexpr int kNoButton = -1;

// Columns: kind, id, menu, text, toolbar button, handler, starts greyed,
// starts ticked. ORDER MENU: rows of one popup appear in menu order.
constexpr CommandRow kTable[] = {
    // The menu bar.
    {K::Popup, kFileMenu, 0, "&File", kNoButton, nullptr, false, false},
    {K::Popup, kEditRasterMenu, 0, "Edit Raster", kNoButton, nullptr, true, false},
    {K::Popup, kEditVectorMenu, 0, "Edit Vector", kNoButton, nullptr, true, false},
    {K::Popup, kViewMenu, 0, "&View", kNoButton, nullptr, false, false},
    {K::Popup, kTypeMenu, 0, "&Type", kNoButton, nullptr, false, false},
    {K::Popup, kOcrMenu, 0, "&OCR", kNoButton, nullptr, true, false},
    {K::Popup, kRunMenu, 0, "&Run", kNoButton, nullptr, true, false},
    {K::Popup, kBatchMenu, 0, "&Batch", kNoButton, nullptr, false, false},
    {K::Popup, kHelpMenu, 0, "&Help", kNoButton, nullptr, false, false},

    // &File
    {K::Item, 102, kFileMenu, "Open &Raster File...", 0, OpenRasterCommand, false, false},
    {K::Item, 136, kFileMenu, "    &Save Raster ", kNoButton, SaveRasterCommand, true, false},
    {K::Item, 137, kFileMenu, "    Save Raster &As... ", kNoButton, SaveRasterAsCommand, true, false},
    {K::Item, 149, kFileMenu, "    Save Raster &Part As...", kNoButton, SaveRasterPartCommand, true, false},
    {K::Item, 150, kFileMenu, "    Close Raster ", kNoButton, CloseRasterCommand, true, false},
    {K::Separator, 0, kFileMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 103, kFileMenu, "Open &Vector File...", kNoButton, OpenVectorCommand, false, false},
    {K::Item, 153, kFileMenu, "    &Merge Vector...", kNoButton, MergeVectorCommand, true, false},
    {K::Item, 154, kFileMenu, "    Save DXF  ", kNoButton, SaveDxfCommand, true, false},
    {K::Item, 155, kFileMenu, "    Save As DXF... ", kNoButton, SaveDxfAsCommand, true, false},
    {K::Item, 151, kFileMenu, "    Close Vector", kNoButton, CloseVectorCommand, true, false},
    {K::Separator, 0, kFileMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 186, kFileMenu, "S&cale Vectors...", kNoButton, ScaleVectorsCommand, false, false},
    {K::Item, 195, kFileMenu, "Save &Text File...", kNoButton, SaveTextFileCommand, true, false},
    {K::Item, 148, kFileMenu, "Raster Tiff &Warnings", kNoButton, TiffWarningsCommand, false, true},
    {K::Popup, kAutoSaveVectorMenu, kFileMenu, "Auto Save Vector", kNoButton, nullptr, false, false},
    {K::Item, 290, kAutoSaveVectorMenu, "0", kNoButton, AutoSaveCommand, false, true},
    {K::Item, 291, kAutoSaveVectorMenu, "10", kNoButton, AutoSaveCommand, false, false},
    {K::Item, 292, kAutoSaveVectorMenu, "20", kNoButton, AutoSaveCommand, false, false},
    {K::Item, 293, kAutoSaveVectorMenu, "30", kNoButton, AutoSaveCommand, false, false},
    {K::Popup, kAutoSaveRasterMenu, kFileMenu, "Auto Save Raster", kNoButton, nullptr, false, false},
    {K::Item, 294, kAutoSaveRasterMenu, "0", kNoButton, AutoSaveCommand, false, true},
    {K::Item, 295, kAutoSaveRasterMenu, "10", kNoButton, AutoSaveCommand, false, false},
    {K::Item, 296, kAutoSaveRasterMenu, "20", kNoButton, AutoSaveCommand, false, false},
    {K::Item, 297, kAutoSaveRasterMenu, "30", kNoButton, AutoSaveCommand, false, false},
    {K::Separator, 0, kFileMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 10, kFileMenu, "E&xit", kNoButton, ExitCommand, false, false},

    // Edit Raster
    {K::Item, 276, kEditRasterMenu, "Raster &Draw Mode", kNoButton, RasterDrawModeCommand, false, false},
    {K::Item, 277, kEditRasterMenu, "Raster &Erase Mode", kNoButton, RasterEraseModeCommand, false, false},
    {K::Item, 280, kEditRasterMenu, "&UnDo", kNoButton, RasterUndoCommand, true, false},
    {K::Separator, 0, kEditRasterMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 258, kEditRasterMenu, "&Line", kNoButton, RasterToolCommand, true, false},
    {K::Item, 259, kEditRasterMenu, "&Ortho Line", kNoButton, RasterToolCommand, true, false},
    {K::Item, 260, kEditRasterMenu, "&Rectangle", kNoButton, RasterToolCommand, true, false},
    {K::Item, 261, kEditRasterMenu, "&Circle", kNoButton, RasterToolCommand, true, false},
    {K::Item, 262, kEditRasterMenu, "&Arc", kNoButton, RasterToolCommand, true, false},
    {K::Item, 263, kEditRasterMenu, "&Freehand", kNoButton, RasterToolCommand, true, false},
    {K::Item, 264, kEditRasterMenu, "&Point", kNoButton, RasterToolCommand, true, false},
    {K::Item, 265, kEditRasterMenu, "Area", kNoButton, RasterToolCommand, true, false},
    {K::Popup, kPenSizeMenu, kEditRasterMenu, "Pen &Size", kNoButton, nullptr, false, false},
    {K::Item, 165, kPenSizeMenu, "x 1", kNoButton, PenSizeCommand, false, true},
    {K::Item, 166, kPenSizeMenu, "x 2", kNoButton, PenSizeCommand, false, false},
    {K::Item, 167, kPenSizeMenu, "x 3", kNoButton, PenSizeCommand, false, false},
    {K::Item, 168, kPenSizeMenu, "x 4", kNoButton, PenSizeCommand, false, false},
    {K::Item, 169, kPenSizeMenu, "x 5", kNoButton, PenSizeCommand, false, false},
    {K::Separator, 0, kEditRasterMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 106, kEditRasterMenu, "Negative Image", kNoButton, NegativeImageCommand, true, false},
    {K::Item, 152, kEditRasterMenu, "Speckle Removal...", kNoButton, SpeckleCommand, true, false},
    {K::Item, 182, kEditRasterMenu, "Hole Removal...", kNoButton, HoleCommand, true, false},
    {K::Item, 180, kEditRasterMenu, "Thin Image...", kNoButton, ThinCommand, true, false},
    {K::Item, 183, kEditRasterMenu, "Ortho Thin Image...", kNoButton, OrthoThinCommand, true, false},
    {K::Item, 181, kEditRasterMenu, "OutLine Image...", kNoButton, OutlineCommand, true, false},
    {K::Item, 184, kEditRasterMenu, "Thicken Image", kNoButton, ThickenCommand, true, false},
    {K::Item, 176, kEditRasterMenu, "Rotate Image by Degrees...", kNoButton, RotateCommand, true, false},
    {K::Item, 298, kEditRasterMenu, "Rotate Image by Line", kNoButton, RotateByLineCommand, true, false},
    {K::Item, 187, kEditRasterMenu, "Scale Image...", kNoButton, ScaleRasterCommand, true, false},

    // Edit Vector
    {K::Item, 278, kEditVectorMenu, "Vector &Draw Mode", kNoButton, VectorDrawModeCommand, false, false},
    {K::Item, 279, kEditVectorMenu, "Vector &Erase Mode", kNoButton, VectorEraseModeCommand, false, false},
    {K::Item, 164, kEditVectorMenu, "&UnDo", kNoButton, VectorUndoCommand, true, false},
    {K::Separator, 0, kEditVectorMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 267, kEditVectorMenu, "&Line", kNoButton, VectorToolCommand, true, false},
    {K::Item, 268, kEditVectorMenu, "&Ortho Line", kNoButton, VectorToolCommand, true, false},
    {K::Item, 269, kEditVectorMenu, "&Rectangle", kNoButton, VectorToolCommand, true, false},
    {K::Item, 270, kEditVectorMenu, "&Circle", kNoButton, VectorToolCommand, true, false},
    {K::Item, 271, kEditVectorMenu, "&Arc", kNoButton, VectorToolCommand, true, false},
    {K::Item, 272, kEditVectorMenu, "&Freehand", kNoButton, VectorToolCommand, true, false},
    {K::Item, 273, kEditVectorMenu, "&Point", kNoButton, VectorToolCommand, true, false},
    {K::Item, 274, kEditVectorMenu, "Area", kNoButton, VectorToolCommand, true, false},
    {K::Item, 275, kEditVectorMenu, "&Text", kNoButton, VectorToolCommand, true, false},
    {K::Separator, 0, kEditVectorMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 197, kEditVectorMenu, "Move Grab Point", 21, GrabToolCommand, true, false},
    {K::Item, 216, kEditVectorMenu, "Move Grab Point Ortho", 22, GrabToolCommand, true, false},
    {K::Item, 210, kEditVectorMenu, "Split Line", 23, GrabToolCommand, true, false},
    {K::Item, 213, kEditVectorMenu, "Join Vectors", 24, GrabToolCommand, true, false},
    {K::Item, 209, kEditVectorMenu, "Curve to Line", 25, GrabToolCommand, true, false},
    {K::Item, 208, kEditVectorMenu, "Line to Curve", 26, GrabToolCommand, true, false},
    {K::Item, 240, kEditVectorMenu, "Query Vector", 27, GrabToolCommand, true, false},
    {K::Item, 199, kEditVectorMenu, "Attach Grab Points\tA", kNoButton, AttachCommand, false, true},
    {K::Popup, kGrabSnapMenu, kEditVectorMenu, "Grab Snap Distance", kNoButton, nullptr, false, false},
    {K::Item, 202, kGrabSnapMenu, "x 0", kNoButton, GrabSnapCommand, false, false},
    {K::Item, 203, kGrabSnapMenu, "x 1", kNoButton, GrabSnapCommand, false, true},
    {K::Item, 204, kGrabSnapMenu, "x 2", kNoButton, GrabSnapCommand, false, false},
    {K::Item, 205, kGrabSnapMenu, "x 4", kNoButton, GrabSnapCommand, false, false},
    {K::Item, 206, kGrabSnapMenu, "x 8", kNoButton, GrabSnapCommand, false, false},
    {K::Separator, 0, kEditVectorMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 235, kEditVectorMenu, "Make Polylines", kNoButton, MakePolylinesItem, true, false},
    {K::Item, 236, kEditVectorMenu, "Un-Make Polylines", kNoButton, UnmakePolylinesItem, true, false},

    // &View
    {K::Item, 105, kViewMenu, "View &Raster File\tR", 2, ViewCommand, true, false},
    {K::Item, 118, kViewMenu, "View &Vector File\tV", 3, ViewCommand, true, false},
    {K::Item, 119, kViewMenu, "View &Both Files\tB", 4, ViewCommand, true, false},
    {K::Separator, 0, kViewMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 175, kViewMenu, "Window Mode\tW", 1, WindowModeCommand, false, false},
    {K::Popup, kZoomMenu, kViewMenu, "Zoom", kNoButton, nullptr, false, false},
    {K::Item, 219, kZoomMenu, "Extents\tHome", kNoButton, ZoomCommand, false, false},
    {K::Item, 220, kZoomMenu, "In\tM", 5, ZoomCommand, false, false},
    {K::Item, 221, kZoomMenu, "Out\tD", 6, ZoomCommand, false, false},
    {K::Item, 239, kZoomMenu, "Fill\tF", kNoButton, ZoomCommand, false, false},
    {K::Item, 233, kZoomMenu, "Previous\tDel", kNoButton, ZoomCommand, false, false},
    {K::Item, 222, kZoomMenu, "ReDraw\t*", kNoButton, ZoomCommand, false, false},
    {K::Separator, 0, kViewMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 178, kViewMenu, "View Line &Colours\tC", kNoButton, DisplayToggleCommand, false, false},
    {K::Popup, kGrabPointsMenu, kViewMenu, "View Grab Points", kNoButton, nullptr, false, false},
    {K::Item, 198, kGrabPointsMenu, "Line, Arc, Circle, Text\tG", kNoButton, DisplayToggleCommand, false, false},
    {K::Item, 237, kGrabPointsMenu, "Polyline\tP", kNoButton, DisplayToggleCommand, false, false},
    {K::Popup, kGrabSizeMenu, kViewMenu, "Grab Point Size", kNoButton, nullptr, false, false},
    {K::Item, 241, kGrabSizeMenu, "x 1", kNoButton, GrabPointSizeCommand, false, false},
    {K::Item, 242, kGrabSizeMenu, "x 2", kNoButton, GrabPointSizeCommand, false, true},
    {K::Item, 243, kGrabSizeMenu, "x 3", kNoButton, GrabPointSizeCommand, false, false},
    {K::Item, 244, kGrabSizeMenu, "x 4", kNoButton, GrabPointSizeCommand, false, false},
    {K::Item, 245, kGrabSizeMenu, "x 5", kNoButton, GrabPointSizeCommand, false, false},
    {K::Item, 246, kViewMenu, "View &Text Extents\tT", kNoButton, DisplayToggleCommand, false, true},
    {K::Popup, kCursorTypeMenu, kViewMenu, "Cursor Type", kNoButton, nullptr, false, false},
    {K::Item, 249, kCursorTypeMenu, "Pointer", kNoButton, CursorTypeCommand, false, true},
    {K::Item, 250, kCursorTypeMenu, "Guide Line", kNoButton, CursorTypeCommand, false, false},

    // &Type
    {K::Item, 126, kTypeMenu, "&Architectural...", kNoButton, TypeCommand, false, false},
    {K::Item, 134, kTypeMenu, "&Electrical...", kNoButton, TypeCommand, false, false},
    {K::Item, 127, kTypeMenu, "&Mechanical...", kNoButton, TypeCommand, false, false},
    {K::Item, 252, kTypeMenu, "&CNC Profiles...", kNoButton, TypeCommand, false, false},
    {K::Item, 128, kTypeMenu, "Ma&p...", kNoButton, TypeCommand, false, false},
    {K::Item, 129, kTypeMenu, "&Sketch...", kNoButton, TypeCommand, false, false},
    {K::Item, 179, kTypeMenu, "&Outline...", kNoButton, TypeCommand, false, false},
    {K::Item, 135, kTypeMenu, "&User...", kNoButton, TypeCommand, false, false},
    {K::Item, 131, kTypeMenu, "Scan&Line", kNoButton, ScanLineCommand, false, false},

    // &OCR
    {K::Item, 190, kOcrMenu, "OCR &Settings...", kNoButton, OcrSettingsCommand, true, false},
    {K::Item, 217, kOcrMenu, "OCR &Char Size", kNoButton, CharSizeCommand, true, false},
    {K::Item, 201, kOcrMenu, "OCR &Build Strings", kNoButton, BuildStringsCommand, true, false},

    // &Run
    {K::Item, 212, kRunMenu, "&All\tF8", 30, RunCommand, false, false},
    {K::Item, 211, kRunMenu, "&Vectorisation\tF7", 29, RunCommand, false, false},
    {K::Item, 108, kRunMenu, "&OCR\tF6", 28, RunCommand, false, false},
    {K::Separator, 0, kRunMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 282, kRunMenu, "UnDo OCR\tCtrl+F6", kNoButton, RunCommand, true, false},
    {K::Item, 283, kRunMenu, "UnDo Vectorisation\tCtrl+F7", kNoButton, RunCommand, true, false},
    {K::Separator, 0, kRunMenu, "", kNoButton, nullptr, false, false},
    {K::Item, 23, kRunMenu, "&Statistics...", kNoButton, StatisticsCommand, false, false},
    {K::Separator, 0, kRunMenu, "", kNoButton, nullptr, false, false},
    {K::Item, kRefinedVectorisationItem, kRunMenu, "Refined Vectorisation", kNoButton,
     RefinedVectorisationCommand, false, true},

    // &Batch
    {K::Item, 132, kBatchMenu, "Batch &Setup...", kNoButton, BatchSetupCommand, false, false},
    {K::Item, 133, kBatchMenu, "Batch &Run...", kNoButton, BatchRunCommand, false, false},

    // &Help
    {K::Item, 123, kHelpMenu, "&Contents...", kNoButton, HelpCommand, false, false},
    {K::Item, 289, kHelpMenu, "Tutorial...", kNoButton, HelpCommand, false, false},
    {K::Item, 40, kHelpMenu, "&About Drawmill", kNoButton, AboutCommand, false, false},

    // Keys and buttons only.
    {K::NoMenu, 8, 0, "", kNoButton, EscapeCommand, false, false},  // Escape: long passes poll it
    {K::NoMenu, 171, 0, "", 7, RasterEditModeCommand, false, false},
    {K::NoMenu, 172, 0, "", 8, VectorEditModeCommand, false, false},
    {K::NoMenu, 138, 0, "", 9, ToolbarForward, false, false},
    {K::NoMenu, 139, 0, "", 10, ToolbarForward, false, false},
    {K::NoMenu, 163, 0, "", 11, UndoEditCommand, false, false},
    {K::NoMenu, 140, 0, "", 12, ToolbarForward, false, false},
    {K::NoMenu, 141, 0, "", 13, ToolbarForward, false, false},
    {K::NoMenu, 142, 0, "", 14, ToolbarForward, false, false},
    {K::NoMenu, 143, 0, "", 15, ToolbarForward, false, false},
    {K::NoMenu, 144, 0, "", 16, ToolbarForward, false, false},
    {K::NoMenu, 173, 0, "", 17, ToolbarForward, false, false},
    {K::NoMenu, 145, 0, "", 18, ToolbarForward, false, false},
    {K::NoMenu, 147, 0, "", 19, ToolbarForward, false, false},
    {K::NoMenu, 196, 0, "", 20, ToolbarForward, false, false},
    {K::NoMenu, 223, 0, "", kNoButton, PanCommand, false, false},
    {K::NoMenu, 224, 0, "", kNoButton, PanCommand, false, false},
    {K::NoMenu, 227, 0, "", kNoButton, PanCommand, false, false},
    {K::NoMenu, 228, 0, "", kNoButton, PanCommand, false, false},
    {K::NoMenu, 229, 0, "", kNoButton, PanCommand, false, false},
    {K::NoMenu, 230, 0, "", kNoButton, PanCommand, false, false},
    {K::NoMenu, 231, 0, "", kNoButton, PanCommand, false, false},
    {K::NoMenu, 232, 0, "", kNoButton, PanCommand, false, false},
    {K::NoMenu, 247, 0, "", kNoButton, TextDisplayCommand, false, false},
    {K::NoMenu, 251, 0, "", kNoButton, TrainingCommand, false, false},
    {K::NoMenu, 253, 0, "", kNoButton, ZoomCommand, false, false},
    {K::NoMenu, 254, 0, "", kNoButton, OcrRotationCommand, false, false},
    {K::NoMenu, 255, 0, "", kNoButton, OcrRotationCommand, false, false},
    {K::NoMenu, 256, 0, "", kNoButton, OcrRotationCommand, false, false},
    {K::NoMenu, 257, 0, "", kNoButton, OcrRotationCommand, false, false},
    {K::NoMenu, 284, 0, "", kNoButton, ZoomCommand, false, false},
    {K::NoMenu, 285, 0, "", kNoButton, ZoomCommand, false, false},
    {K::NoMenu, 286, 0, "", kNoButton, ZoomCommand, false, false},
    {K::NoMenu, 287, 0, "", kNoButton, NetworksCommand, false, false},
    {K::NoMenu, 288, 0, "", kNoButton, NetworksCommand, false, false},
};

using platform::Accelerator;
// Modifier bits, joined with `|` in the table: Ctrl+Shift+T is 'T' with `kCtrl | kShift`. A key
// may appear more than once as long as its modifiers differ: plain 'T' sends 246, Ctrl+Shift+T
// sends 251.
constexpr int kCtrl = platform::kModCtrl, kShift = platform::kModShift;
// Key code of function key Fn, with n counted from 1: F(6) is kKeyF1 + 5. This relies on the
// platform giving the function keys consecutive codes.
constexpr int F(int n) { return platform::kKeyF1 + n - 1; }

// Columns: key, modifiers, command.
constexpr Accelerator kAccelerators[] = {
    {platform::kKeyEscape, 0, 8},
    {'R', 0, 105},
    {F(6), 0, 108},
    {'V', 0, 118},
    {'B', 0, 119},
    {'W', 0, 175},
    {'C', 0, 178},
    {'G', 0, 198},
    {'A', 0, 199},
    {'0', 0, 202},
    {'1', 0, 203},
    {'2', 0, 204},
    {'4', 0, 205},
    {'8', 0, 206},
    {F(7), 0, 211},
    {F(8), 0, 212},
    {platform::kKeyHome, 0, 219},
    {platform::kKeyNumPlus, 0, 220},
    {platform::kKeyNumMinus, 0, 221},
    {platform::kKeyNumStar, 0, 222},
    {platform::kKeyDown, kCtrl, 223},
    {platform::kKeyPageDown, 0, 223},
    {platform::kKeyUp, kCtrl, 224},
    {platform::kKeyPageUp, 0, 224},
    {platform::kKeyDown, 0, 227},
    {platform::kKeyUp, 0, 228},
    {platform::kKeyLeft, kCtrl, 229},
    {platform::kKeyRight, kCtrl, 230},
    {platform::kKeyLeft, 0, 231},
    {platform::kKeyRight, 0, 232},
    {platform::kKeyDelete, 0, 233},
    {'P', 0, 237},
    {'F', 0, 239},
    {platform::kKeyNumSlash, 0, 239},
    {'T', 0, 246},
    {'?', platform::kKeyChar, 247},
    {'T', kCtrl | kShift, 251},
    {'M', 0, 253},
    {F(5), 0, 253},
    {F(1), 0, 254},
    {F(2), 0, 255},
    {F(3), 0, 256},
    {F(4), 0, 257},
    {F(6), kCtrl, 282},
    {F(7), kCtrl, 283},
    {'D', 0, 284},
    {'Z', 0, 286},
    {'B', kCtrl | kShift, 287},
    {'A', kCtrl | kShift, 288},
    {'L', kCtrl, 298},
};

// One hint per button, in button order.
constexpr std::array<const char*, display::kButtonCount> kHints = {
    "Open Raster File",
    "Window Mode",
    "View Raster Image",
    "View Vector Image",
    "View Both Images",
    "Zoom-In View",
    "Zoom-Out View",
    "Raster Edit Mode",
    "Vector Edit Mode",
    "Draw Mode",
    "Erase Mode",
    "UnDo Edit",
    "Draw or Erase Line",
    "Draw or Erase Ortho Line",
    "Draw or Erase Rectangle",
    "Draw or Erase Circle",
    "Draw or Erase Arc",
    "Draw or Erase Freehand",
    "Draw or Erase Point",
    "Draw or Erase Area",
    "Draw, Erase or Edit Text",
    "Move Vector Grab Point",
    "Ortho Move Vector Grab Point",
    "Insert Grab Point (Split Line into 2 Vectors)",
    "Remove Grab Point (Combine 2 Vectors)",
    "Change Arc to Line Vector",
    "Change Line to Arc Vector",
    "Highlight Vector Path",
    "OCR Viewed Image",
    "Vectorise Viewed Image",
    "Vectorise + OCR Viewed Image",
};

// Runs at compile time only, through the `static_assert` below. It also catches a hint left out of
// `kHints`: the array has one place per button, a missing entry is a null pointer, and reading
// through it is not a constant expression, so the build stops.
constexpr bool HintsFitTheirSlots() {
  for (const char* h : kHints) {
    // Counted by hand because `std::strlen` cannot be used portably in a constant expression.
    std::size_t n = 0;
    while (h[n]) ++n;
    // `>=` rather than `>` leaves room for the terminating zero: a slot of 48 takes at most 47
    // characters. The longest hint now, "Insert Grab Point (Split Line into 2 Vectors)", has 45.
    if (n >= kHintSlot) return false;
  }
  // Reached only when the loop found no hint that fills its slot completely or runs past it.
  return true;
}
// Lengthening a hint past the limit therefore breaks the build instead of cutting or overrunning
// text at run time.
static_assert(HintsFitTheirSlots(), "a toolbar hint is longer than its slot");

// Which commands a toolbar-only command may forward to: in raster edit mode
// and in vector edit mode.
struct Forward {
  // `id` is the toolbar-only command, the other two are the commands it turns into. A 0 means
  // there is no counterpart in that mode; since no command has the id 0, both `CommandAvailable`
  // and `ToolbarForward` take it as "nothing to do".
  int id, raster, vector;
};
// Each row of `kTable` whose handler is `ToolbarForward` needs an entry here, otherwise its button
// would look available while a click did nothing. The pairs are raster tool and vector tool of the
// same shape: 140 gives 258 (raster line) or 267 (vector line). 196, the text button, has no
// raster tool.
constexpr Forward kForwards[] = {
    {138, 276, 278}, {139, 277, 279}, {140, 258, 267}, {141, 259, 268},
    {142, 260, 269}, {143, 261, 270}, {144, 262, 271}, {173, 263, 272},
    {145, 264, 273}, {147, 265, 274}, {196, 0, 275},
};

// A button's command is built when it has a handler and, for a forwarding
// button, when one of its targets has one.
bool ButtonAvailable(int button) {
  // A button number that no row carries gives id 0 here, which the next test turns into false.
  int id = ButtonCommand(button);
  // For a forwarding button this proves little, because `ToolbarForward` itself is always there.
  // The targets have to be asked as well, which the loop below does.
  if (!CommandAvailable(id)) return false;
  // One target is enough, as the button serves both edit modes. Button 9 sends 138, and its raster
  // target 276 is built, so it stays available without the vector tools. Button 20 sends 196,
  // whose only target is 275, so it follows the vector tools' hooks.
  for (const auto& f : kForwards)
    if (f.id == id) return CommandAvailable(f.raster) || CommandAvailable(f.vector);
  // The toolbar's undo has a handler of its own and no row in `kForwards`, so its two possible
  // targets, raster undo 280 and vector undo 164, are named here.
  if (id == 163) return CommandAvailable(280) || CommandAvailable(164);
  // An ordinary button, such as 0 with command 102, is settled by its own handler alone.
  return true;
}

}  // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it,
// or pointers into it, without copying.
std::span<const CommandRow> CommandTable() { return kTable; }

// A linear search that returns the first match, so an id must stay unique over commands and popups
// together; a second row with the same id would never be found. The pointer stays valid for the
// whole run.
const CommandRow* FindCommand(int id) {
  // Separators are stored with id 0. Without this line a search for 0, which elsewhere means "no
  // command", would return the first separator of the File menu.
  if (id == 0) return nullptr;
  for (const auto& r : kTable)
    if (r.Id == id) return &r;
  // Reached for an id that is in no row. Callers have to test for null before they use the result.
  return nullptr;
}

// The answer is worked out anew on each call, because `HandlerBuilt` looks at hooks that are
// filled at run time. An id that is unavailable early in the start-up can become available later,
// but items and buttons already set up do not change until someone enables them again.
bool CommandAvailable(int id) {
  const CommandRow* r = FindCommand(id);
  // Also covers id 0, so callers can pass a missing target straight in.
  if (r == nullptr) return false;
  // Popups have no handler, yet they must count as available, or `EnableItem` could never un-grey
  // a whole menu such as Edit Raster (902). `Dispatch` has to exclude them itself for the same
  // reason.
  if (r->Kind == RowKind::Popup) return true;
  // Two separate conditions: the row may have no handler at all, or it may have one whose module
  // has not filled its hooks yet. The vector tools 267..275 are the second case: their handler is
  // set in the table, and only `HandlerBuilt` holds them back.
  return r->Run != nullptr && HandlerBuilt(id);
}

// Order matters only if two rows had the same key and modifiers. Several keys may share one
// command: Ctrl+Down and Page Down both send 223.
std::span<const platform::Accelerator> AcceleratorTable() { return kAccelerators; }

// Takes real button numbers, from 0 up. Passing `kNoButton` would match the first row without a
// button. Each button number should appear in one row only, since the first match wins: button 12
// gives 140.
int ButtonCommand(int button) {
  for (const auto& r : kTable)
    if (r.Button == button) return r.Id;
  // 0 is the "no command" value that `FindCommand` answers with null, so the result can go
  // straight into `CommandAvailable` or `Dispatch`.
  return 0;
}

// Out-of-range numbers get an empty string, never null, so the caller can show the result without
// a test.
const char* ButtonHint(int button) {
  if (button < 0 || button >= display::kButtonCount) return "";
  // The cast comes after the range test; a negative number turned into `size_t` first would be a
  // huge index.
  return kHints[std::size_t(button)];
}

// Table order is menu order, and each popup's row stands before the rows of its items, so whoever
// builds the menu from this list meets a parent before its children. Keep that order when adding
// rows.
std::vector<platform::MenuEntry> MenuEntries() {
  std::vector<platform::MenuEntry> out;
  for (const auto& r : kTable) {
    // Rows that only a key or a button reaches have no menu and no text, so they must not become
    // blank items.
    if (r.Kind == RowKind::NoMenu) continue;
    platform::MenuEntry e;
    // `NoMenu` has been skipped above, so the last branch can only be a separator.
    e.Kind = r.Kind == RowKind::Popup  ? platform::MenuKind::Popup
             : r.Kind == RowKind::Item ? platform::MenuKind::Item
                                       : platform::MenuKind::Separator;
    e.Id = r.Id;
    // The id of the popup that holds the entry, 0 for the menu bar itself. A nested popup names
    // its parent the same way: Zoom (914) has the View menu (904) here.
    e.Parent = r.Menu;
    e.Text = r.Text;
    // Popups and separators are passed as available; only an item depends on its handler. This is
    // not the start state: `StartGreyed` and `StartChecked` are applied by `ApplyStartState`.
    e.Available = r.Kind != RowKind::Item || CommandAvailable(r.Id);
    out.push_back(e);
  }
  return out;
}

// Checks that the command exists and is built, not whether its menu item is greyed at the moment.
// `ToolbarForward` also comes through here with a target id, so a handler that needs an open image
// has to test for it itself, as `RotateByLineCommand` does.
void Dispatch(int id) {
  const CommandRow* r = FindCommand(id);
  // The null test must come first, as the others use the row. The popup test is needed because
  // `CommandAvailable` is true for popups although their `Run` is null, and calling that would
  // crash.
  if (r == nullptr || r->Kind == RowKind::Popup || !CommandAvailable(id)) return;
  // The id is passed on because many rows share one handler, which tells its commands apart by it:
  // 290..297 all run `AutoSaveCommand`.
  r->Run(id);
}

// A pure lookup: the modes come in as arguments, so the result depends on nothing but them and the
// table. `eraseMode` matters for one button only, 147.
int ForwardTarget(int id, bool rasterMode, bool vectorMode, bool eraseMode) {
  for (const auto& f : kForwards) {
    if (f.id != id) continue;
    // Raster mode is tested first and wins if both flags are set. For 196 this returns 0, so the
    // text button does nothing in raster mode.
    if (rasterMode) return f.raster;
    if (vectorMode) {
      // With vector mode on, 147 gives 274 in erase mode and 0 in draw mode; the other ids give
      // the same target in both.
      if (id == 147 && !eraseMode) return 0;  // the vector area tool only erases
      return f.vector;
    }
    // Neither edit mode is on, so there is no tool to choose.
    return 0;
  }
  // The id is not a forwarding command at all.
  return 0;
}

// Greying always goes through; un-greying only for a command that is available. Callers can
// therefore enable items by what the program's state allows, without knowing which modules are
// built. Works for popup ids as well.
void EnableItem(int id, bool enabled) {
  platform::EnableMenuItem(id, enabled && CommandAvailable(id));
}

// Ticks are set without asking whether the command is built: a greyed item may still show its
// tick, as the default snap distance does at the start.
void CheckItem(int id, bool checked) { platform::CheckMenuItem(id, checked); }

// The range includes both ends, and an empty range (first above last) does nothing. Buttons that
// are not available are skipped, not disabled, so they keep the state they had.
void EnableButtons(int first, int last) {
  // Goes one button at a time because a range may mix available and unavailable ones: of 12..20,
  // button 20 has only a vector target.
  for (int i = first; i <= last; ++i)
    if (ButtonAvailable(i)) display::EnableButtons(i, i);
}

// No availability test is needed here: disabling a button whose command is not built is harmless.
void DisableButtons(int first, int last) { display::DisableButtons(first, last); }

// Only draws the button as pressed; it neither runs its command nor changes whether the button is
// enabled. A button without a built command is not drawn, as that would make it look usable.
void PressButton(int button) {
  if (ButtonAvailable(button))
    platform::DrawToolbarButton(button, platform::ButtonState::Pressed);
}

// The counterpart of `PressButton`, with the same test, so a button that was refused there is left
// alone here too.
void ReleaseButton(int button) {
  if (ButtonAvailable(button))
    platform::DrawToolbarButton(button, platform::ButtonState::Released);
}

// Sets greying and tick of every menu row both ways, so it does not depend on the state before and
// also works as a reset. Items of modules that fill their hooks after this call stay greyed until
// they are enabled again.
void ApplyStartState() {
  for (const auto& r : kTable) {
    // Separators all share id 0 and `NoMenu` rows have no menu item, so there is nothing to grey
    // or tick for them.
    if (r.Kind == RowKind::Separator || r.Kind == RowKind::NoMenu) continue;
    // The table's wish is still subject to `CommandAvailable`: 278 does not start greyed by its
    // row, but it does as long as the vector tools are not built.
    EnableItem(r.Id, !r.StartGreyed);
    // Called for false too, which removes a tick left from before: of the pen sizes only 165, "x
    // 1", ends up ticked.
    CheckItem(r.Id, r.StartChecked);
  }
  // Buttons 0, 1, 5 and 6 start enabled, all others disabled.
  DisableButtons(0, display::kButtonCount - 1);
  // Has to follow the disabling of all buttons, which would otherwise undo it. The four stand for
  // commands 102, 175, 220 and 221, which need no open file to be offered.
  for (int b : {0, 1, 5, 6}) EnableButtons(b, b);
}

}  // namespace shell
