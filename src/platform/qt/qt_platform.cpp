// qt_platform.cpp: the platform of the desktop program: messages and
// questions, status fields, busy state and the Escape latch, menus and the
// accelerator table, toolbar state, file dialogs, timers, cursor, scroll
// bars, clock and the private temporary folder.
//
// While a shell handler runs (a command may run for minutes), input meant
// for the main window is held back so that no second command starts inside
// the first; an Escape press seen then is latched for `EscapePressed`.
// Dialogs opened by the command still get their input.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QSpacerItem>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <variant>

#include "platform/mirror.h"
#include "common/files.h"
#include "platform/qt/qt_internal.h"

namespace platform::qt {
namespace {

// Holds back input to the main window while a handler runs, latching
// Escape; offers other key presses to the accelerator table.
class InputFilter : public QObject {
 public:
  // Returning true swallows an event, false lets it go on to its target. What isn't input, arrives
  // before there is a main window, or is aimed at a widget of another window passes untouched,
  // which is how dialogs keep working. The depth test stands before the accelerator offer, so a
  // key pressed during a command can't start another one.
  bool eventFilter(QObject* target, QEvent* e) override {
    auto& s = State();
    const auto type = e->type();
    const bool input = type == QEvent::KeyPress || type == QEvent::KeyRelease ||
                       type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
                       type == QEvent::Wheel || type == QEvent::ShortcutOverride;
    if (!input || !s.window) return false;
    // Qt also sends input to objects that are not widgets, such as the native window behind a
    // widget. The cast gives null for those, and the event is judged when it reaches a widget.
    auto* w = qobject_cast<QWidget*>(target);
    const bool toMain = w && w->window() == s.window;
    if (!toMain) return false;
    if (s.commandDepth > 0) {
      if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
        s.escapeLatched = true;
      // Held input is dropped, not queued: nothing typed or clicked during a command is replayed
      // when it ends.
      return true;
    }
    if (type == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // Keys with Alt drive the menu bar; the rest go to the table first.
      if (OfferAccelerator(k->key(), k->modifiers(), k->text())) return true;
    }
    return false;
  }
};

// Warning and Exclamation share one Qt icon. The return after the switch serves a value outside
// the enumerators.
QMessageBox::Icon ToQIcon(Icon icon) {
  switch (icon) {
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
  }
  return QMessageBox::Warning;
}

// The length is passed along, so a zero byte inside the text doesn't end it.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Blocks in a nested event loop until the box is closed. The modal count is raised around that
// loop, so code run from it can see through `ModalDepth` that a box is up.
void ShowMessageNow(const std::string& text, const std::string& title, Icon icon) {
  EnterModal();
  QMessageBox box(ToQIcon(icon), Q(title), Q(text), QMessageBox::Ok, State().window);
  FitTitle(box);
  box.exec();
  LeaveModal();
}

// A filter row for QFileDialog: the shown name, its patterns in both cases
// (file names on this system keep their case), the patterns hidden.
QString QtFilter(const std::string& name, const std::string& pattern) {
  // "Plans" with "*.abc;*.*" gives "Plans (*.abc *.ABC *.*)": a pattern that upper case doesn't
  // change is listed once, and empty parts from a stray semicolon are skipped.
  QStringList parts;
  for (const QString& p : Q(pattern).split(';', Qt::SkipEmptyParts)) {
    parts << p;
    if (p.toUpper() != p) parts << p.toUpper();
  }
  return Q(name) + " (" + parts.join(' ') + ")";
}

// `d` carries the request in and the choice out. Its path and filter index are written only when a
// file was accepted, so after false the caller still has its old values. The filter index counts
// from 1.
bool RunFileDialog(FileDialog& d, bool save, bool confirmOverwrite) {
  if (test::TestMode()) {
    std::string path;
    int index = 1;
    bool ok = false;
    if (!test::PopFileChoice(path, index, ok)) {
      // A dialog no test has scripted is counted as unexpected and then acts like a cancelled one.
      test::RecordUnexpected("file dialog \"" + d.title + "\"");
      return false;
    }
    if (ok) {
      d.path = path;
      d.filterIndex = index;
    }
    return ok;
  }
  QFileDialog dialog(State().window, Q(d.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A save, or an open with `mayCreate`, may name a file that doesn't exist yet; a plain open may
  // not.
  dialog.setFileMode(save || d.mayCreate ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save && !confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  QStringList filters;
  for (const auto& [name, pattern] : d.filters) filters << QtFilter(name, pattern);
  dialog.setNameFilters(filters);
  // Index 2 selects `filters[1]`. An index outside the list is ignored, and the dialog keeps its
  // own first choice.
  if (d.filterIndex >= 1 && d.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[d.filterIndex - 1]);
  if (!d.defaultExtension.empty()) dialog.setDefaultSuffix(Q(d.defaultExtension));
  // The folder last used, unless the path brings its own.
  const bool pathHasFolder = d.path.find('/') != std::string::npos;
  if (!pathHasFolder && !State().dialogFolder.isEmpty()) dialog.setDirectory(State().dialogFolder);
  if (!d.path.empty()) dialog.selectFile(Q(d.path));
  // Room for the name, size, type and date columns.
  dialog.resize(std::max(dialog.width(), 960), std::max(dialog.height(), 600));
  EnterModal();
  const bool ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  LeaveModal();
  if (!ok) return false;
  d.path = dialog.selectedFiles().front().toStdString();
  // Remembered only after an accepted choice, so a cancelled dialog doesn't move the starting
  // folder of the next one.
  State().dialogFolder = QFileInfo(dialog.selectedFiles().front()).absolutePath();
  d.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
  // `indexOf` gives -1 for a filter it can't find, which becomes 0 above; the caller then gets 1,
  // the first filter.
  if (d.filterIndex < 1) d.filterIndex = 1;
  return true;
}

// Brings the Qt menu into line with the menu state held by the platform. The id is looked up among
// the popups first, then among the commands; an unknown id does nothing. An entry is enabled only
// if both its state and its availability allow it. Popups have no availability entry, so the
// default of true leaves them to the state alone.
void MirrorAction(int id) {
  auto& s = State();
  const bool enabled = MenuItemEnabled(id) && s.available.value(id, true);
  if (QMenu* m = s.popups.value(id, nullptr)) {
    m->menuAction()->setEnabled(enabled);
    return;
  }
  QAction* a = s.actions.value(id, nullptr);
  if (!a) return;
  a->setEnabled(enabled);
  const bool checked = MenuItemChecked(id);
  // The action is checkable only while it is checked, so an unchecked item shows no empty check
  // box. Checkable is set first because a check mark needs it.
  a->setCheckable(checked);
  a->setChecked(checked);
}

struct TempDirOwner {
  std::string path;
  ~TempDirOwner() {
    if (path.empty()) return;
    // With an error code, a folder that can't be removed is passed over; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

// Call it once the title is set and before the box runs. The spacer has no height and spans all
// columns of a new last row, so it only widens the box. The layout takes ownership of it. A box
// whose layout isn't a grid is left as it is.
void FitTitle(QMessageBox& box) {
  // A message box takes its width from its text; a spacer row keeps it as
  // wide as its title needs.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The one state shared by the functions of the Qt platform, built on the first call.
QtState& State() {
  static QtState s;
  return s;
}

// Runs a shell handler with the depth count raised, which is what makes the input filter hold back
// the main window. Calls may nest: only the outermost one clears the Escape latch at its start, so
// a press meant for the whole command isn't lost when a handler runs another.
void RunCommand(const std::function<void()>& handler) {
  auto& s = State();
  if (s.commandDepth == 0) s.escapeLatched = false;
  ++s.commandDepth;
  handler();
  --s.commandDepth;
  // A command that left the wait cursor up (a run stopped by the memory
  // message does) puts it down when it ends.
  if (s.commandDepth == 0 && s.waitCursor) WaitCursor(false);
}

// Installed on the application, the filter sees events before their targets do. It is static
// because Qt keeps only a pointer to it, and the application object must exist before the call.
void InstallInputFilter() {
  static InputFilter filter;
  qApp->installEventFilter(&filter);
}

void SetHelpFolder(const std::string& folder) { State().helpFolder = folder; }

// The picture comes from the resources built into the program. The conversion gives 32-bit pixels
// with alpha, whatever format the loader chose.
void LoadButtonBitmap() {
  State().buttons = QImage(":/drawmill/buttons.xpm").convertToFormat(QImage::Format_ARGB32);
}

}  // namespace platform::qt

namespace platform {
using qt::Q;
using qt::State;

// Takes one of three routes: put off during a paint, recorded in test mode, otherwise shown at
// once. A caller can't count on the user having read the text on return, since the first route
// comes back immediately.
void MessageBox(const std::string& text, const std::string& title, Icon icon) {
  // Never from inside a paint event: shown once the paint is over.
  if (State().paintDepth > 0) {
    // The strings are captured by value because the caller's may be gone when the timer fires. The
    // call then starts again from the top, so test mode still records the message, but only once
    // the event loop has run.
    QTimer::singleShot(0, [text, title, icon] { MessageBox(text, title, icon); });
    return;
  }
  if (qt::test::TestMode()) {
    qt::test::RecordMessage(title, text);
    return;
  }
  qt::ShowMessageNow(text, title, icon);
}

// Anything but a click on Yes counts as no: a closed box, a question during a paint, or a test
// without a queued answer. In test mode the question is recorded whether or not an answer was
// waiting.
bool AskYesNo(const std::string& text, const std::string& title, Icon icon) {
  if (qt::test::TestMode()) {
    bool yes = false;
    if (!qt::test::PopAnswer(yes)) qt::test::RecordUnexpected("question \"" + title + "\"");
    qt::test::RecordMessage(title, text);
    return yes;
  }
  if (State().paintDepth > 0) return false;  // no question from a paint event
  EnterModal();
  QMessageBox box(qt::ToQIcon(icon), Q(title), Q(text), QMessageBox::Yes | QMessageBox::No,
                  State().window);
  qt::FitTitle(box);
  const bool yes = box.exec() == QMessageBox::Yes;
  LeaveModal();
  return yes;
}

// Cancel is the answer whenever the user's wish isn't known: no queued choice, a paint in
// progress, or a box closed with Escape. A caller that stops on Cancel thus loses no work by such
// a default. Enter takes Save.
Choice AskSaveDiscardCancel(const std::string& text, const std::string& title) {
  if (qt::test::TestMode()) {
    Choice c = Choice::Cancel;
    if (!qt::test::PopChoice(c)) qt::test::RecordUnexpected("question \"" + title + "\"");
    qt::test::RecordMessage(title, text);
    return c;
  }
  if (State().paintDepth > 0) return Choice::Cancel;
  EnterModal();
  QMessageBox box(QMessageBox::Warning, Q(title), Q(text),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, State().window);
  qt::FitTitle(box);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = box.exec();
  LeaveModal();
  if (answer == QMessageBox::Save) return Choice::Save;
  if (answer == QMessageBox::Discard) return Choice::Discard;
  return Choice::Cancel;
}

// Replaces the message and clears both the prompt and the hint mark. `StatusPrompt` and
// `StatusHint` build on this and must set their mark afterwards.
void StatusLine(const std::string& text) {
  auto& s = State();
  s.message = Q(text.substr(0, kStatusLineChars));
  s.prompt = false;
  s.hint = false;
  if (s.window) s.window->Client()->PaintStatusNow();
}

// The mark is set after `StatusLine`, which would clear it. The second paint is needed because the
// first one ran without the mark.
void StatusPrompt(const std::string& text) {
  StatusLine(text);
  State().prompt = true;
  if (State().window) State().window->Client()->PaintStatusNow();
}

// Only marks the text for `HintShowing`; no second paint follows. The next `StatusLine` drops the
// mark.
void StatusHint(const std::string& text) {
  StatusLine(text);
  State().hint = true;
}

bool HintShowing() { return State().hint; }

// Step 0 empties the bar, 1 adds a cell up to the limit `kProgressCells`, and any other value
// fills it.
void ProgressBar(int step) {
  auto& s = State();
  if (step == 0) s.progressCells = 0;
  else if (step == 1) s.progressCells = std::min(s.progressCells + 1, qt::kProgressCells);
  else s.progressCells = qt::kProgressCells;
  if (s.window) s.window->Client()->PaintStatusNow();
}

void ViewExtentField(const std::string& text) {
  State().extent = Q(text);
  if (State().window) State().window->Client()->PaintStatusNow();
}

void AttachField(const std::string& text) {
  State().attach = Q(text);
  if (State().window) State().window->Client()->PaintStatusNow();
}

void WindowTitle(const std::string& text) {
  if (State().window) State().window->setWindowTitle(Q(text));
}

// Qt stacks override cursors. The test for a change keeps at most one on that stack from here, so
// two calls with true are undone by a single call with false.
void WaitCursor(bool on) {
  auto& s = State();
  if (on == s.waitCursor) return;
  s.waitCursor = on;
  if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

// For long loops inside a command: the filter latches Escape only while one is running. Reading
// the latch clears it, so a press is reported once. Timer ticks delivered by the event processing
// here are discarded by the check in `StartTimer`.
bool EscapePressed() {
  // Lets the window repaint (progress, status) and collects key presses;
  // the input filter keeps everything but Escape away from the window.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  auto& s = State();
  const bool was = s.escapeLatched;
  s.escapeLatched = false;
  return was;
}

// A count and not a flag, because one box may open another. Each `EnterModal` needs its
// `LeaveModal` on the way out.
void EnterModal() { ++State().modalDepth; }
void LeaveModal() { --State().modalDepth; }
int ModalDepth() { return State().modalDepth; }

void MenuItemMirror(int id) { qt::MirrorAction(id); }

// The button and its state are ignored: the whole toolbar area is marked for repaint, and Qt
// merges several such requests into one paint.
void DrawToolbarButtonMirror(int, ButtonState) {
  auto& s = State();
  if (s.window) s.window->Client()->update(s.window->Client()->ToolbarRect());
}

// Rebuilds the whole bar from a flat list. A popup must come before its children, because a parent
// is looked up among the popups made so far. Parent 0 is the bar itself. A popup with an unknown
// parent lands on the bar, while items and separators without a parent are skipped.
void BuildMenuBar(const std::vector<MenuEntry>& entries) {
  auto& s = State();
  if (!s.window) return;
  QMenuBar* bar = s.window->menuBar();
  bar->clear();
  // The lookup tables are emptied together with the bar, so `MirrorAction` can't reach an entry of
  // the previous menu.
  s.actions.clear();
  s.popups.clear();
  s.recentMenu = nullptr;  // went with the old menus
  s.available.clear();
  for (const auto& e : entries) {
    QMenu* parent = e.Parent == 0 ? nullptr : s.popups.value(e.Parent, nullptr);
    switch (e.Kind) {
      case MenuKind::Popup: {
        QMenu* m = parent ? parent->addMenu(Q(e.Text)) : bar->addMenu(Q(e.Text));
        m->setObjectName(QString("menu%1").arg(e.Id));
        s.popups.insert(e.Id, m);
        break;
      }
      case MenuKind::Separator:
        if (parent) parent->addSeparator();
        break;
      case MenuKind::Item: {
        if (!parent) break;
        QAction* a = parent->addAction(Q(e.Text));
        a->setObjectName(QString("command%1").arg(e.Id));
        a->setData(e.Id);
        const int id = e.Id;
        QObject::connect(a, &QAction::triggered, a, [id] {
          auto& st = State();
          // The handler is read when the item is chosen, not when the menu is built, so
          // `SetWindowEvents` may be called before or after `BuildMenuBar`.
          if (st.events.Command) qt::RunCommand([id] { State().events.Command(id); });
          qt::MirrorAction(id);  // Qt toggled a checkable action itself
        });
        s.actions.insert(e.Id, a);
        s.available.insert(e.Id, e.Available);
        break;
      }
    }
  }
  // Mirrored only now, when the tables `MirrorAction` reads are complete.
  for (int id : s.actions.keys()) qt::MirrorAction(id);
  for (int id : s.popups.keys()) qt::MirrorAction(id);
}

void SetAccelerators(const std::vector<Accelerator>& accelerators) {
  State().accelerators = accelerators;
}

void SetToolbarLayout(const ToolbarLayout& layout) {
  // Stored before `Relayout`, and stored even without a window, so a window made later can find
  // it.
  State().toolbar = layout;
  if (State().window) State().window->Client()->Relayout();
}

void SetWindowEvents(const WindowEvents& events) { State().events = events; }

// Index 0 of the stored pairs is horizontal, 1 vertical. The values are kept even when there is no
// window yet.
void SetScrollBar(bool vertical, int32_t maximum, int32_t position) {
  auto& s = State();
  s.scrollMax[vertical ? 1 : 0] = maximum;
  s.scrollPos[vertical ? 1 : 0] = position;
  s.pageTotal[vertical ? 1 : 0] = 0;  // until `SetScrollPage` gives the thumb's size
  if (!s.window) return;
  QScrollBar* bar = vertical ? s.window->Client()->VerticalBar() : s.window->Client()->HorizontalBar();
  // Blocks the bar's signals while it is set from code, so the change isn't taken for scrolling by
  // the user.
  QSignalBlocker block(bar);
  bar->setRange(0, maximum);
  // A page is an eighth of the range: 800 gives 100, while 5 gives 0 and is raised to 1.
  bar->setPageStep(std::max(1, maximum / 8));
  bar->setValue(position);
}

// Sizes the thumb by the visible part. With 250 of 1000 visible the range is 0 to 750, the page
// 250 and the arrow step 250 / 32 = 7. If everything is visible the range shrinks to 0 and the bar
// can't move.
void SetScrollPage(bool vertical, int32_t first, int32_t visible, int32_t total) {
  auto& s = State();
  const int k = vertical ? 1 : 0;
  s.pageFirst[k] = first;
  s.pageVisible[k] = visible;
  s.pageTotal[k] = total;
  if (!s.window) return;
  QScrollBar* bar = vertical ? s.window->Client()->VerticalBar() : s.window->Client()->HorizontalBar();
  QSignalBlocker block(bar);
  // Without a total there is nothing to scale by; the numbers are stored but the bar stays as it
  // was.
  if (total <= 0) return;
  bar->setRange(0, std::max(total - visible, 0));
  bar->setPageStep(std::max(visible, 1));
  bar->setSingleStep(std::max(visible / 32, 1));
  // The position goes in after the range, because Qt cuts a value to the range in force at that
  // moment.
  bar->setValue(first);
}

void SetFileDialogFolder(const std::string& folder) { State().dialogFolder = Q(folder); }
std::string FileDialogFolder() { return State().dialogFolder.toStdString(); }

// The File menu is found by its title, so the text in the menu table must stay "&File". The
// submenu is made on the first call after a `BuildMenuBar` and only refilled later. Without a
// window or a File menu the call does nothing.
void SetRecentFiles(const std::vector<std::string>& paths) {
  auto& s = State();
  QMenu* file = nullptr;
  for (QMenu* m : s.popups)
    if (m->title() == "&File") file = m;
  if (!s.window || !file) return;
  if (!s.recentMenu) {
    s.recentMenu = new QMenu("Recent &Files", file);
    s.recentMenu->setObjectName("RecentFiles");
    // Just above "E&xit" (command 10), or at the end.
    QAction* exit = s.actions.value(10, nullptr);
    if (exit) file->insertMenu(exit, s.recentMenu);
    else file->addMenu(s.recentMenu);
  }
  s.recentMenu->clear();
  int n = 0;
  for (const auto& p : paths) {
    const QString path = Q(p);
    // The first path is shown as "&1  path", which makes its number the key that picks it.
    QAction* a = s.recentMenu->addAction(QString("&%1  %2").arg(++n).arg(path));
    a->setData(path);
    QObject::connect(a, &QAction::triggered, a, [p] {
      auto& st = State();
      // A recent file is opened through the same event as a dropped one, as a list of one path.
      if (st.events.FilesDropped)
        qt::RunCommand([&p] { State().events.FilesDropped(std::vector<std::string>{p}); });
    });
  }
  // An empty list leaves the submenu in place but greyed.
  s.recentMenu->menuAction()->setEnabled(!paths.empty());
}

void CoordinateField(const std::string& text) {
  auto& s = State();
  const QString q = Q(text);
  // The field is repainted only when its text differs, which spares paints while repeated calls
  // bring the same coordinates.
  if (q == s.coordinates) return;
  s.coordinates = q;
  if (s.window) s.window->Client()->update(s.window->Client()->StatusRect());
}

void SetCursorShape(CursorShape shape) {
  auto& s = State();
  if (!s.window) return;
  s.window->Client()->setCursor(shape == CursorShape::Invisible ? Qt::BlankCursor : Qt::ArrowCursor);
}

// Gives the position relative to the client area even when the cursor is outside it; the result
// says whether it is inside. Without a window `x` and `y` are left untouched.
bool CursorPosition(int32_t& x, int32_t& y) {
  auto& s = State();
  if (!s.window) return false;
  QWidget* c = s.window->Client();
  QPoint p = c->mapFromGlobal(QCursor::pos());
  x = p.x();
  y = p.y();
  return c->rect().contains(p);
}

void MoveCursorTo(int32_t x, int32_t y) {
  auto& s = State();
  if (!s.window) return;
  QCursor::setPos(s.window->Client()->mapToGlobal(QPoint(x, y)));
}

// Each id has one timer, made on first use and kept. Starting an id that is already running
// restarts it with the new interval.
void StartTimer(int id, int milliseconds) {
  auto& s = State();
  QTimer* t = s.timers.value(id, nullptr);
  if (!t) {
    t = new QTimer(qApp);
    QObject::connect(t, &QTimer::timeout, t, [id] {
      auto& st = State();
      // A tick that falls into a running command is dropped, not delayed, so the timer handler
      // never starts inside another handler. The next tick tries again.
      if (st.events.Timer && st.commandDepth == 0)
        qt::RunCommand([id] { State().events.Timer(id); });
    });
    s.timers.insert(id, t);
  }
  t->start(milliseconds);
}

void StopTimer(int id) {
  if (QTimer* t = State().timers.value(id, nullptr)) t->stop();
}

// The close runs from the event loop, after this call has returned. Tying it to the window cancels
// it if the window is gone by then.
void CloseMainWindow() {
  auto& s = State();
  if (!s.window) return;
  s.window->ApproveClose();
  QTimer::singleShot(0, s.window, [] {
    if (State().window) State().window->close();
  });
}

bool OpenFileDialog(FileDialog& dialog) { return qt::RunFileDialog(dialog, false, false); }
// Lets an existing file be chosen without a question; `SaveFileDialogConfirm` leaves Qt's
// overwrite question on.
bool SaveFileDialog(FileDialog& dialog) { return qt::RunFileDialog(dialog, true, false); }
bool SaveFileDialogConfirm(FileDialog& dialog) { return qt::RunFileDialog(dialog, true, true); }

// Good for measuring spans only: the steady clock doesn't follow changes of the system time, and
// its zero point has no calendar meaning.
int64_t ClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const std::string& PrivateTempDir() {
  static qt::TempDirOwner owner;
  if (owner.path.empty()) {
    // An unset and an empty TMPDIR both lead to /tmp.
    const char* base = std::getenv("TMPDIR");
    // Also removes the folders that killed runs left behind.
    owner.path = common::MakePrivateTempDir(base && *base ? base : "/tmp", "drawmill-");
    if (owner.path.empty()) owner.path = ".";
  }
  return owner.path;
}

void RepaintWindow() {
  auto& s = State();
  if (s.window) s.window->Client()->update();
}

}  // namespace platform
