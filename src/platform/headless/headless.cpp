// headless.cpp: the platform without a window, for tests and the command
// line. Everything shown is recorded in the transcript; questions and
// dialogs are answered from the script queue (script.h).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <filesystem>
#include <variant>

#include "platform/headless/script.h"
#include "common/files.h"
#include "platform/mirror.h"
#include "platform/platform.h"
#include "ocr/text_editing.h"

namespace platform {
namespace {

// The default value stands for Cancel, which is what `QueueFileCancel` queues.
struct FileAnswer {
  bool ok = false;
  std::string path;
  int filterIndex = 1;
};
// `apply` gets the address of the dialog's state as an untyped pointer and must cast it to the
// type that the dialog function passes: for "TILE" that is `raster::TileDialogState`. Its return
// value plays OK (true) or Cancel (false).
struct DialogAnswer {
  std::string resource;
  std::function<bool(void*)> apply;
};
using Answer = std::variant<bool, FileAnswer, DialogAnswer, Choice>;

struct HeadlessState {
  // All kinds of question share this one queue, so answers must be queued in the order in which
  // the program will ask.
  std::deque<Answer> answers;
  std::vector<script::Event> transcript;
  // In strict mode a question without a fitting answer is counted and reported on stderr.
  // `lenientYes` has an effect only when strict mode is off.
  bool strict = true;
  bool lenientYes = false;
  bool echo = false;
  bool escapeLatched = false;
  int unexpected = 0;
  int modalDepth = 0;
  std::function<void(const std::string&)> statusHook;
  std::function<void(int)> progressHook;
};

// The state is built on first use, so it is ready even for a call made while other static objects
// are being constructed.
HeadlessState& State() {
  static HeadlessState s;
  return s;
}

void Record(script::EventKind kind, std::string text, std::string title = {},
            int value = 0) {
  State().transcript.push_back({kind, std::move(text), std::move(title), value});
}

// This only reports. The caller goes on with its own fallback answer, so a missing answer never
// stops the run.
void Unexpected(const std::string& what) {
  auto& s = State();
  if (s.strict) {
    ++s.unexpected;
    std::fprintf(stderr, "headless platform: unexpected %s\n", what.c_str());
  }
}

// Pops the next answer if it has type T; otherwise leaves the queue alone.
template <class T>
bool PopAnswer(T& out) {
  // An answer of another type at the front blocks those behind it. With a yes/no answer queued
  // before a file choice, a file dialog that comes first finds nothing, and both answers stay
  // queued.
  auto& q = State().answers;
  if (q.empty() || !std::holds_alternative<T>(q.front())) return false;
  out = std::get<T>(q.front());
  q.pop_front();
  return true;
}

bool RunDialog(const std::string& resource, void* state) {
  auto& q = State().answers;
  bool ok = false;
  if (!q.empty() && std::holds_alternative<DialogAnswer>(q.front()) &&
      std::get<DialogAnswer>(q.front()).resource == resource) {
    // The answer is copied and removed before it runs, so `apply` may queue answers or open
    // another dialog itself without disturbing the element in use.
    DialogAnswer a = std::get<DialogAnswer>(q.front());
    q.pop_front();
    ok = a.apply(state);
  } else {
    // Without a fitting answer the state stays as the caller set it and the dialog counts as
    // cancelled.
    Unexpected("dialog " + resource);
  }
  // The event is recorded after `apply`, so whatever happens inside the dialog stands before it in
  // the transcript.
  Record(script::EventKind::Dialog, {}, resource, ok ? 1 : 0);
  return ok;
}

bool RunFileDialog(FileDialog& dialog) {
  FileAnswer a;
  if (!PopAnswer(a)) Unexpected("file dialog \"" + dialog.title + "\"");
  // On Cancel the caller's path and filter index are left alone.
  if (a.ok) {
    dialog.path = a.path;
    dialog.filterIndex = a.filterIndex;
  }
  Record(script::EventKind::FileDialog, a.path, dialog.title, a.ok ? 1 : 0);
  return a.ok;
}

// Removes the private folder and everything in it when the process ends.
struct TempDirOwner {
  std::string path;
  ~TempDirOwner() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

void MessageBox(const std::string& text, const std::string& title, Icon) {
  Record(script::EventKind::Message, text, title);
  if (State().echo) std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

bool AskYesNo(const std::string& text, const std::string& title, Icon) {
  bool yes = false;
  if (!PopAnswer(yes)) {
    Unexpected("question \"" + title + "\"");
    // An unanswered question is always No in strict mode.
    yes = State().strict ? false : State().lenientYes;
  }
  Record(script::EventKind::Question, text, title, yes ? 1 : 0);
  if (State().echo)
    std::fprintf(stderr, "%s: %s [%s]\n", title.c_str(), text.c_str(), yes ? "Yes" : "No");
  return yes;
}

Choice AskSaveDiscardCancel(const std::string& text, const std::string& title) {
  Choice c = Choice::Cancel;
  if (!PopAnswer(c)) {
    Unexpected("question \"" + title + "\"");
    // The command line never keeps a question waiting: lenient Yes means
    // going on without saving.
    c = State().strict ? Choice::Cancel : State().lenientYes ? Choice::Discard : Choice::Cancel;
  }
  // The transcript keeps the choice as a number: 2 for Save, 1 for Discard and 0 for Cancel. A
  // yes/no question records only 1 or 0.
  const int value = c == Choice::Save ? 2 : c == Choice::Discard ? 1 : 0;
  Record(script::EventKind::Question, text, title, value);
  if (State().echo) {
    const char* shown = c == Choice::Save ? "Save" : c == Choice::Discard ? "Discard" : "Cancel";
    std::fprintf(stderr, "%s: %s [%s]\n", title.c_str(), text.c_str(), shown);
  }
  return c;
}

void StatusLine(const std::string& text) {
  // The text is cut before it is recorded, so the transcript and the hook see the same string.
  std::string shown = text.substr(0, kStatusLineChars);
  Record(script::EventKind::Status, shown);
  // The hook runs inside the caller's call and may act on the program. If it calls
  // `script::PressEscape` at the first status line of the training loop, `TrainNetwork` stops
  // after that step.
  if (State().statusHook) State().statusHook(shown);
}
void StatusPrompt(const std::string& text) {
  // Prompts have their own event kind and do not reach the status hook.
  Record(script::EventKind::Prompt, text.substr(0, kStatusLineChars));
}
void ProgressBar(int step) {
  Record(script::EventKind::Progress, {}, {}, step);
  if (State().progressHook) State().progressHook(step);
}
void ViewExtentField(const std::string& text) { Record(script::EventKind::Extent, text); }
void AttachField(const std::string& text) { Record(script::EventKind::Attach, text); }
void CoordinateField(const std::string&) {}
namespace {
// The folder is only kept for `FileDialogFolder`; the scripted file dialogs take their path from
// the queued answer alone.
std::string gDialogFolder;
}  // namespace
void SetFileDialogFolder(const std::string& folder) { gDialogFolder = folder; }
std::string FileDialogFolder() { return gDialogFolder; }
void SetRecentFiles(const std::vector<std::string>&) {}
void SetScrollPage(bool, int32_t, int32_t, int32_t) {}
void WindowTitle(const std::string& text) { Record(script::EventKind::Title, text); }

void WaitCursor(bool) {}
// Reading the latch clears it, so one `PressEscape` stops one loop. A press made before the loop
// starts waits until the first poll.
bool EscapePressed() {
  bool was = State().escapeLatched;
  State().escapeLatched = false;
  return was;
}
// Calls must be paired with `LeaveModal`, because the depth is a plain counter without a lower
// limit.
void EnterModal() { ++State().modalDepth; }
void LeaveModal() { --State().modalDepth; }
int ModalDepth() { return State().modalDepth; }

void DrawToolbarButtonMirror(int, ButtonState) {}
void MenuItemMirror(int) {}

bool OpenFileDialog(FileDialog& dialog) { return RunFileDialog(dialog); }
bool SaveFileDialog(FileDialog& dialog) { return RunFileDialog(dialog); }

bool TileDialog(raster::TileDialogState& state) { return RunDialog("TILE", &state); }
bool ThresholdDialog(raster::ThresholdDialogState& state) {
  return RunDialog("THRESHOLD", &state);
}
// This box has nothing to answer, so it takes no entry from the queue and is always recorded with
// the value 1.
void FileErrorDialog() {
  Record(script::EventKind::Dialog, {}, "FILEERROR", 1);
  if (State().echo)
    std::fprintf(stderr,
                 "Drawmill File Error: Drawmill converts mono (black and white) images.\n"
                 "  You may be trying to load a colour or greyscale image\n"
                 "  or an image format that Drawmill does not understand.\n");
}
bool SettingsDialog(settings::SettingsDialogState& state) {
  return RunDialog("SETTINGS", &state);
}

void ShowHelp(int topic) { Record(script::EventKind::Help, {}, {}, topic); }

int64_t ClockMs() {
  using namespace std::chrono;
  // The steady clock never runs backwards, but its zero point is arbitrary: only differences
  // between two readings are a meaningful time.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const std::string& PrivateTempDir() {
  static TempDirOwner owner;
  if (owner.path.empty()) {
    // The folder is made at the first call and its name kept for later ones, so a change of TMPDIR
    // after that has no effect. An empty TMPDIR counts as unset.
    const char* base = std::getenv("TMPDIR");
    // Also removes the folders that killed runs left behind.
    owner.path = common::MakePrivateTempDir(base && *base ? base : "/tmp", "drawmill-");
    if (owner.path.empty()) owner.path = ".";  // no private folder: the working folder
  }
  return owner.path;
}

void RepaintWindow() {}

namespace script {

// This brings back strict mode and drops pending answers, the transcript, timers and window
// events. The hooks, the draw log, the cursor position and the character width outlive it, so code
// that changes one of them has to restore it itself.
void Reset() {
  auto& s = State();
  s.answers.clear();
  s.transcript.clear();
  s.strict = true;
  s.lenientYes = false;
  s.echo = false;
  s.escapeLatched = false;
  s.unexpected = 0;
  s.modalDepth = 0;
  ClearTimers();
}
void SetStrict(bool strict) { State().strict = strict; }
void SetLenientAnswer(bool yes) { State().lenientYes = yes; }
void SetEcho(bool echo) { State().echo = echo; }
void QueueAnswer(bool yes) { State().answers.emplace_back(yes); }
void QueueChoice(Choice choice) { State().answers.emplace_back(choice); }
void QueueFileChoice(const std::string& path, int filterIndex) {
  State().answers.emplace_back(FileAnswer{true, path, filterIndex});
}
void QueueFileCancel() { State().answers.emplace_back(FileAnswer{}); }
// `resource` must equal the name the dialog function uses, such as "THRESHOLD"; otherwise the
// answer stays at the front and the dialog counts as unexpected.
void QueueDialog(const std::string& resource, std::function<bool(void*)> apply) {
  State().answers.emplace_back(DialogAnswer{resource, std::move(apply)});
}
void PressEscape() { State().escapeLatched = true; }
// The reference is to the live list. New events can move its elements, so do not hold on to a
// single event while the program runs; `EventsOf` returns copies.
const std::vector<Event>& Transcript() { return State().transcript; }
void ClearTranscript() { State().transcript.clear(); }
std::vector<Event> EventsOf(EventKind kind) {
  std::vector<Event> out;
  for (const auto& e : State().transcript)
    if (e.kind == kind) out.push_back(e);
  return out;
}
// The count stays at 0 in lenient mode, where nothing is reported.
int UnexpectedCount() { return State().unexpected; }
// A number above 0 after a run means that some questions were not asked, or came in another order
// than the answers.
std::size_t PendingAnswers() { return State().answers.size(); }
void SetStatusHook(std::function<void(const std::string&)> hook) {
  State().statusHook = std::move(hook);
}
void SetProgressHook(std::function<void(int)> hook) {
  State().progressHook = std::move(hook);
}

}  // namespace script
}  // namespace platform

// ---------------------------------------------------------------------------
// The desktop seam without a window: drawing calls are recorded in the draw
// log, window state (menus, timers, scroll bars, cursor) is ignored or
// recorded, dialogs are answered from the script queue.
namespace platform {
namespace {

struct DrawState {
  std::vector<script::DrawCall> log;
  bool cursorInside = false;
  int32_t cursorX = 0, cursorY = 0;
  int32_t charWidth = 6;
  // The starting value is larger than any index, so `HintShowing` is false until a first hint has
  // been given.
  std::size_t hintAt = std::size_t(-1);  // transcript index of the last hint
  WindowEvents events;
  std::map<int, int> timers;  // running timers: id -> period, ms
};
DrawState& Drawing() {
  static DrawState s;
  return s;
}
// The values have no names in the log. Their order within each call below is what a reader of the
// log relies on, so it must not change unnoticed.
void Log(script::DrawOp op, std::vector<double> values, std::string text = {}) {
  Drawing().log.push_back({op, std::move(values), std::move(text)});
}
// The colour is packed as 0xRRGGBB: R = 255, G = 128, B = 0 gives 16744448. A double holds such a
// number exactly.
double ColourValue(Rgb c) { return double((c.R << 16) | (c.G << 8) | c.B); }

}  // namespace

void BuildMenuBar(const std::vector<MenuEntry>&) {}
void SetAccelerators(const std::vector<Accelerator>&) {}
void SetToolbarLayout(const ToolbarLayout&) {}
void SetWindowEvents(const WindowEvents& events) { Drawing().events = events; }
void SetScrollBar(bool vertical, int32_t maximum, int32_t position) {
  Log(script::DrawOp::ScrollBar, {vertical ? 1.0 : 0.0, double(maximum), double(position)});
}
void SetCursorShape(CursorShape shape) {
  Log(script::DrawOp::Cursor, {shape == CursorShape::Invisible ? 1.0 : 0.0});
}
// The position is filled in even when the cursor is outside; only the return value tells the two
// cases apart.
bool CursorPosition(int32_t& x, int32_t& y) {
  x = Drawing().cursorX;
  y = Drawing().cursorY;
  return Drawing().cursorInside;
}
// Moving the cursor does not change whether it counts as inside the window;
// `script::SetCursorPosition` sets that, and does so without a log entry.
void MoveCursorTo(int32_t x, int32_t y) {
  Drawing().cursorX = x;
  Drawing().cursorY = y;
  Log(script::DrawOp::MoveCursor, {double(x), double(y)});
}
// A hint is recorded like a status line but does not call the status hook.
void StatusHint(const std::string& text) {
  Record(script::EventKind::Status, text.substr(0, kStatusLineChars));
  // This must directly follow the recording, while the hint is still the last event.
  Drawing().hintAt = State().transcript.size() - 1;
}
bool HintShowing() {
  const auto& t = State().transcript;
  std::size_t at = Drawing().hintAt;
  if (at >= t.size()) return false;
  // Only a later status line or prompt replaces a hint. With the hint at index 4, a progress event
  // at 5 leaves it showing and a status line at 6 ends it.
  for (std::size_t i = at + 1; i < t.size(); ++i)
    if (t[i].kind == script::EventKind::Status || t[i].kind == script::EventKind::Prompt)
      return false;
  return true;
}
// Starting a timer that already runs replaces its period. No time passes here by itself: a timer
// fires only through `script::FireTimer`.
void StartTimer(int id, int milliseconds) { Drawing().timers[id] = milliseconds; }
void StopTimer(int id) { Drawing().timers.erase(id); }
void CloseMainWindow() {}

void SetClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  Log(script::DrawOp::Clip, {double(l), double(t), double(r), double(b)});
}
void ResetClip() { Log(script::DrawOp::ResetClip, {}); }
void SetPen(Rgb c) { Log(script::DrawOp::Pen, {ColourValue(c)}); }
void SetXorMode(bool on) { Log(script::DrawOp::Xor, {on ? 1.0 : 0.0}); }
void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, Rgb c) {
  Log(script::DrawOp::Fill, {double(l), double(t), double(r), double(b), ColourValue(c)});
}
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Log(script::DrawOp::Line, {double(x1), double(y1), double(x2), double(y2)});
}
void DrawRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  Log(script::DrawOp::Rect, {double(l), double(t), double(r), double(b)});
}
void DrawEllipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  Log(script::DrawOp::Ellipse, {double(l), double(t), double(r), double(b)});
}
void DrawArc(int32_t l, int32_t t, int32_t r, int32_t b, double start, double span) {
  Log(script::DrawOp::Arc, {double(l), double(t), double(r), double(b), start, span});
}
void DrawPolyline(const ScreenPoint* points, std::size_t count) {
  std::vector<double> v;
  // The points are flattened in order, so (1, 2) and (3, 4) are logged as 1, 2, 3, 4.
  for (std::size_t i = 0; i < count; ++i) {
    v.push_back(points[i].X);
    v.push_back(points[i].Y);
  }
  Log(script::DrawOp::Polyline, std::move(v));
}
void DrawFocusRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  Log(script::DrawOp::FocusRect, {double(l), double(t), double(r), double(b)});
}
void DrawText(int32_t x, int32_t y, const std::string& text, int32_t height, int32_t escapement,
              Rgb colour) {
  Log(script::DrawOp::Text,
      {double(x), double(y), double(height), double(escapement), ColourValue(colour)}, text);
}
void TextExtent(const std::string& text, int32_t height, int32_t& width, int32_t& textHeight) {
  // Every byte has the same width, so layouts do not depend on installed fonts: "abc" at the
  // default width of 6 measures 18.
  width = int32_t(text.size()) * Drawing().charWidth;
  textHeight = height;
}
void BlitMono(const MonoBlit& b) {
  Log(script::DrawOp::Blit,
      {double(b.Left), double(b.Top), double(b.Right), double(b.Bottom), b.Scale,
       double(b.OriginX), double(b.OriginY), double(b.ScreenX), double(b.ScreenY),
       double(int(b.Op))});
}
void PresentCanvas() { Log(script::DrawOp::Present, {}); }

void StatsDialog(const vectorise::RunStatistics& statistics) {
  // `RunDialog` takes a plain pointer, hence the cast. The caller passed the statistics as const,
  // so a queued answer should only read them.
  RunDialog("STATS", const_cast<vectorise::RunStatistics*>(&statistics));
}
void ResultsMessageDialog(int32_t& resultsOff) { RunDialog("VECTRESULTS", &resultsOff); }
void AboutDialog(const std::string&, const std::string&) {
  Record(script::EventKind::Dialog, {}, "ABOUT", 1);
}

namespace script {
const std::vector<DrawCall>& DrawLog() { return Drawing().log; }
void ClearDrawLog() { Drawing().log.clear(); }
std::vector<DrawCall> DrawCallsOf(DrawOp op) {
  std::vector<DrawCall> out;
  for (const auto& c : Drawing().log)
    if (c.Op == op) out.push_back(c);
  return out;
}
int TimerPeriod(int id) {
  auto it = Drawing().timers.find(id);
  // A period of 0 stands for a timer that is not running.
  return it == Drawing().timers.end() ? 0 : it->second;
}
// The timer has to be running and a handler set, or nothing is called. Firing leaves the timer
// running, as a periodic one, unless the handler stops it.
bool FireTimer(int id) {
  const auto& d = Drawing();
  if (!d.timers.count(id) || d.events.Timer == nullptr) return false;
  d.events.Timer(id);
  return true;
}
// The window events go too, so `FireTimer` returns false until both `SetWindowEvents` and
// `StartTimer` have been called again.
void ClearTimers() {
  Drawing().timers.clear();
  Drawing().events = WindowEvents{};
}
void SetCursorPosition(bool inside, int32_t x, int32_t y) {
  Drawing().cursorInside = inside;
  Drawing().cursorX = x;
  Drawing().cursorY = y;
}
void SetTextCharWidth(int32_t width) { Drawing().charWidth = width; }
}  // namespace script

}  // namespace platform

// More dialogs: answered from the script queue like the others.
namespace platform {

// The state names its own resource, so the queued answer has to carry that same name.
bool FieldsDialog(FieldsDialogState& state) { return RunDialog(state.Resource, &state); }
bool OcrSettingsDialog(ocr::OcrSettingsDialogState& state) {
  return RunDialog("OCRSETTINGS", &state);
}
void BatchSetupDialog(settings::BatchSetupState& state) { RunDialog("BATCHSETUP", &state); }
bool SaveFileDialogConfirm(FileDialog& dialog) { return RunFileDialog(dialog); }

}  // namespace platform

namespace platform {

// The queued answer plays the user: it edits the state and, for OK, calls
// `vectors::ScaleDialogOk` as the desktop dialog does.
bool VectorScaleDialog(vectors::ScaleDialogState& state) { return RunDialog("SCALEVECTOR", &state); }

// The text tool's boxes: the queued answer edits the state as the user
// would; false (or `Cancelled`) is Cancel.
bool CharInDialog(ocr::CharDialogState& state) { return RunDialog("OCRCHARIN", &state); }
bool StringInDialog(ocr::StringDialogState& state) {
  // `Cancelled` is read after the answer has edited the state. An answer that returns true but
  // sets it is recorded with the value 1, although the caller gets false.
  return RunDialog("OCRSTRINGIN", &state) && !state.Cancelled;
}

}  // namespace platform
