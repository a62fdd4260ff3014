// qt_internal.h: what the files of the Qt platform share: the main window,
// its client area (toolbar strip, view canvas, status bar, scroll bars),
// the canvas painter and the test mode.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class QAction;
class QBoxLayout;
class QDialog;
class QPushButton;
class QMenu;
class QTimer;

namespace platform::qt {

// The status bar's fields, client points from the status bar's left edge.
inline constexpr int kMessageFieldLeft = 4, kMessageFieldWidth = 380;
inline constexpr int kProgressLeft = 390, kProgressCells = 10, kProgressCellWidth = 7;
inline constexpr int kExtentLeft = 470, kExtentWidth = 170;
inline constexpr int kAttachLeft = 646, kAttachWidth = 56;
// The mouse position in pixels and drawing units, to the right of the
// attach field as far as the window reaches.
inline constexpr int kCoordinateLeft = 708, kCoordinateWidth = 260;
// The overflow button at the toolbar's right end when the window is too
// narrow for all buttons.
inline constexpr int kOverflowWidth = 20;

class ClientArea;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  ClientArea* Client() const { return client_; }
  void ApproveClose() { closeApproved_ = true; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  ClientArea* client_ = nullptr;
  bool closeApproved_ = false;
};

class ClientArea : public QWidget {
  Q_OBJECT
 public:
  explicit ClientArea(QWidget* parent);
  QScrollBar* VerticalBar() const { return vbar_; }
  QScrollBar* HorizontalBar() const { return hbar_; }
  void PaintStatusNow();  // synchronous repaint of the status bar
  QRect StatusRect() const;
  QRect ToolbarRect() const;
  // Lays the scroll bars out and tells the shell the new size.
  void Relayout();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 public:
  // The buttons the window is too narrow for (first hidden index), and
  // the overflow button's rectangle (empty when all buttons fit).
  int FirstHiddenButton() const;
  QRect OverflowRect() const;
  void ShowOverflowMenu();

 private:
  void PaintToolbar(QPainter& p);
  void PaintStatus(QPainter& p);
  void OnScrollAction(bool vertical, int action);
  QScrollBar* vbar_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  bool panning_ = false;   // the middle button drags the picture
  int wheelRest_ = 0;      // wheel delta short of a whole notch
};

// The program-wide state of the Qt platform.
struct QtState {
  QPointer<MainWindow> window;
  QImage canvas;                      // the client area's off-screen copy
  std::unique_ptr<QPainter> painter;  // open on `canvas` between presents
  QRect clip;                         // current clip, empty for none
  bool clipOn = false;
  QColor pen = Qt::black;
  bool penApplied = false;  // the painter holds `pen` already
  bool xorMode = false;
  WindowEvents events;
  std::vector<Accelerator> accelerators;
  QMap<int, QAction*> actions;        // menu items by id
  QMap<int, QMenu*> popups;           // popups by id
  QMap<int, bool> available;          // built commands
  ToolbarLayout toolbar;
  QImage buttons;                     // the "BUTTONS" bitmap
  // Status fields.
  QString message;
  bool prompt = false;  // the message is a `StatusPrompt` (yellow)
  bool hint = false;    // the message is a toolbar hint
  int progressCells = 0;
  QString extent, attach, coordinates;
  // Busy state.
  bool waitCursor = false;
  bool escapeLatched = false;
  int commandDepth = 0;  // > 0 while a command or an event handler runs
  int modalDepth = 0;
  int paintDepth = 0;    // > 0 inside a paint event
  QMap<int, QTimer*> timers;
  int32_t scrollMax[2] = {0, 0}, scrollPos[2] = {0, 0};  // [0] horizontal, [1] vertical
  // Proportional thumbs (`SetScrollPage`): first row or column in view,
  // how many are in view, of how many; `total` 0 until given.
  int32_t pageFirst[2] = {0, 0}, pageVisible[2] = {0, 0}, pageTotal[2] = {0, 0};
  std::string helpFolder;
  QString dialogFolder;               // where file dialogs open (`SetFileDialogFolder`)
  QPointer<QMenu> recentMenu;         // "Recent Files" in the File menu
};
QtState& State();

// Ends the canvas painter (before the canvas is read, resized or written
// directly) and begins it again on demand.
void EndPainter();
QPainter& Painter();
// Draws the lines that wait in the batch.
void FlushLines();
// Makes a canvas of the client's size (white) and keeps what fits of the old.
void ResizeCanvas(const QSize& size);

// Runs a shell event handler as a command: Escape presses during it are
// latched and other input to the main window is held back.
void RunCommand(const std::function<void()>& handler);
// Installs the input filter on the application (once).
void InstallInputFilter();
// The help page shown, "" when the help window was never opened.
QString HelpPageShown();
// Offers a key press to the accelerator table; true when it sent a command.
bool OfferAccelerator(int qtKey, Qt::KeyboardModifiers mods, const QString& text);

// The width a window needs to show `title` whole in its title bar.
int TitleWidth(const QString& title);
// Widens a message box so that its title shows whole.
void FitTitle(class QMessageBox& box);

// The sans face used for "Arial": Arial when installed, else a
// metric-compatible face, else the default sans.
QString SansFamily();
// Loads the toolbar bitmap from the resources.
void LoadButtonBitmap();
// The folder with the help pages and their topic map.
void SetHelpFolder(const std::string& folder);

// Dialog helpers (qt_dialogs.cpp): in test mode the answer comes from the
// queue (true when it did, `ok` the answer); a modal run counted for auto
// save; a push button that is never the default on Enter.
bool Scripted(const std::string& resource, void* state, bool& ok);
int Exec(QDialog& d);
QPushButton* AddButton(QBoxLayout* row, const char* text);

// Test mode: messages and questions, file dialogs and dialogs are answered
// from queues instead of being shown (offscreen tests).
namespace test {
void SetTestMode(bool on);
bool TestMode();
// Dialogs without a queued answer open for real (a test drives them).
void SetLiveDialogs(bool on);
bool LiveDialogs();
void QueueAnswer(bool yes);
void QueueChoice(Choice choice);
void QueueFileChoice(const std::string& path, int filterIndex = 1);
void QueueFileCancel();
void QueueDialog(const std::string& resource, std::function<bool(void*)> apply);
std::vector<std::string> Messages();  // "title|text"
void ClearMessages();
int Unexpected();
std::size_t Pending();
// Used by the platform functions in test mode.
bool PopAnswer(bool& yes);
bool PopChoice(Choice& choice);
bool PopFileChoice(std::string& path, int& filterIndex, bool& ok);
bool PopDialog(const std::string& resource, void* state, bool& ok);
void RecordMessage(const std::string& title, const std::string& text);
void RecordUnexpected(const std::string& what);
}  // namespace test

}  // namespace platform::qt
