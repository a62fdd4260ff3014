// headless.cpp: the platform without a window, for tests and the command
// line. Everything shown is recorded in the transcript; questions and
// dialogs are answered from the script queue (script.h).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <variant>

#include "platform/headless/script.h"
#include "platform/mirror.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct FileAnswer {
  bool ok = false;
  std::string path;
  int filterIndex = 1;
};
struct DialogAnswer {
  std::string resource;
  std::function<bool(void*)> apply;
};
using Answer = std::variant<bool, FileAnswer, DialogAnswer>;

struct HeadlessState {
  std::deque<Answer> answers;
  std::vector<script::Event> transcript;
  bool strict = true;
  bool lenientYes = false;
  bool echo = false;
  bool escapeLatched = false;
  int unexpected = 0;
  int modalDepth = 0;
  std::function<void(const std::string&)> statusHook;
  std::function<void(int)> progressHook;
};

HeadlessState& State() {
  static HeadlessState s;
  return s;
}

void Record(script::EventKind kind, std::string text, std::string title = {},
            int value = 0) {
  State().transcript.push_back({kind, std::move(text), std::move(title), value});
}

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
    DialogAnswer a = std::get<DialogAnswer>(q.front());
    q.pop_front();
    ok = a.apply(state);
  } else {
    Unexpected("dialog " + resource);
  }
  Record(script::EventKind::Dialog, {}, resource, ok ? 1 : 0);
  return ok;
}

bool RunFileDialog(FileDialog& dialog) {
  FileAnswer a;
  if (!PopAnswer(a)) Unexpected("file dialog \"" + dialog.title + "\"");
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
    yes = State().strict ? false : State().lenientYes;
  }
  Record(script::EventKind::Question, text, title, yes ? 1 : 0);
  if (State().echo)
    std::fprintf(stderr, "%s: %s [%s]\n", title.c_str(), text.c_str(), yes ? "Yes" : "No");
  return yes;
}

void StatusLine(const std::string& text) {
  std::string shown = text.substr(0, kStatusLineChars);
  Record(script::EventKind::Status, shown);
  if (State().statusHook) State().statusHook(shown);
}
void StatusPrompt(const std::string& text) {
  Record(script::EventKind::Prompt, text.substr(0, kStatusLineChars));
}
void ProgressBar(int step) {
  Record(script::EventKind::Progress, {}, {}, step);
  if (State().progressHook) State().progressHook(step);
}
void ViewExtentField(const std::string& text) { Record(script::EventKind::Extent, text); }
void AttachField(const std::string& text) { Record(script::EventKind::Attach, text); }
void WindowTitle(const std::string& text) { Record(script::EventKind::Title, text); }

void WaitCursor(bool) {}
bool EscapePressed() {
  bool was = State().escapeLatched;
  State().escapeLatched = false;
  return was;
}
void EnterModal() { ++State().modalDepth; }
void LeaveModal() { --State().modalDepth; }
int ModalDepth() { return State().modalDepth; }

void DrawToolbarButtonMirror(int, ButtonState) {}
void MenuItemMirror(int) {}

bool OpenFileDialog(FileDialog& dialog) { return RunFileDialog(dialog); }
bool SaveFileDialog(FileDialog& dialog) { return RunFileDialog(dialog); }

bool TileDialog(raster::TileDialogState& state) { return RunDialog("TILE", &state); }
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
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const std::string& PrivateTempDir() {
  static TempDirOwner owner;
  if (owner.path.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/drawmill-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) != nullptr) owner.path = buf.data();
    else owner.path = ".";  // no private folder: fall back to the working folder
  }
  return owner.path;
}

void RepaintWindow() {}

namespace script {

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
}
void SetStrict(bool strict) { State().strict = strict; }
void SetLenientAnswer(bool yes) { State().lenientYes = yes; }
void SetEcho(bool echo) { State().echo = echo; }
void QueueAnswer(bool yes) { State().answers.emplace_back(yes); }
void QueueFileChoice(const std::string& path, int filterIndex) {
  State().answers.emplace_back(FileAnswer{true, path, filterIndex});
}
void QueueFileCancel() { State().answers.emplace_back(FileAnswer{}); }
void QueueDialog(const std::string& resource, std::function<bool(void*)> apply) {
  State().answers.emplace_back(DialogAnswer{resource, std::move(apply)});
}
void PressEscape() { State().escapeLatched = true; }
const std::vector<Event>& Transcript() { return State().transcript; }
void ClearTranscript() { State().transcript.clear(); }
std::vector<Event> EventsOf(EventKind kind) {
  std::vector<Event> out;
  for (const auto& e : State().transcript)
    if (e.kind == kind) out.push_back(e);
  return out;
}
int UnexpectedCount() { return State().unexpected; }
std::size_t PendingAnswers() { return State().answers.size(); }
void SetStatusHook(std::function<void(const std::string&)> hook) {
  State().statusHook = std::move(hook);
}
void SetProgressHook(std::function<void(int)> hook) {
  State().progressHook = std::move(hook);
}

}  // namespace script
}  // namespace platform
