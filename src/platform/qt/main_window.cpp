// main_window.cpp: the main window: menu bar, the client area with the
// toolbar strip, the view canvas, the status bar and the two scroll bars,
// and the translation of Qt's events into the shell's window events.
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include "platform/qt/glyph_scale.h"
#include "platform/qt/qt_internal.h"

namespace platform::qt {
namespace {

// Used while the shared toolbar record holds no positive height, so the layout and the hit tests
// do not work with a strip of zero or negative height.
constexpr int kToolbarHeightFallback = 32, kStatusHeightFallback = 26;
const QColor kFieldGrey(192, 192, 192), kPromptYellow(255, 255, 0);

int ToolbarHeight() {
  int h = State().toolbar.Height;
  return h > 0 ? h : kToolbarHeightFallback;
}
int StatusHeight() {
  int h = State().toolbar.StatusBarHeight;
  return h > 0 ? h : kStatusHeightFallback;
}

// A null handler means nobody listens for the event, and it is dropped. Handler and point are
// captured by value, so the lambda does not depend on this call's parameters.
void Send(void (*handler)(int32_t, int32_t), QPoint p) {
  if (handler) RunCommand([=] { handler(p.x(), p.y()); });
}

// Keypad keys with Num Lock on give digits; they still navigate.
int KeypadNavigation(int key) {
  switch (key) {
    case Qt::Key_8: return kKeyUp;
    case Qt::Key_2: return kKeyDown;
    case Qt::Key_4: return kKeyLeft;
    case Qt::Key_6: return kKeyRight;
    case Qt::Key_9: return kKeyPageUp;
    case Qt::Key_3: return kKeyPageDown;
    case Qt::Key_7: return kKeyHome;
    case Qt::Key_1: return kKeyEnd;
    // The keypad's decimal key arrives as a period or a comma, depending on the keyboard layout.
    case Qt::Key_Period: case Qt::Key_Comma: return kKeyDelete;
    case Qt::Key_0: return kKeyInsert;
    default: return 0;
  }
}

// The accelerator key of a Qt key press, 0 for none.
int AcceleratorKey(int key, bool keypad) {
  if (keypad) {
    switch (key) {
      case Qt::Key_Plus: return kKeyNumPlus;
      case Qt::Key_Minus: return kKeyNumMinus;
      case Qt::Key_Asterisk: return kKeyNumStar;
      case Qt::Key_Slash: return kKeyNumSlash;
      default: break;
    }
    // Keys without a navigation meaning fall through to the tests below: keypad 5 comes out as
    // '5'. With Num Lock off Qt already reports keys such as Key_Up, which the last switch
    // handles.
    if (int nav = KeypadNavigation(key)) return nav;
  }
  // Qt numbers A to Z, 0 to 9 and F1 to F12 consecutively, so an offset from the first key of each
  // run is enough.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kKeyF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Home: return kKeyHome;
    case Qt::Key_End: return kKeyEnd;
    case Qt::Key_Delete: return kKeyDelete;
    case Qt::Key_Insert: return kKeyInsert;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_PageUp: return kKeyPageUp;
    case Qt::Key_PageDown: return kKeyPageDown;
    default: return 0;
  }
}

// Draws a 16 x 15 glyph at the screen's scale (16, 24 or 32 pixels); a
// disabled one embossed: a highlight copy one point down and right, then a
// copy in the mid shadow colour, lighter than the artwork's black so that a
// greyed button reads as greyed.
void DrawGlyph(QPainter& p, int button, const QImage& glyph16, QPoint at, bool disabled,
               const QPalette& pal, int halfSteps) {
  static QMap<int, QImage> cache;  // scaled glyphs by button and size
  // Button 3 at 4 half steps gets key 28. Keys stay distinct while halfSteps is between 0 and 7.
  // The image is not part of the key, so the first glyph scaled for a button and size is reused
  // for the rest of the run.
  const int keyOf = button * 8 + halfSteps;
  if (!cache.contains(keyOf)) cache.insert(keyOf, ScaledGlyph(glyph16, halfSteps));
  const QImage& glyph = cache[keyOf];
  // The box is in logical points while the cached glyph may have more pixels; drawing it into the
  // box keeps the size on screen and uses the extra pixels for sharpness.
  const QRectF box(at, QSizeF(16, 15));
  if (!disabled) {
    p.drawImage(box, glyph);
    return;
  }
  QImage mask = glyph.createAlphaMask();
  // Colours the pixels whose mask bit is 1 and leaves the others transparent, so the button face
  // shows through around the shape.
  auto tinted = [&mask, &glyph](QColor c) {
    QImage out(mask.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x)
        if (mask.pixelIndex(x, y) == 1) out.setPixelColor(x, y, c);
    out.setDevicePixelRatio(glyph.devicePixelRatio());
    return out;
  };
  p.drawImage(box.translated(1, 1), tinted(pal.color(QPalette::Light)));
  p.drawImage(box, tinted(pal.color(QPalette::Mid)));
}

}  // namespace

MainWindow::MainWindow() {
  setObjectName("Drawmill");
  setWindowTitle("Drawmill");
  client_ = new ClientArea(this);
  setCentralWidget(client_);
  client_->setFocus();
  resize(1024, 768);
  setAcceptDrops(true);
}

namespace {

// Missing data, data without URLs and URLs that are not local files all lead to an empty list,
// which both drag handlers take as nothing to open.
QStringList LocalFiles(const QMimeData* data) {
  QStringList out;
  if (data == nullptr || !data->hasUrls()) return out;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) out << u.toLocalFile();
  return out;
}

}  // namespace

// Qt delivers a drop only after the drag was accepted, so a drag without local files, or one that
// enters while a command runs, is turned away here. dropEvent tests again because a command may
// start while the drag is still over the window.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (State().commandDepth == 0 && !LocalFiles(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  auto& s = State();
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty() || !s.events.FilesDropped || s.commandDepth > 0) return;
  event->acceptProposedAction();
  // The paths are copied out now because the mime data belongs to the drag and cannot be relied on
  // once this event has returned.
  std::vector<std::string> paths;
  for (const QString& f : files) paths.push_back(f.toStdString());
  // Opened once the drop is over: the open may ask a question.
  QTimer::singleShot(0, this, [paths] {
    // Looked up again because the handler may have changed between the drop and the timer.
    auto& st = State();
    if (st.events.FilesDropped) RunCommand([&] { st.events.FilesDropped(paths); });
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  auto& s = State();
  // Once approval is set, the close goes through without the busy test and without asking the
  // shell again.
  if (!closeApproved_) {
    if (s.commandDepth > 0) {
      event->ignore();  // a long command runs: it ends first
      return;
    }
    // With no handler the window may close. The answer is read right after RunCommand, so this
    // relies on RunCommand finishing the handler before it returns.
    bool mayClose = true;
    if (s.events.CloseRequested) RunCommand([&] { mayClose = s.events.CloseRequested(); });
    if (!mayClose) {
      event->ignore();
      return;
    }
  }
  // Stopped only when the close is certain; a refused close has returned above and leaves the
  // timers running.
  for (QTimer* t : s.timers) t->stop();
  event->accept();
}

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {
  setObjectName("ClientArea");
  // Without tracking Qt reports moves only while a button is held, and mouseMoveEvent could not
  // send Hover for a free mouse.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background first, so paintEvent has to cover the whole exposed area
  // itself: canvas, strips and corner square.
  setAttribute(Qt::WA_OpaquePaintEvent);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  hbar_ = new QScrollBar(Qt::Horizontal, this);
  vbar_->setRange(0, 0);
  hbar_->setRange(0, 0);
  // actionTriggered reports user actions and is not emitted by setValue, so positions set from
  // code do not come back as scroll requests.
  connect(vbar_, &QScrollBar::actionTriggered, this, [this](int a) { OnScrollAction(true, a); });
  connect(hbar_, &QScrollBar::actionTriggered, this, [this](int a) { OnScrollAction(false, a); });
}

QRect ClientArea::StatusRect() const {
  return QRect(0, height() - StatusHeight(), width(), StatusHeight());
}

// One row shorter than the toolbar height: with the fallback of 32 the strip covers rows 0 to 30,
// and Relayout starts the vertical bar at row 31.
QRect ClientArea::ToolbarRect() const { return QRect(0, 0, width(), ToolbarHeight() - 1); }

void ClientArea::Relayout() {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int w = width(), h = height();
  // For a client area 768 high with the fallback heights and 16-point bars, top is 31 and bottom
  // is 768 - 26 - 16 = 726, so the vertical bar is 695 high.
  const int top = ToolbarHeight() - 1, bottom = h - StatusHeight() - extent;
  // A window too small for both strips would give a negative length, hence the limit of 0 here and
  // on the next line.
  vbar_->setGeometry(w - extent, top, extent, std::max(bottom - top, 0));
  hbar_->setGeometry(0, bottom, std::max(w - extent, 0), extent);
  // The canvas must have the new size before Resized runs, since that handler may redraw into it.
  ResizeCanvas(size());
  auto& s = State();
  if (s.events.Resized)
    RunCommand([&] { s.events.Resized(w, h, extent, extent); });
}

void ClientArea::resizeEvent(QResizeEvent*) {
  // Laid out outside the resize event: the redraw may show a message.
  QTimer::singleShot(0, this, [this] { Relayout(); });
  // Done at once as well, so that a paint arriving before the timer finds a canvas of the right
  // size. The old picture is kept and new area is white; the later call from Relayout then finds
  // the size unchanged.
  ResizeCanvas(size());
}

void ClientArea::paintEvent(QPaintEvent* event) {
  auto& s = State();
  // Raised for the whole of the paint and lowered at its end, so code reached from here can tell
  // from the shared state that painting is under way.
  ++s.paintDepth;
  // Sends the waiting lines to the canvas and closes its painter; otherwise the copy below could
  // miss lines that were drawn but are still queued.
  EndPainter();
  QPainter p(this);
  const QRect r = event->rect();
  // Canvas and client area share one coordinate system, so the exposed rectangle serves as both
  // target and source. The strips are painted afterwards, over whatever the canvas holds there.
  p.drawImage(r.topLeft(), s.canvas, r);
  if (r.intersects(ToolbarRect())) PaintToolbar(p);
  if (r.intersects(StatusRect())) PaintStatus(p);
  // The corner square between the scroll bars.
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  p.fillRect(QRect(width() - extent, height() - StatusHeight() - extent, extent, extent),
             palette().color(QPalette::Window));
  --s.paintDepth;
}

void ClientArea::PaintToolbar(QPainter& p) {
  auto& s = State();
  const QPalette& pal = palette();
  p.fillRect(ToolbarRect(), pal.color(QPalette::Window));
  const auto& t = s.toolbar;
  // Buttons from this index on do not fit and are offered by the overflow menu instead.
  const int shown = FirstHiddenButton();
  for (std::size_t i = 0; i < t.ButtonX.size() && int(i) < shown; ++i) {
    const int b = int(i);
    const ButtonState st = ToolbarButton(b);
    const QRect r(t.ButtonX[i], t.ButtonY, t.ButtonWidth, t.ButtonHeight);
    const bool sunk = st == ButtonState::Pressed;
    p.setPen(pal.color(QPalette::Shadow));
    p.setBrush(pal.color(QPalette::Button));
    // A one-point outline from drawRect covers one column and one row more than the size given, so
    // the rectangle is reduced by 1 to stay within the button.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect in = r.adjusted(1, 1, -1, -1);
    const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark);
    const QColor topLeft = sunk ? dark : light, bottomRight = sunk ? light : dark;
    // Two nested outlines make a bevel two points deep. Swapping the light and dark colours, as
    // done above for a pressed button, makes it look sunk.
    for (int d = 0; d < 2; ++d) {
      p.setPen(topLeft);
      p.drawLine(in.left() + d, in.top() + d, in.right() - d, in.top() + d);
      p.drawLine(in.left() + d, in.top() + d, in.left() + d, in.bottom() - d);
      p.setPen(bottomRight);
      p.drawLine(in.left() + d, in.bottom() - d, in.right() - d, in.bottom() - d);
      p.drawLine(in.right() - d, in.top() + d, in.right() - d, in.bottom() - d);
    }
    if (!s.buttons.isNull()) {
      // The glyphs lie in one row of the bitmap, GlyphStep apart: button 2's starts two steps to
      // the right of GlyphX0.
      QImage glyph = s.buttons.copy(t.GlyphX0 + t.GlyphStep * b, t.GlyphY, 16, 15);
      // Centres the glyph: in a button 24 wide it starts (24 - 16) / 2 = 4 points from the left. A
      // pressed button's glyph moves one point down and right with the face.
      QPoint at(r.left() + (r.width() - 16) / 2, r.top() + (r.height() - 15) / 2);
      if (sunk) at += QPoint(1, 1);
      DrawGlyph(p, b, glyph, at, st == ButtonState::Disabled, pal,
                GlyphHalfSteps(devicePixelRatioF()));
    }
  }
  const QRect more = OverflowRect();
  if (!more.isEmpty()) {
    p.setPen(pal.color(QPalette::Shadow));
    p.setBrush(pal.color(QPalette::Button));
    p.drawRect(more.adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::ButtonText));
    QFont f(SansFamily());
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(more, Qt::AlignCenter, QString::fromUtf8("\u00BB"));
  }
}

// Returns the index of the first button that does not fit, or the button count when all do. The
// painting, the tooltips and the overflow menu share this result, so they agree on which buttons
// are visible. It relies on ButtonX rising from left to right, as the last entry alone decides
// whether everything fits.
int ClientArea::FirstHiddenButton() const {
  const auto& t = State().toolbar;
  const int n = int(t.ButtonX.size());
  if (n == 0 || t.ButtonX.back() + t.ButtonWidth <= width()) return n;
  // Once one button is hidden, the overflow button needs room too, so a button that would fit the
  // bare width may also go. The 4 points are the 2 that OverflowRect leaves at the right edge and
  // a gap of 2 before it.
  const int room = width() - kOverflowWidth - 4;
  int i = 0;
  while (i < n && t.ButtonX[std::size_t(i)] + t.ButtonWidth <= room) ++i;
  return i;
}

QRect ClientArea::OverflowRect() const {
  const auto& t = State().toolbar;
  // An empty rectangle contains no point, so callers can test the mouse against it without first
  // asking whether the overflow button is shown.
  if (FirstHiddenButton() >= int(t.ButtonX.size())) return {};
  return QRect(width() - kOverflowWidth - 2, t.ButtonY, kOverflowWidth, t.ButtonHeight);
}

void ClientArea::ShowOverflowMenu() {
  auto& s = State();
  const auto& t = s.toolbar;
  QMenu menu(this);
  menu.setObjectName("ToolbarOverflow");
  for (int b = FirstHiddenButton(); b < int(t.ButtonX.size()); ++b) {
    const std::size_t i = std::size_t(b);
    // The command and tooltip lists may be shorter than the button list: a missing command gives
    // id 0 and a disabled entry, a missing tooltip an entry without text.
    const int id = i < t.Commands.size() ? t.Commands[i] : 0;
    const QString text = i < t.Tooltips.size() ? QString::fromStdString(t.Tooltips[i]) : QString();
    QAction* a = menu.addAction(text);
    if (!s.buttons.isNull()) {
      QImage glyph = s.buttons.copy(t.GlyphX0 + t.GlyphStep * b, t.GlyphY, 16, 15);
      a->setIcon(QIcon(QPixmap::fromImage(glyph)));
    }
    a->setEnabled(id != 0 && ToolbarButton(b) != ButtonState::Disabled);
    // The id is captured by value because the loop variable is gone by the time the user picks an
    // entry.
    QObject::connect(a, &QAction::triggered, this, [id] {
      auto& st = State();
      if (st.events.Command) RunCommand([id] { State().events.Command(id); });
    });
  }
  // exec returns after the menu has closed, so the menu can live on the stack together with its
  // actions.
  menu.exec(mapToGlobal(OverflowRect().bottomLeft()));
}

bool ClientArea::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  auto* help = static_cast<QHelpEvent*>(e);
  const QPoint p = help->pos();
  auto& s = State();
  const auto& t = s.toolbar;
  QString tip;
  // Tested first because the overflow button lies within the toolbar's rows and would otherwise be
  // taken by the next branch.
  if (OverflowRect().contains(p)) {
    tip = "More buttons";
  } else if (p.y() < ToolbarHeight()) {
    for (int b = 0; b < FirstHiddenButton(); ++b) {
      const QRect r(t.ButtonX[std::size_t(b)], t.ButtonY, t.ButtonWidth, t.ButtonHeight);
      if (r.contains(p) && std::size_t(b) < t.Tooltips.size())
        tip = QString::fromStdString(t.Tooltips[std::size_t(b)]);
    }
  } else if (StatusRect().contains(p)) {
    // The attach and extent fields are tested by left and right edge before the coordinate field,
    // which has no right limit here. Positions that match none of them leave the tip empty.
    const int x = p.x();
    if (x >= kAttachLeft && x < kAttachLeft + kAttachWidth)
      tip = "Attach Grab Points: ATON when moved grab points attach to the vectors they meet,\n"
            "ATOFF when they do not (Edit Vector > Attach Grab Points, key A)";
    else if (x >= kExtentLeft && x < kExtentLeft + kExtentWidth)
      tip = "The part of the picture in view: left,top .. right,bottom in pixels";
    else if (x >= kCoordinateLeft)
      tip = "The pixel under the mouse, and where it lands in the DXF drawing";
  }
  if (tip.isEmpty()) {
    // Takes away a tip still showing from the previous position; ignoring the event lets Qt offer
    // it to the parent widget.
    QToolTip::hideText();
    e->ignore();
  } else {
    QToolTip::showText(help->globalPos(), tip, this);
  }
  return true;
}

void ClientArea::PaintStatus(QPainter& p) {
  auto& s = State();
  const QRect bar = StatusRect();
  p.fillRect(bar, palette().color(QPalette::Window));
  // Leaves 3 points above and below the fields: a bar 26 high has fields 20 high.
  const int top = bar.top() + 3, h = bar.height() - 6;
  // One face and size in every field, so the bar reads as one line.
  QFont f12(SansFamily());
  f12.setPixelSize(12);
  p.setFont(f12);
  auto field = [&](int left, int w, const QString& text, const QColor& ground) {
    // In a narrow window a field starting beyond the bar is left out, and one that would run over
    // its end is cut 2 points short of it.
    if (left >= bar.right()) return;
    QRect r(left, top, std::min(w, bar.right() - left - 2), h);
    p.fillRect(r, ground);
    p.setPen(Qt::black);
    // The margins of 3 and 2 points take 5 from the width, the same 5 that the elided text must
    // allow for.
    p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text, Qt::ElideRight, r.width() - 5));
  };
  // Message field: light grey for `StatusLine`, yellow for `StatusPrompt`.
  field(kMessageFieldLeft, kMessageFieldWidth, s.message, s.prompt ? kPromptYellow : kFieldGrey);
  // Progress bar: ten cells of 7 points, grey on the field colour.
  QRect prog(kProgressLeft, top, kProgressCells * kProgressCellWidth + 2, h);
  p.fillRect(prog, kFieldGrey);
  // Cells are drawn one point narrower than their pitch to leave a gap: at 7 points they start 1,
  // 8 and 15 points in, each 6 wide. A count above the maximum fills the bar and no more.
  for (int i = 0; i < s.progressCells && i < kProgressCells; ++i)
    p.fillRect(QRect(prog.left() + 1 + i * kProgressCellWidth, top + 2, kProgressCellWidth - 1,
                     h - 4),
               QColor(96, 96, 96));
  field(kExtentLeft, kExtentWidth, s.extent, kFieldGrey);
  field(kAttachLeft, kAttachWidth, s.attach, kFieldGrey);
  field(kCoordinateLeft, kCoordinateWidth, s.coordinates, kFieldGrey);
}

// repaint draws before it returns, where update would wait for the event loop, so a new status
// shows even while a command keeps the loop busy.
void ClientArea::PaintStatusNow() { repaint(StatusRect()); }

void ClientArea::mouseMoveEvent(QMouseEvent* e) {
  auto& s = State();
  const QPoint p = e->position().toPoint();
  if (panning_) {
    // The first argument is the phase of the drag: 0 from the press, 1 for each move, 2 from the
    // release. During a pan neither Hover nor MouseMove is sent.
    if (s.events.PanDrag) RunCommand([&] { s.events.PanDrag(1, p.x(), p.y()); });
    return;
  }
  if (s.events.Hover) s.events.Hover(p.x(), p.y(), true);
  if (!s.events.MouseMove) return;
  const bool left = e->buttons() & Qt::LeftButton;
  RunCommand([&] { s.events.MouseMove(p.x(), p.y(), left); });
}

void ClientArea::leaveEvent(QEvent*) {
  // The false says that the mouse has left, so 0, 0 is not a position to be used.
  if (State().events.Hover) State().events.Hover(0, 0, false);
}

void ClientArea::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::MiddleButton) {
    auto& s = State();
    // Without a handler the pan does not start, and panning_ stays false, so the later release is
    // not taken for the end of one.
    if (!s.events.PanDrag) return;
    panning_ = true;
    setCursor(Qt::ClosedHandCursor);
    RunCommand([&] { s.events.PanDrag(0, p.x(), p.y()); });
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  // The overflow button is handled here. Other left presses on this widget, including those on
  // toolbar buttons and the status bar, go to LeftDown with their client position.
  if (OverflowRect().contains(p)) {
    ShowOverflowMenu();
    return;
  }
  Send(State().events.LeftDown, p);
}

void ClientArea::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::MiddleButton && panning_) {
    panning_ = false;
    unsetCursor();
    auto& s = State();
    if (s.events.PanDrag) RunCommand([&] { s.events.PanDrag(2, p.x(), p.y()); });
    return;
  }
  if (e->button() == Qt::LeftButton) Send(State().events.LeftUp, p);
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so the shell
// gets LeftDown for the first press and LeftDoubleClick for the second.
void ClientArea::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton) Send(State().events.LeftDoubleClick, p);
  else if (e->button() == Qt::RightButton) Send(State().events.RightDoubleClick, p);
}

// The wheel zooms about the mouse (with or without Ctrl); Shift+wheel
// scrolls sideways and Alt+wheel up and down, a line per notch.
void ClientArea::wheelEvent(QWheelEvent* e) {
  auto& s = State();
  const Qt::KeyboardModifiers mods = e->modifiers();
  // Qt turns Alt+wheel into a sideways wheel on some systems.
  const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
  if (delta == 0) return;
  if (mods & (Qt::ShiftModifier | Qt::AltModifier)) {
    if (!s.events.Scrolled) return;
    // Shift decides: with Shift and Alt both held the scroll is sideways. On the horizontal bar
    // LineUp stands for a step to the left.
    const bool vertical = !(mods & Qt::ShiftModifier);
    const ScrollAction a = delta > 0 ? ScrollAction::LineUp : ScrollAction::LineDown;
    RunCommand([&] { s.events.Scrolled(vertical, a, 0); });
    return;
  }
  if (!s.events.Wheel) return;
  // Qt counts 120 units to a usual wheel notch. Three events of 50 add up to 150, which gives one
  // step and leaves 30 for the next event. Division truncates towards zero, so -150 likewise gives
  // -1 and leaves -30.
  wheelRest_ += delta;
  const int steps = wheelRest_ / 120;
  if (steps == 0) return;  // a fine-grained wheel: wait for a whole notch
  wheelRest_ -= steps * 120;
  const QPoint p = e->position().toPoint();
  RunCommand([&] { s.events.Wheel(p.x(), p.y(), steps); });
}

void ClientArea::OnScrollAction(bool vertical, int action) {
  auto& s = State();
  QScrollBar* bar = vertical ? vbar_ : hbar_;
  platform::ScrollAction a;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: a = ScrollAction::LineDown; break;
    case QAbstractSlider::SliderSingleStepSub: a = ScrollAction::LineUp; break;
    case QAbstractSlider::SliderPageStepAdd: a = ScrollAction::PageDown; break;
    case QAbstractSlider::SliderPageStepSub: a = ScrollAction::PageUp; break;
    case QAbstractSlider::SliderMove: a = ScrollAction::Thumb; break;
    default: return;
  }
  // The per-axis arrays in the shared state hold the horizontal bar at index 0 and the vertical
  // one at 1.
  const int k = vertical ? 1 : 0;
  // At this signal sliderPosition already includes the action while value is still the old one.
  // With a proportional thumb, a shell position of 500, first row 40 and slider at 43 give 500 +
  // (43 - 40) = 503.
  int position = bar->sliderPosition();
  // A proportional thumb's position is the first row in view: the shell
  // gets its own position moved by as many rows.
  if (s.pageTotal[k] > 0) position = s.scrollPos[k] + (position - s.pageFirst[k]);
  if (s.events.Scrolled) RunCommand([&] { s.events.Scrolled(vertical, a, position); });
  // The slider takes the position the action gave it after this returns;
  // the window's own position is put back then.
  QTimer::singleShot(0, bar, [bar, k] {
    // Read afresh, because the Scrolled handler may have moved the view and changed these numbers.
    auto& st = State();
    // Putting the range and value back is not a scroll by the user, so the bar's signals are held
    // until the block goes out of scope.
    QSignalBlocker block(bar);
    if (st.pageTotal[k] > 0) {
      // The highest position is the one that shows the last row: 200 rows with 50 in view give a
      // range of 0 to 150. When everything fits the range is 0 to 0.
      bar->setRange(0, std::max(st.pageTotal[k] - st.pageVisible[k], 0));
      bar->setPageStep(std::max(st.pageVisible[k], 1));
      bar->setValue(st.pageFirst[k]);
    } else {
      bar->setRange(0, st.scrollMax[k]);
      bar->setValue(st.scrollPos[k]);
    }
  });
}

// Returns true when the key belongs to an accelerator, even if its menu item is disabled or no
// Command handler is set, and false when the key is free for other use.
bool OfferAccelerator(int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
  auto& s = State();
  // Combinations with Alt or Meta are left to others, such as the menu bar's Alt keys.
  if (mods & (Qt::AltModifier | Qt::MetaModifier)) return false;
  const bool keypad = mods & Qt::KeypadModifier;
  const int key = AcceleratorKey(qtKey, keypad);
  int wanted = 0;
  if (mods & Qt::ControlModifier) wanted |= kModCtrl;
  if (mods & Qt::ShiftModifier) wanted |= kModShift;
  int id = 0;
  for (const auto& a : s.accelerators) {
    if (a.Modifiers & kKeyChar) {
      // Character entries compare the typed text, not the key, so they follow the keyboard layout
      // and upper or lower case. Ctrl rules them out.
      if (!text.isEmpty() && text.at(0).unicode() == a.Key && !(wanted & kModCtrl)) id = a.Id;
    } else if (key != 0 && a.Key == key) {
      // Ctrl must match; Shift only when the table asks for it.
      const bool ctrlOk = ((a.Modifiers & kModCtrl) != 0) == ((wanted & kModCtrl) != 0);
      const bool shiftOk = !(a.Modifiers & kModShift) || (wanted & kModShift);
      // If the table has both F3 and Shift+F3, pressing Shift+F3 fits both entries. The one that
      // asks for Shift replaces a plain match found earlier, and a plain one met later does not
      // replace it.
      if (ctrlOk && shiftOk && (id == 0 || (a.Modifiers & kModShift))) id = a.Id;
    }
    // The search ends at the first character entry reached with an id in hand, whether that entry
    // matched or an earlier key entry did.
    if (id != 0 && (a.Modifiers & kKeyChar)) break;
  }
  if (id == 0) return false;
  // As with a menu, a greyed item's key does nothing.
  if (QAction* act = s.actions.value(id, nullptr); act && !act->isEnabled()) return true;
  if (s.events.Command) RunCommand([&] { s.events.Command(id); });
  return true;
}

QString SansFamily() {
  // Worked out on the first call and kept, as listing the installed families is slow. That call
  // needs the application object to exist, because the font database depends on it.
  static const QString family = [] {
    const QStringList installed = QFontDatabase::families();
    // The order is the preference: the first family installed wins, whatever its upper and lower
    // case. The canvas text uses the same result, so it matches the status bar.
    for (const char* f : {"Arial", "Liberation Sans", "Arimo", "Nimbus Sans", "Nimbus Sans L",
                          "Helvetica", "DejaVu Sans"})
      if (installed.contains(QString::fromLatin1(f), Qt::CaseInsensitive)) return QString(f);
    // With none of the listed families installed, the desktop's general font is used, so the
    // result does not depend on the list.
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return family;
}

}  // namespace platform::qt
