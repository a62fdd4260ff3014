// vector_tool_events.cpp: the mouse and keys of the vector tools: the
// drawing and erasing tools, the grab-point and modify tools, the text
// tool, their commands, Edit Vector "&UnDo", Attach Grab Points and the
// Escape that cancels a drag.
//
// The tools' work is done by vectors::vector_tools, vectors::grab_tools and
// ocr::text_editing; here the mouse is turned into their calls, the
// feedback of a drag is drawn by inverting (so drawing it twice removes it,
// and a move redraws only the lines that follow the mouse), and after an
// edit only the part of the view that changed is redrawn. The status line
// says what the chosen tool wants next.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/drawing.h"
#include "display/view.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_editing.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "shell/command_handlers.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "vectorise/arcs.h"
#include "vectors/grab_tools.h"
#include "vectors/vector_tools.h"
#include "vectors/vector_undo.h"
#include "vectors/vectors_file.h"

namespace shell {
namespace {

using vectors::Pixel;

// Each id here needs a case in `GrabButton`, since `EndGrabTools` releases the button it returns.
constexpr int kGrabTools[] = {197, 216, 210, 213, 209, 208, 240};
constexpr int kRasterTools[] = {258, 259, 260, 261, 262, 263, 264, 265};
constexpr int kDrawingTools[] = {267, 268, 269, 270, 271, 272, 273, 274, 275};

// The toolbar button of a grab tool.
int GrabButton(int tool) {
  // -1 doubles as the answer "not a grab tool" for `IsGrabTool`.
  switch (tool) {
    case 197: return 21;
    case 216: return 22;
    case 210: return 23;
    case 213: return 24;
    case 209: return 25;
    case 208: return 26;
    case 240: return 27;
    default: return -1;
  }
}

bool IsGrabTool(int tool) { return GrabButton(tool) >= 0; }
bool IsDrawingTool(int tool) { return tool >= 267 && tool <= 275; }

int32_t Snap() { return display::gDisplay.GrabSnap; }
// The tick on menu item 199 is itself the setting: `AttachCommand` flips it, and the grab-point
// press and release read it.
bool Attach() { return platform::MenuItemChecked(199); }

// The inverted feedback of a drag: screen line segments.
struct Feedback {
  std::vector<platform::ScreenPoint> lines;  // pairs
  bool shown = false;
  // Compared with the current count to tell whether the inverted lines are still on the canvas.
  uint32_t redraws = 0;  // `ViewRedraws` when it was drawn
};
Feedback gFeedback;
// The fixed ends of the lines that follow a grab-point drag.
std::vector<Pixel> gAttached;

// Takes image pixels and gives the screen centre of the cell that shows them, so feedback and
// highlight lines end on cell centres at any zoom.
platform::ScreenPoint Centre(int32_t x, int32_t y) {
  display::Cell c = display::CellOf(x, y);
  return {c.CentreX, c.CentreY};
}

// The same call draws and removes, so it must run with the very list that was drawn. Inverting
// mode and clipping are switched off again before it returns, or later drawing would be inverted
// or cut off.
void InvertFeedback() {
  if (gFeedback.lines.empty()) return;
  const auto& a = display::gView.ViewArea;
  platform::SetXorMode(true);
  platform::SetPen(platform::kWhite);
  platform::SetClipRect(a.Left, a.Top + 1, a.Right, a.Bottom);
  // Steps by pairs; a last point without a partner is not drawn.
  for (std::size_t i = 0; i + 1 < gFeedback.lines.size(); i += 2)
    platform::DrawLine(gFeedback.lines[i].X, gFeedback.lines[i].Y, gFeedback.lines[i + 1].X,
                       gFeedback.lines[i + 1].Y);
  platform::ResetClip();
  platform::SetXorMode(false);
}

// A whole redraw since the feedback was drawn painted it over.
bool FeedbackOnCanvas() {
  return gFeedback.shown && gFeedback.redraws == display::ViewRedraws();
}

void EraseFeedback() {
  // Inverting lines that a redraw has already painted over would draw them again instead of
  // removing them. The record is cleared in either case.
  if (FeedbackOnCanvas()) {
    InvertFeedback();
    platform::PresentCanvas();
  }
  gFeedback = {};
}

void ShowFeedback(std::vector<platform::ScreenPoint> lines) {
  // The old lines have to go before the list is replaced, since the list is the only record of
  // what was inverted. An empty new list therefore just removes the old feedback.
  if (FeedbackOnCanvas()) InvertFeedback();
  gFeedback.lines = std::move(lines);
  gFeedback.shown = true;
  gFeedback.redraws = display::ViewRedraws();
  InvertFeedback();
  platform::PresentCanvas();
}

// The status line's word on what the tool wants next.
void Prompt(int tool) {
  const auto& f = gShellFlags;
  if (tool == 0) return;
  if (tool == 275 && ocr::gOcrSettings.TextDisplayMode == 1) {
    platform::StatusPrompt("Click on vector text.");
    return;
  }
  if (f.EraseMode && IsDrawingTool(tool)) {
    platform::StatusPrompt(tool == 274 ? "Drag rectangle around vectors to delete."
                                       : "Click on vectors to delete.");
    return;
  }
  const char* text = "";
  switch (tool) {
    case 267: case 268: text = "Drag from the first end of the line to the second."; break;
    case 269: text = "Drag from one corner of the rectangle to the other."; break;
    case 270: text = "Drag across the circle's diameter."; break;
    case 271:
      text = vectors::gVectorTools.ArcPhase == 0 ? "Drag from the arc's start to a point on it."
                                                 : "Drag to the arc's end point.";
      break;
    case 272: text = "Hold the button down and draw."; break;
    case 273: text = "Click where the point goes."; break;
    case 275: text = "Click on a character."; break;
    case 197: case 216: text = "Drag a grab point to its new place."; break;
    case 210: text = "Click on a line where it is to be split."; break;
    case 213: text = "Click where the two vectors meet."; break;
    case 209: text = "Click on an arc."; break;
    case 208: text = "Click on a line on the side it is to bend to."; break;
    case 240: text = "Click on a vector to query it."; break;
    // A tool without a text leaves the status line as it is.
    default: return;
  }
  platform::StatusPrompt(text);
}

// Redraws what an edit changed: the whole view when text changed, else the
// rectangle of the changed entities.
void ShowEdit(const vectors::EditArea& area) {
  // Text is tested first: its edits redraw the whole view even when a rectangle is given as well.
  if (area.Text) {
    display::RedrawView();
    return;
  }
  if (!area.Changed) return;
  // Rounding outward plus one pixel of margin keeps line edges inside the redrawn part: a left of
  // 10.4 becomes 9 and a right of 20.2 becomes 22.
  display::RedrawEdit(int32_t(std::floor(area.Left)) - 1, int32_t(std::floor(area.Top)) - 1,
                      int32_t(std::ceil(area.Right)) + 1, int32_t(std::ceil(area.Bottom)) + 1);
}

// Query Vector's highlight over the entity: black, all its records.
void ShowHighlight() {
  const auto& h = vectors::gGrabTools.Highlighted;
  if (h.empty()) return;
  display::EraseProgramCursor();
  platform::SetPen(platform::kBlack);
  const auto& a = display::gView.ViewArea;
  platform::SetClipRect(a.Left, a.Top + 1, a.Right, a.Bottom);
  // An arc is spread over two records, and seven of their numbers describe it. An arc kind without
  // exactly two records falls through to the plain lines below.
  if (h.front().Kind == vectors::kArc && h.size() == 2) {
    display::DrawArcEntity(h[0].X1, h[0].Y1, h[0].X2, h[1].X1, h[1].Y1, h[1].X2, h[1].Y2);
  } else if (h.front().Kind == vectors::kCircle) {
    platform::ScreenPoint p1 = Centre(int32_t(h[0].X1), int32_t(h[0].Y1)),
                          p2 = Centre(int32_t(h[0].X2), int32_t(h[0].Y2));
    platform::DrawEllipse(p1.X, p1.Y, p2.X, p2.Y);
  } else {
    for (const auto& r : h) {
      platform::ScreenPoint p1 = Centre(int32_t(r.X1), int32_t(r.Y1)),
                            p2 = Centre(int32_t(r.X2), int32_t(r.Y2));
      platform::DrawLine(p1.X, p1.Y, p2.X, p2.Y);
      if (r.Kind == vectors::kPoint) display::DrawGrabMark(p1.X, p1.Y);
    }
  }
  platform::ResetClip();
  platform::PresentCanvas();
}

// A freehand segment drawn at once in the polyline pen.
void DrawSegment(const vectors::EditArea& area, Pixel from, Pixel to) {
  // No change means the move added no segment, so nothing is drawn.
  if (!area.Changed) return;
  // The cursor is lifted before the canvas is drawn on and put back at the last mouse position,
  // but only if it was up before.
  const bool cursorUp = display::ProgramCursorShown();
  display::EraseProgramCursor();
  platform::ScreenPoint a = Centre(from.X, from.Y), b = Centre(to.X, to.Y);
  const auto& v = display::gView.ViewArea;
  platform::SetClipRect(v.Left, v.Top + 1, v.Right, v.Bottom);
  platform::SetPen(display::gDisplay.PolyPen);
  platform::DrawLine(a.X, a.Y, b.X, b.Y);
  platform::ResetClip();
  if (cursorUp) display::DrawProgramCursor(gShellFlags.MouseX, gShellFlags.MouseY,
                                           display::CursorKind::Plain);
  platform::PresentCanvas();
}

bool EditPossible() { return raster::gRasterImage.RasterOpen || vectors::gVectorsWorkFile.VectorsOpen; }

// Starts each drag from empty feedback and attached ends, so nothing is carried over from the last
// one. For the grab-point tools the fixed line ends are gathered once here, and `Drag` reuses them
// at every move.
void Press(int tool, int32_t x, int32_t y) {
  const Pixel p{x, y};
  gFeedback = {};
  gAttached.clear();
  if (!EditPossible()) return;
  if (gShellFlags.DrawMode && (tool == 197 || tool == 216)) {
    gAttached = vectors::AttachedEnds(p, Snap(), Attach());
  } else if (gShellFlags.DrawMode && IsDrawingTool(tool)) {
    vectors::DrawPress(tool, p);
  }
}

// Freehand is the one tool that edits during the drag; the grab-point tools and the arc's second
// drag only show feedback, and their edit waits for `Release`. For other tools this does nothing,
// as the shell's rubber band is enough.
void Drag(int tool, int32_t x0, int32_t y0, int32_t x, int32_t y) {
  if (!EditPossible()) return;
  const auto& f = gShellFlags;
  if (f.DrawMode && tool == vectors::kFreehandTool) {
    // Read before `DrawMove`, because the segment has to start where the stroke stood before this
    // move.
    Pixel from = vectors::gVectorTools.FreehandLast;
    vectors::EditArea a = vectors::DrawMove(tool, {x0, y0}, {x, y});
    DrawSegment(a, from, {x, y});
    return;
  }
  if (f.DrawMode && (tool == 197 || tool == 216)) {
    std::vector<platform::ScreenPoint> lines;
    platform::ScreenPoint to = Centre(x, y);
    // With no attached ends, one line runs from the press to the mouse. Otherwise each fixed end
    // gets its own line: three ends give six points, drawn as three lines.
    if (gAttached.empty()) {
      lines = {Centre(x0, y0), to};
    } else {
      for (Pixel e : gAttached) {
        lines.push_back(Centre(e.X, e.Y));
        lines.push_back(to);
      }
    }
    ShowFeedback(std::move(lines));
    return;
  }
  // In this phase the shell's `BandOf` returns no band, so this feedback is the only one on the
  // view.
  if (f.DrawMode && tool == vectors::kArcTool && vectors::gVectorTools.ArcPhase == 1) {
    // The second drag shows the arc through the chord's ends to the mouse.
    const auto& s = vectors::gVectorTools;
    double cx = 0, cy = 0, r = 0;
    int sense = 0;
    std::vector<platform::ScreenPoint> lines;
    // When no circle passes through the three points the list stays empty, and `ShowFeedback` then
    // removes the arc of the previous move.
    if (vectorise::CircleFrom3Points({s.ArcChord[0].X, s.ArcChord[0].Y},
                                     {s.ArcChord[1].X, s.ArcChord[1].Y}, {x, y}, false, cx, cy,
                                     r, sense) == vectorise::kCircleFound) {
      constexpr int kSteps = 48;
      const double kRad = 3.14159265358979 / 180;
      // Both angles are in degrees between -180 and 180, so their difference may need a full turn
      // added before it is a sweep.
      double a0 = std::atan2(s.ArcChord[0].Y - cy, s.ArcChord[0].X - cx) / kRad;
      double a1 = std::atan2(y - cy, x - cx) / kRad;
      // From the first chord point through the second to the mouse.
      double span = sense == 1 ? a0 - a1 : a1 - a0;
      while (span < 0) span += 360;
      while (span >= 360) span -= 360;
      // `sense` picks the way round. From 170 to -170 degrees, a sense of 1 sweeps 340 downwards;
      // otherwise the difference of -340 becomes 20, and the arc runs upwards from 170 to 190.
      const double dir = sense == 1 ? -1 : 1;
      platform::ScreenPoint prev{};
      // 49 points make 48 segments; the first point only sets `prev`.
      for (int i = 0; i <= kSteps; ++i) {
        const double t = (a0 + dir * span * i / kSteps) * kRad;
        // Each point is rounded to a whole image pixel and then moved to its cell's centre, like
        // the other feedback.
        platform::ScreenPoint p = Centre(int32_t(std::lround(cx + r * std::cos(t))),
                                         int32_t(std::lround(cy + r * std::sin(t))));
        if (i > 0) {
          lines.push_back(prev);
          lines.push_back(p);
        }
        prev = p;
      }
    }
    ShowFeedback(std::move(lines));
  }
}

void Release(int tool, int32_t x0, int32_t y0, int32_t x, int32_t y) {
  // Comes first, even when nothing can be edited, so the inverted lines are gone before the edit
  // is redrawn.
  EraseFeedback();
  if (!EditPossible()) return;
  const auto& f = gShellFlags;
  const Pixel pick{x0, y0}, drop{x, y};
  vectors::EditArea area;
  // Erase mode is tested before draw mode, so a drawing tool in erase mode deletes and does not
  // draw, the text tool included.
  if (f.EraseMode && IsDrawingTool(tool)) {
    // The area tool released on the pixel where it was pressed has no rectangle, and deletes by
    // picking like the other tools.
    if (tool == vectors::kAreaTool && (x0 != x || y0 != y)) area = vectors::AreaErase(pick, drop);
    else area = vectors::PickDelete(pick, Snap());
  } else if (f.DrawMode && tool == vectors::kTextTool) {
    // `EditString` gets its corners sorted: a drag from (40, 30) to (10, 50) is passed as (10, 30)
    // and (40, 50). `EditChar` gets the press and the release as they came.
    int changed = ocr::gOcrSettings.TextDisplayMode == 1
                      ? ocr::EditString(std::min(x0, x), std::min(y0, y), std::max(x0, x),
                                        std::max(y0, y), Snap())
                      : ocr::EditChar(x0, y0, x, y);
    if (changed == 1) display::RedrawView();
  } else if (f.DrawMode && IsDrawingTool(tool)) {
    area = vectors::DrawRelease(tool, pick, drop);
  } else if (tool == 197 || tool == 216) {
    // 197 and 216 share this call and differ only in the third argument, which is true for 216.
    area = vectors::MoveGrabPoint(pick, drop, tool == 216, Snap(), Attach());
  } else if (tool == 213) {
    area = vectors::JoinAt(pick, Snap());
  } else if (IsGrabTool(tool)) {
    // Only 210, 209, 208 and 240 get this far, as the other grab tools are taken above.
    area = vectors::PickModify(tool, pick, Snap());
  }
  ShowEdit(area);
  // The highlight is drawn after the edit's redraw, which could paint over it. The query's text
  // takes the status line, so the usual prompt is skipped.
  if (tool == 240) {
    ShowHighlight();
    const std::string q = vectors::QueryText();
    if (!q.empty()) platform::StatusLine(q);
    return;
  }
  // Repeated after each release because the arc tool's text depends on `ArcPhase`.
  Prompt(tool);
}

}  // namespace

void InstallVectorTools() {
  // The shell passes image pixels. `Release` gets the end of the rubber band, already forced level
  // or upright for tool 268, while `Drag` gets the pixel under the mouse.
  gVectorToolHooks.Press = Press;
  gVectorToolHooks.Drag = Drag;
  gVectorToolHooks.Release = Release;
}

// Resets only what belongs to the grab tools. `ActiveTool` and `WindowMode` are left to the
// caller. The feedback is forgotten here, not erased from the canvas.
void EndGrabTools() {
  for (int id : kGrabTools) {
    CheckItem(id, false);
    ReleaseButton(GrabButton(id));
  }
  vectors::gGrabTools.ModifyToolOn = false;
  vectors::gQueryVectorMode = false;
  gFeedback = {};
}

void VectorToolCommand(int id) {
  ToolCommand(id);
  // `ToolCommand` toggles, so choosing the active tool again switches it off, and then there is
  // nothing to prompt for.
  if (gShellFlags.ActiveTool == id) Prompt(id);
}

void VectorDrawModeCommand(int id) {
  DrawEraseModeCommand(id);
  // The mode command runs first and may leave vector edit mode off; the menus and buttons below
  // are then not touched.
  if (!gShellFlags.VectorEditMode) return;
  for (int t : kRasterTools) {
    EnableItem(t, false);
    CheckItem(t, false);
  }
  CheckItem(276, false);
  CheckItem(277, false);
  for (int t : kDrawingTools) EnableItem(t, true);
  // Follows the loop on purpose: it takes back the enabling of 274 while drawing, since the area
  // tool works only in erase mode.
  EnableItem(274, !gShellFlags.DrawMode);
  EnableButtons(7, 20);
  // Buttons 9 and 10 keep their state. Button 8 is released here with the rest and pressed just
  // below, so the order matters.
  for (int b = 7; b <= 20; ++b)
    if (b != 9 && b != 10) ReleaseButton(b);
  PressButton(8);
  // Undo is greyed only when the undo lists are unused and no mark is set.
  if (!vectors::UndoListsUsed() && vectors::gUndoMark < 0) vectors::EnableUndo(false);
}

// Both modes share one path; `DrawEraseModeCommand` tells them apart by the id.
void VectorEraseModeCommand(int id) { VectorDrawModeCommand(id); }

void GrabToolCommand(int id) {
  auto& f = gShellFlags;
  // Has to be read before `EndAllTools`, which clears the active tool; read later, a second choice
  // of the same tool could not switch it off.
  const bool wasOn = f.ActiveTool == id;
  EndAllTools();
  for (int t : kRasterTools) EnableItem(t, false);
  CheckItem(276, false);
  CheckItem(277, false);
  CheckItem(278, false);
  CheckItem(279, false);
  for (int t : kDrawingTools) EnableItem(t, false);
  DisableButtons(12, 20);
  // When the mode is refused, the command stops with every tool ended and none chosen.
  if (EnterVectorEditMode() != kOk) return;
  // `Press` and `Drag` serve the grab-point tools only in draw mode, so it is switched on here.
  f.DrawMode = true;
  f.EraseMode = false;
  const bool on = !wasOn;
  f.ActiveTool = on ? id : 0;
  CheckItem(id, on);
  if (on) PressButton(GrabButton(id));
  else ReleaseButton(GrabButton(id));
  // Keeps the shell's rule that window mode is on exactly when no tool is active.
  f.WindowMode = !on;
  // These four are the tools that `Release` sends to `PickModify`; the other three leave the flag
  // as it is.
  if (id == 208 || id == 209 || id == 210 || id == 240) vectors::gGrabTools.ModifyToolOn = on;
  if (id == 240) {
    vectors::gQueryVectorMode = on;
    vectors::gGrabTools.QueryHighlight = true;
  }
  if (on) Prompt(id);
}

void AttachCommand(int) {
  const bool on = !platform::MenuItemChecked(199);
  CheckItem(199, on);
  platform::AttachField(on ? "ATON" : "ATOFF");
}

void VectorUndoCommand(int) {
  if (!gShellFlags.VectorEditMode) return;
  // The flag has to be set before the redraw, which runs with the undo pending, and `FinishUndo`
  // closes it only afterwards.
  vectors::gVectorUndo.UndoPending = true;
  display::RedrawView();
  vectors::FinishUndo();
}

void EscapeCommand(int) {
  auto& f = gShellFlags;
  // A zoom-window drag also sets `DragActive`, but belongs to the view and is left alone here.
  if (!f.DragActive || display::gView.Dragging) return;
  // With this cleared, `LeftUp` returns early, so letting go of the button after Escape makes no
  // edit.
  f.DragActive = false;
  // A drag may show the shell's band or this file's inverted lines, so both are removed.
  display::EraseRubberBand();
  EraseFeedback();
  vectors::gVectorTools.FreehandStarted = false;
  platform::StatusLine("Cancelled");
  Prompt(f.ActiveTool);
}

}  // namespace shell
