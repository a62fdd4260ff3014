// desktop_test.cpp: the desktop program's window under the offscreen Qt
// platform: menus built from the command table, keys through the
// accelerator table, titles, the view under real mouse events, the 1-bit
// blit, the status fields and a dialog's binding.
//
// The platform runs in test mode: messages are recorded and questions,
// file dialogs and dialogs answered from queues, so nothing blocks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QValidator>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include "display/drawing.h"
#include "display/toolbar.h"
#include "display/view.h"
#include "ocr/engine.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_editing.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "platform/qt/desktop.h"
#include "platform/qt/glyph_scale.h"
#include "platform/qt/qt_internal.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/shell.h"
#include "vectorise/run.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

namespace qt = platform::qt;

// Runs the shell inside a real Qt main window and checks menu actions, window titles, canvas
// pixels and the program's global state after genuine key, mouse and paint events. One window
// serves the whole suite; before each window test the global stores are reset, the program is
// started again and the view is sized to 800 x 600. Dialogs are answered from queues, or shown for
// real and operated by a timer that fires inside their own event loop. Teardown fails a test that
// met an unanswered question or left an answer unused. The two glyph tests at the end work on
// images alone and need no window.
std::string Scratch() {
  static int n = 0;
  // The counter is static, so successive calls give qt1, qt2 and so on, and files from one test
  // are not met by the next.
  std::string d = platform::PrivateTempDir() + "/qt" + std::to_string(++n);
  std::filesystem::create_directories(d);
  return d;
}

// A 1-bit BMP with the listed pixels black.
void WriteBmp(const std::string& path, int32_t w, int32_t h,
              const std::vector<std::pair<int32_t, int32_t>>& black) {
  // The picture is built in the program's own global raster store and then saved, so calling this
  // while a picture is open replaces it.
  auto& img = raster::gRasterImage;
  img.Width = w;
  img.Height = h;
  img.Stride = raster::StrideFor(w);
  img.FileRowBytes = img.Stride;
  // Widened before the multiplication, so the product is worked out in 64 bits.
  img.ImageBytes = int64_t(img.Stride) * h;
  img.Planes = img.BitsPerPixel = 1;
  ASSERT_EQ(raster::AllocateImage(), raster::kOk);
  img.RasterOpen = true;
  // Comes after the size is set and before the first MakeBlack, which takes this window along with
  // the image.
  raster::ResetWorkWindow();
  for (auto [x, y] : black) raster::MakeBlack(img, raster::gWorkWindow, x, y);
  ASSERT_EQ(raster::SaveRaster(path, raster::kSaveBmp), raster::kOk);
  // Leaves the store empty, so a raster found open later was put there by the load under test.
  raster::ResetRasterStore();
}

qt::ClientArea* Client() { return qt::State().window->Client(); }

// Shares one main window among its tests; everything else they touch is global program state that
// SetUp puts back.
class Desktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The defaults file goes to a configuration folder of the test's own.
    ::setenv("XDG_CONFIG_HOME", Scratch().c_str(), 1);
    // Done once for the suite, with the configuration folder already in the environment. The
    // window must exist before it is given the shell's events and shown.
    qt::CreateMainWindow(std::string(DRAWMILL_DATA) + "/help");
    platform::SetWindowEvents(shell::MakeWindowEvents());
    qt::State().window->show();
  }
  void SetUp() override {
    // Switched on before anything that could show a message, because a real message box would wait
    // for a click that never comes.
    qt::test::SetTestMode(true);
    platform::ResetMenuState();
    raster::ResetRasterStore();
    ocr::ResetTextTables();
    vectors::ResetVectorsStore();
    vectors::ResetVectorScale();
    settings::ResetSettings();
    vectorise::ResetRunState();
    shell::ResetShell();
    // Start-up follows the resets, so it works on fresh state and puts its own defaults on top.
    shell::StartUp(DRAWMILL_DATA, "test");
    SetViewSize(800, 600);
    // Clears last, so a test sees only the messages it caused itself.
    qt::test::ClearMessages();
  }
  void TearDown() override {
    EXPECT_EQ(qt::test::Unexpected(), 0) << "a question or dialog had no answer";
    EXPECT_EQ(qt::test::Pending(), 0u) << "a queued answer was never asked for";
    // Real dialogs are chosen test by test; the next one starts with queued answers again.
    qt::test::SetLiveDialogs(false);
  }
  // Sizes the window so that the view is w x h points.
  static void SetViewSize(int w, int h) {
    auto* win = qt::State().window.data();
    const int extent = Client()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The client area holds the view, a scroll bar and one more point in each direction, plus the
    // toolbar and status bar in height. With a scroll bar of 16 points, a view 800 wide needs 817.
    const QSize client(w + extent + 1, h + display::kStatusBarHeight + display::kToolbarHeight +
                                           extent + 1);
    for (int i = 0; i < 3 && Client()->size() != client; ++i) {
      // The window is larger than its client area by an amount not known here, so it grows by the
      // shortfall: a client 780 wide that should be 817 adds 37. Layout may change that
      // difference, so it is tried up to three times, with events processed in between.
      win->resize(win->size() + client - Client()->size());
      QApplication::processEvents();
    }
    QApplication::processEvents();
    // A view of the wrong size would upset every coordinate in the tests, so this is checked here.
    ASSERT_EQ(display::gView.ViewWidth, w);
    ASSERT_EQ(display::gView.ViewHeight, h);
  }
  static void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(Client(), Qt::Key(key), mods);
  }
  static void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    // Follows Qt's convention: a move names no button as its cause, and the button set holds those
    // still down after the event. A release is therefore sent with an empty set.
    QMouseEvent e(type, p, Client()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(Client(), &e);
  }
  std::string OpenPicture(int32_t w, int32_t h,
                          const std::vector<std::pair<int32_t, int32_t>>& black = {}) {
    std::string path = Scratch() + "/Site.BMP";
    WriteBmp(path, w, h, black);
    // An EXPECT, because ASSERT cannot be used in a function that returns a value; the path is
    // returned even if loading failed.
    EXPECT_EQ(shell::LoadRaster(path), raster::kOk);
    return path;
  }
};

TEST_F(Desktop, MenusShowTheTableWithItsStartState) {
  auto* win = qt::State().window.data();
  for (const auto& r : shell::CommandTable()) {
    if (r.Kind == shell::RowKind::Item) {
      SCOPED_TRACE(r.Id);
      // Actions are found by object name, the word "command" followed by the id from the table.
      auto* a = win->findChild<QAction*>(QString("command%1").arg(r.Id));
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->text().toStdString(), r.Text);
      // An item starts enabled only if the table does not grey it and the command is available at
      // all.
      EXPECT_EQ(a->isEnabled(), !r.StartGreyed && shell::CommandAvailable(r.Id));
      // Start-up without a defaults file puts the Architectural preset in force.
      EXPECT_EQ(a->isChecked(), r.StartChecked || r.Id == 126);
    } else if (r.Kind == shell::RowKind::Popup) {
      SCOPED_TRACE(r.Id);
      auto* m = win->findChild<QMenu*>(QString("menu%1").arg(r.Id));
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->title().toStdString(), r.Text);
      // The greyed state of a popup sits on the action that stands for it in its parent menu.
      EXPECT_EQ(m->menuAction()->isEnabled(), !r.StartGreyed);
    }
  }
  // The bar holds the nine popups in order.
  QStringList bar;
  for (QAction* a : win->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar.join('|').toStdString(),
            "&File|Edit Raster|Edit Vector|&View|&Type|&OCR|&Run|&Batch|&Help");
  EXPECT_EQ(win->windowTitle().toStdString(), "Drawmill");
}

TEST_F(Desktop, TitlesAfterOpenSaveAndClose) {
  auto* win = qt::State().window.data();
  const std::string site = OpenPicture(64, 40);
  EXPECT_EQ(win->windowTitle().toStdString(), "Drawmill  -  site.bmp >> ");
  ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
  const std::string roof = std::filesystem::path(site).parent_path().string() + "/Roof.DXF";
  qt::test::QueueFileChoice(roof);
  shell::Dispatch(shell::kSaveDxfAsCommand);
  EXPECT_EQ(win->windowTitle().toStdString(), "Drawmill  -  site.bmp >> roof.dxf");
  // The drawing is closed and opened again so that the second title is made by the open command.
  shell::Dispatch(shell::kCloseVectorCommand);
  qt::test::QueueFileChoice(roof);
  shell::Dispatch(shell::kOpenVectorCommand);
  EXPECT_EQ(win->windowTitle().toStdString(), "Drawmill  -  site.bmp >> roof.dxf");
  shell::Dispatch(shell::kCloseRasterCommand);
  // With the raster gone its name is empty but the separators stay, because a drawing is still
  // open.
  EXPECT_EQ(win->windowTitle().toStdString(), "Drawmill  -   >> roof.dxf");
}

TEST_F(Desktop, KeysReachTheirCommandsThroughTheAcceleratorTable) {
  display::gView.FillView = false;  // the zoom step's own numbers
  OpenPicture(1000, 500);
  const auto& w = raster::gWorkWindow;
  Key(Qt::Key_Plus, Qt::KeypadModifier);  // 220 Zoom In
  EXPECT_EQ(w.Left, 199);
  EXPECT_EQ(w.Top, 99);
  // Keypad 8 with Num Lock on still scrolls up a line (227/228 by arrows).
  Key(Qt::Key_8, Qt::KeypadModifier);
  // After the zoom the window is 301 rows high, and a line step is a 32nd of that in whole
  // numbers: 301 / 32 = 9. The top goes from 99 to 90, and to 81 with the next key.
  EXPECT_EQ(w.Top, 99 - 301 / 32);
  Key(Qt::Key_Up, Qt::KeypadModifier);  // Num Lock off: the arrow itself
  EXPECT_EQ(w.Top, 99 - 2 * (301 / 32));
  Key(Qt::Key_Home);  // 219 Extents
  EXPECT_EQ(w.Left, 0);
  EXPECT_EQ(w.Right, 999);
  // V is View Vector, greyed without a drawing: nothing happens.
  Key(Qt::Key_V);
  EXPECT_TRUE(display::gDisplay.ShowRaster);
  EXPECT_FALSE(display::gDisplay.ShowVectors);
  // The typed question mark flips the text display.
  const int32_t mode = ocr::gOcrSettings.TextDisplayMode;
  // Sent as a character, not as a key with modifiers, since the shortcut is matched on what was
  // typed.
  QTest::keyClick(Client(), '?');
  EXPECT_NE(ocr::gOcrSettings.TextDisplayMode, mode);
}

TEST_F(Desktop, DraggedWindowThroughRealMouseEvents) {
  display::gView.FillView = false;  // the window as dragged, waiting for ReDraw
  display::gView.ZoomOnRelease = false;
  OpenPicture(1000, 500);
  ASSERT_DOUBLE_EQ(display::gView.Scale, 0.8);
  const int top = display::kToolbarHeight;
  // At scale 0.8 the press at view point 400, 200 is pixel 500, 250, and the release at 600, 300
  // is pixel 750, 375: the corners expected below.
  Mouse(QEvent::MouseButtonPress, QPoint(400, top + 200), Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(500, top + 250), Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(600, top + 300), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(600, top + 300), Qt::NoButton);
  // With zoom on release switched off, the dragged window only waits; the work window changes when
  // ReDraw runs.
  EXPECT_TRUE(display::gView.WindowPending);
  Key(Qt::Key_Asterisk, Qt::KeypadModifier);  // 222 ReDraw applies it
  const auto& w = raster::gWorkWindow;
  EXPECT_EQ(w.Left, 500);
  EXPECT_EQ(w.Top, 250);
  EXPECT_EQ(w.Right, 750);
  EXPECT_EQ(w.Bottom, 375);
  EXPECT_EQ(qt::State().extent.toStdString(), "500,250 .. 750,375");
}

TEST_F(Desktop, OnePixelLinesSurviveAReducedView) {
  // A 1000 x 300 image with a one-pixel vertical line at x 555 and a
  // one-pixel horizontal line at y 123, copied at scale 0.1.
  const int32_t w = 1000, h = 300, stride = raster::StrideFor(w);
  // A set bit is white, so the image starts all white and the lines are made by clearing bits.
  std::vector<uint8_t> bits(std::size_t(stride) * h, 0xFF);
  // The leftmost pixel is the highest bit of its byte. For x = 555 the byte is 555 / 8 = 69 and
  // the bit 555 % 8 = 3, so mask 0x10 is cleared and 0xFF becomes 0xEF.
  for (int32_t y = 0; y < h; ++y) bits[std::size_t(y) * stride + 555 / 8] &= uint8_t(~(0x80u >> (555 % 8)));
  for (int32_t x = 0; x < w; ++x) bits[std::size_t(123) * stride + x / 8] &= uint8_t(~(0x80u >> (x % 8)));
  // Clears away what earlier drawing left on the shared canvas, so each black pixel found below
  // comes from this blit.
  platform::FillRect(0, 0, 200, 200, platform::kWhite);
  platform::MonoBlit b;
  b.Bits = bits.data();
  b.Stride = stride;
  b.Left = 0;
  b.Top = 0;
  b.Right = w - 1;
  b.Bottom = h - 1;
  // Ten image pixels share one screen point, so taking one pixel in ten could miss a line one
  // pixel wide. The picture covers 100 x 30 points from 50, 60.
  b.Scale = 0.1;
  b.ScreenX = 50;
  b.ScreenY = 60;
  b.Op = platform::BlitOp::Copy;
  platform::BlitMono(b);
  // Painting has to be finished before the canvas image is read.
  qt::EndPainter();
  const QImage& c = qt::State().canvas;
  // The screen positions come from the same mapping function the platform offers, so the test does
  // not depend on a rounding rule of its own.
  const int lineX = 50 + platform::MapToScreen(0.1, 0, 0, 555), lineY = 60 + platform::MapToScreen(0.1, 0, 0, 123);
  for (int y = 60; y < 60 + 30; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(c.pixel(lineX, y), 0xFF000000u) << "the vertical line";
    // Two points to the right must be white, except on the one row where the horizontal line
    // crosses.
    EXPECT_EQ(c.pixel(lineX + 2, y) == 0xFF000000u, y == lineY) << "white beside it";
  }
  for (int x = 50; x < 50 + 100; ++x) EXPECT_EQ(c.pixel(x, lineY), 0xFF000000u) << x;
}

TEST_F(Desktop, RasterAndVectorsShowOnTheCanvas) {
  std::vector<std::pair<int32_t, int32_t>> ink;
  for (int32_t x = 100; x < 900; ++x) ink.emplace_back(x, 250);  // a one-pixel line
  OpenPicture(1000, 500, ink);
  shell::ViewCommand(105);
  qt::EndPainter();
  const QImage& c = qt::State().canvas;
  const int y = display::ImageToScreen(0, 250).Y;
  EXPECT_EQ(c.pixel(400, y), 0xFF000000u);
  // Three points below the line is clear of it, since one image pixel is less than one point high
  // at this scale.
  EXPECT_EQ(c.pixel(400, y + 3), 0xFFFFFFFFu);
  // A red line drawn over it as a vector.
  ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
  vectors::AppendRecord(vectors::kLine, 100, 100, 900, 100, 1);
  shell::ViewCommand(119);
  qt::EndPainter();
  platform::ScreenPoint p{display::ImageToScreen(500, 100).X, display::ImageToScreen(500, 100).Y};
  // Pixel 500, 100 is the middle of the appended line. The sample is moved down by half a cell,
  // because the mapped position is the pixel's corner and the line is expected at its centre.
  EXPECT_EQ(qt::State().canvas.pixelColor(p.X, p.Y + display::gView.HalfCell), QColor(255, 0, 0));
}

TEST_F(Desktop, NoMessageBoxFromInsideAPaint) {
  auto& s = qt::State();
  // Raised by hand to imitate a paint in progress. It has to be lowered again before events are
  // processed, or the message would still count as coming from a paint.
  ++s.paintDepth;  // as inside a paint event
  platform::MessageBox("shown later", "Raster File Error", platform::Icon::Warning);
  --s.paintDepth;
  EXPECT_TRUE(qt::test::Messages().empty());
  // The postponed message arrives through the event loop, so one round of events must run before
  // it is recorded.
  QApplication::processEvents();
  EXPECT_EQ(qt::test::Messages(), std::vector<std::string>{"Raster File Error|shown later"});
  // A paint only copies the canvas: a view that would complain stays quiet.
  qt::test::ClearMessages();
  display::gDisplay.ShowRaster = true;
  // Paints at once instead of queuing an update, so a message caused by the paint would already be
  // there on the next line.
  Client()->repaint();
  EXPECT_TRUE(qt::test::Messages().empty());
}

TEST_F(Desktop, StatusFieldsAndToolbarHints) {
  platform::StatusPrompt("Click on vectors to delete.");
  QImage shot = Client()->grab().toImage();
  // A point well to the right in the message field, chosen to sample the background and not the
  // text.
  const QPoint field(qt::kMessageFieldLeft + 300, Client()->height() - 10);
  // A prompt has a yellow background; the ordinary status line further down goes back to grey.
  EXPECT_EQ(shot.pixelColor(field), QColor(255, 255, 0));
  platform::StatusLine(std::string(80, 'x'));
  // The line of 80 letters is cut to the 56 the field keeps.
  EXPECT_EQ(qt::State().message.size(), 56);
  shot = Client()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(field), QColor(192, 192, 192));
  platform::ProgressBar(0);
  platform::ProgressBar(1);
  platform::ProgressBar(1);
  // The call with 0 starts the bar empty, each call with 1 adds a cell, and the call with 2 fills
  // it to 10.
  EXPECT_EQ(qt::State().progressCells, 2);
  platform::ProgressBar(2);
  EXPECT_EQ(qt::State().progressCells, 10);
  // Hints: over button 0, then off the toolbar.
  Mouse(QEvent::MouseMove, QPoint(10, 15), Qt::NoButton);
  EXPECT_EQ(qt::State().message.toStdString(), "Open Raster File");
  Mouse(QEvent::MouseMove, QPoint(400, 300), Qt::NoButton);
  // Leaving the toolbar overwrites the hint with 45 blanks, not with an empty string.
  EXPECT_EQ(qt::State().message.toStdString(), std::string(45, ' '));
  // A message that replaced the hint is not blanked by leaving.
  Mouse(QEvent::MouseMove, QPoint(40, 15), Qt::NoButton);
  platform::StatusLine("Vector file saved");
  Mouse(QEvent::MouseMove, QPoint(400, 300), Qt::NoButton);
  // The hint is blanked only while it is still the text on show; a newer message has to survive
  // the mouse leaving.
  EXPECT_EQ(qt::State().message.toStdString(), "Vector file saved");
}

TEST_F(Desktop, ToolbarClickSendsItsCommand) {
  OpenPicture(1000, 500);
  const auto& w = raster::gWorkWindow;
  // Button 5 begins at 130, 5 in the window; the added 12 and 11 aim inside it.
  const QPoint zoomIn(130 + 12, 5 + 11);  // button 5
  Mouse(QEvent::MouseButtonPress, zoomIn, Qt::LeftButton);
  EXPECT_EQ(platform::ToolbarButton(5), platform::ButtonState::Pressed);
  Mouse(QEvent::MouseButtonRelease, zoomIn, Qt::NoButton);
  EXPECT_EQ(w.Left, 199);
  EXPECT_EQ(platform::ToolbarButton(5), platform::ButtonState::Released);
  // Pressed, then left before the release: nothing is sent.
  Mouse(QEvent::MouseButtonPress, zoomIn, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(400, 300), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::NoButton);
  // Still the value of the first click: a second zoom would have moved the left edge further.
  EXPECT_EQ(w.Left, 199);
}

TEST_F(Desktop, SettingsDialogBindsItsFieldsToTheRules) {
  qt::test::SetLiveDialogs(true);
  std::string caption;
  // RunSettingsDialog() does not return until the dialog closes, so the user's part is scheduled
  // first. A timer of zero fires as soon as the dialog's own loop runs.
  QTimer::singleShot(0, [&caption] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    caption = d->windowTitle().toStdString();
    d->findChild<QLineEdit*>("control1000")->setText("7");
    // setText puts the letters in directly, where typing could be refused by a validator; this
    // reaches the rule for text that is not a number.
    d->findChild<QLineEdit*>("control1002")->setText("abc");
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  EXPECT_TRUE(settings::RunSettingsDialog());
  EXPECT_EQ(settings::gVectorSettings.RasterLineWidth, 7);
  EXPECT_EQ(settings::gVectorSettings.HVSnap, 0) << "letters read as 0";
  EXPECT_EQ(caption, settings::gPresets.SettingsTitle);
}

// Clicks the button of the open modal dialog that shows `text`.
void ClickButton(QWidget* d, const char* text) {
  // The text must match exactly. If no button has it nothing is clicked, and the dialog, with the
  // test waiting on it, stays open.
  for (auto* b : d->findChildren<QPushButton*>())
    if (b->text() == text) b->click();
}

TEST_F(Desktop, StringBoxBindsItsFieldsAndNewLine) {
  qt::test::SetLiveDialogs(true);
  // The state goes both ways: it fills the fields when the box opens and takes the entries when
  // the box is accepted.
  ocr::StringDialogState state;
  state.Text = "OLD";
  state.Angle = 0, state.Height = 20, state.OriginX = 100, state.OriginY = 200;
  std::string shown, caption = "unset";
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    caption = d->windowTitle().toStdString();
    shown = d->findChild<QLineEdit*>("field1000")->text().toStdString();
    d->findChild<QLineEdit*>("field1000")->setText("NEW");
    d->findChild<QLineEdit*>("field1004")->setText("-90");
    // Field 1003 feeds OriginY, which starts at 200, so the 0 expected later can only come from
    // reading the "x".
    d->findChild<QLineEdit*>("field1003")->setText("x");
    ClickButton(d, "New Line");
  });
  EXPECT_TRUE(platform::StringInDialog(state));
  EXPECT_EQ(caption, "") << "the box has no caption";
  EXPECT_EQ(shown, "OLD");
  EXPECT_EQ(state.Text, "NEW");
  EXPECT_EQ(state.Angle, -90);
  EXPECT_EQ(state.OriginY, 0) << "an unreadable number reads as 0";
  // New Line accepts the entries as OK would, and also sets this flag for the caller.
  EXPECT_TRUE(state.NewLine);
  // The same state is used for a second box, closed with Cancel, to show that the result and the
  // Cancelled flag agree.
  QTimer::singleShot(0, [] { ClickButton(QApplication::activeModalWidget(), "Cancel"); });
  EXPECT_FALSE(platform::StringInDialog(state));
  EXPECT_TRUE(state.Cancelled);
}

TEST_F(Desktop, CharacterBoxTakesOneCharacter) {
  qt::test::SetLiveDialogs(true);
  ocr::CharDialogState state{"l"};
  QTimer::singleShot(0, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    auto* field = d->findChild<QLineEdit*>("field1000");
    // Emptied first, because the field opens with "l" and is already full.
    field->setText("");
    // Typed key by key, so the field's length limit applies as it does for a user: "1" goes in and
    // "2" is dropped.
    QTest::keyClicks(field, "12");  // a second character does not fit
    ClickButton(d, "OK");
  });
  EXPECT_TRUE(platform::CharInDialog(state));
  EXPECT_EQ(state.Text, "1");
}

TEST_F(Desktop, OcrSettingsChooseTheTextEngineAndCancelPutsItBack) {
  qt::test::SetLiveDialogs(true);
  // Schedules a choice of engine and the button to close with, then opens the dialog and returns
  // its result. Each call opens a fresh state, so nothing carries over from a cancelled round
  // except what the program itself kept.
  auto choose = [](const char* engine, const char* button) {
    QTimer::singleShot(0, [engine, button] {
      QWidget* d = QApplication::activeModalWidget();
      ASSERT_NE(d, nullptr);
      auto* radio = d->findChild<QRadioButton*>(QString("engine_") + engine);
      ASSERT_NE(radio, nullptr);
      radio->click();
      for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == button) b->click();
    });
    ocr::OcrSettingsDialogState state = ocr::OpenOcrSettingsDialog();
    return platform::OcrSettingsDialog(state);
  };
  ASSERT_EQ(ocr::gOcrEngine.Engine, ocr::kEngineTesseract);
  EXPECT_FALSE(choose("nets", "Cancel"));
  // The first round picks another engine and cancels, so the starting engine must still be in
  // force; the second repeats it with OK and the choice stays.
  EXPECT_EQ(ocr::gOcrEngine.Engine, ocr::kEngineTesseract) << "Cancel keeps the engine";
  EXPECT_TRUE(choose("nets", "OK"));
  EXPECT_EQ(ocr::gOcrEngine.Engine, ocr::kEngineNets);
}

TEST_F(Desktop, DialogFieldsTakeTheirRangeShowTheirUnitAndHelpStaysOnTop) {
  qt::test::SetLiveDialogs(true);
  // Each result starts at a value its check rejects, so if the timer's part stops early or never
  // runs, the test fails instead of passing on untouched variables.
  QValidator::State letters = QValidator::Acceptable, tooLarge = QValidator::Acceptable,
                    fits = QValidator::Invalid, percentOver = QValidator::Acceptable;
  QString unit;
  QWidget* helpOwner = nullptr;
  int width = 0, wanted = 0;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    auto* e = d->findChild<QLineEdit*>("control1000");
    auto* arc = d->findChild<QLineEdit*>("control1007");
    ASSERT_TRUE(e && e->validator() && arc && arc->validator());
    // The validator takes the text and the cursor position by reference, so both have to be
    // variables.
    int pos = 0;
    QString t = "abc";
    letters = e->validator()->validate(t, pos);
    t = "1000";
    tooLarge = e->validator()->validate(t, pos);
    t = "14";
    fits = e->validator()->validate(t, pos);
    t = "101";
    // Kept apart from the others because only "not acceptable" is required: a Qt validator may
    // call a number just over the limit unfinished instead of invalid.
    percentOver = arc->validator()->validate(t, pos);
    if (auto* u = d->findChild<QLabel*>("control1000Unit")) unit = u->text();
    width = d->width();
    wanted = qt::TitleWidth(d->windowTitle());
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == "Help") b->click();
    // Gives the help window a chance to appear before the top-level windows are searched for it.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "HelpWindow") helpOwner = w->parentWidget();
    EXPECT_EQ(helpOwner, d) << "help opened from a dialog belongs to it";
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == "Cancel") b->click();
  });
  (void)settings::RunSettingsDialog();
  EXPECT_EQ(letters, QValidator::Invalid);
  EXPECT_EQ(tooLarge, QValidator::Invalid);
  EXPECT_EQ(fits, QValidator::Acceptable);
  EXPECT_NE(percentOver, QValidator::Acceptable);
  EXPECT_EQ(unit.toStdString(), "pixels");
  // The title is measured while the dialog is open, and the dialog must be at least that wide.
  EXPECT_GE(width, wanted) << "the whole title fits";
}

TEST_F(Desktop, TheFileErrorDialogNamesTheFile) {
  qt::test::SetLiveDialogs(true);
  // Only the path is set and no file is opened, since the dialog takes the name from there. It is
  // shown in lower case.
  raster::gRasterImage.RasterPath = "/tmp/Notes.BMP";
  QString shown;
  QTimer::singleShot(0, [&shown] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    if (auto* l = d->findChild<QLabel*>("fileName")) shown = l->text();
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  platform::FileErrorDialog();
  EXPECT_NE(shown.toStdString().find("/tmp/notes.bmp"), std::string::npos) << shown.toStdString();
}

TEST_F(Desktop, ANarrowWindowPutsTheLastButtonsInAnOverflowMenu) {
  SetViewSize(600, 400);
  // The index of the first button that does not fit, so the last visible one is the index before
  // it.
  const int hidden = Client()->FirstHiddenButton();
  const QRect more = Client()->OverflowRect();
  EXPECT_LT(hidden, display::kButtonCount);
  ASSERT_FALSE(more.isEmpty());
  EXPECT_LE(more.right(), Client()->width()) << "the overflow button is inside the window";
  const auto& t = qt::State().toolbar;
  EXPECT_LE(t.ButtonX[std::size_t(hidden - 1)] + t.ButtonWidth, more.left())
      << "the last button shown ends before it";
  // Resting on it shows no hidden button's hint.
  Mouse(QEvent::MouseMove, more.center(), Qt::NoButton);
  // The overflow button lies where hidden buttons would otherwise be, so a lookup by position
  // alone could show the hint of one that is not visible.
  EXPECT_FALSE(platform::HintShowing());
  SetViewSize(800, 600);
  EXPECT_TRUE(Client()->OverflowRect().isEmpty()) << "all 31 buttons fit";
  // An index equal to the number of buttons means that none is hidden.
  EXPECT_EQ(Client()->FirstHiddenButton(), display::kButtonCount);
}

TEST_F(Desktop, MessageBoxesAreWideEnoughForTheirTitle) {
  for (const char* title : {"Raster File Error", "Drawmill - Defaults File Error",
                            "Vectorisation Statistics"}) {
    SCOPED_TRACE(title);
    QMessageBox box(QMessageBox::Warning, title, "x", QMessageBox::Ok);
    // The text is a single letter, so without this call the box would be sized for it and not for
    // the longer title.
    qt::FitTitle(box);
    EXPECT_GE(box.sizeHint().width(), qt::TitleWidth(title));
  }
}

TEST_F(Desktop, EscapeIsLatchedWhileACommandRunsAndOtherInputWaits) {
  OpenPicture(1000, 500);
  // Zooming in first moves the left edge away from 0. Home would put it back to 0, so the
  // unchanged edge checked later proves the key did nothing.
  Key(Qt::Key_Plus, Qt::KeypadModifier);
  const int32_t left = raster::gWorkWindow.Left;
  bool first = false, second = true;
  qt::RunCommand([&] {
    // Pressed while the command works, before its first poll.
    QTest::keyClick(Client(), Qt::Key_Escape);
    QTest::keyClick(Client(), Qt::Key_Home);  // held back: no second command
    first = platform::EscapePressed();
    // The first poll uses up the press, so the second finds nothing.
    second = platform::EscapePressed();
  });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second) << "one press counts once";
  EXPECT_EQ(raster::gWorkWindow.Left, left);
  // A press before the command does not stop it.
  QTest::keyClick(Client(), Qt::Key_Escape);
  // Starting a command forgets an earlier Escape; otherwise a stray press would stop the next long
  // run at once.
  qt::RunCommand([&] { first = platform::EscapePressed(); });
  EXPECT_FALSE(first);
}

TEST_F(Desktop, RunShowsItsResultsMessageAndTheDrawing) {
  std::vector<std::pair<int32_t, int32_t>> ink;
  for (int32_t x = 100; x < 900; ++x)
    for (int32_t y = 248; y < 253; ++y) ink.emplace_back(x, y);
  OpenPicture(1000, 500, ink);
  // The handler gets a pointer to the dialog's data, here a 32-bit flag, and sets it as the tick
  // box would. Returning true accepts the dialog.
  qt::test::QueueDialog("VECTRESULTS", [](void* off) {
    *static_cast<int32_t*>(off) = 1;  // "Do not display this message again"
    return true;
  });
  Key(Qt::Key_F8);
  EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);
  EXPECT_GT(vectors::gVectorsWorkFile.RecordCount, 0);
  // A drawing made by a run has no file yet and is shown as untitled.dxf.
  EXPECT_EQ(qt::State().window->windowTitle().toStdString(), "Drawmill  -  site.bmp >> untitled.dxf");
  EXPECT_TRUE(display::gDisplay.ShowBoth);
  EXPECT_EQ(vectorise::gRunState.ResultsMessageOff, 1);
  // No answer is queued for this second run, so a results message would count as unexpected and
  // fail in teardown.
  Key(Qt::Key_F7);  // the message is off now: nothing is asked
}

TEST_F(Desktop, HelpOpensTheTopicsPage) {
  // Topic 88 leads to the settings page, while topic 0 opens the contents.
  platform::ShowHelp(88);
  EXPECT_NE(qt::HelpPageShown().toStdString().find("settings.html"), std::string::npos);
  platform::ShowHelp(0);
  EXPECT_NE(qt::HelpPageShown().toStdString().find("contents.html"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object is made, because Qt picks its platform plugin in
  // that constructor.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The application object stays alive throughout, as widgets need one. The tests written below
  // main run too: they register themselves before main starts.
  return RUN_ALL_TESTS();
}

namespace {

TEST(ToolbarGlyphs, SizeFollowsTheScreensScale) {
  struct Case {
    const char* why;
    double ratio;
    int halfSteps, width;
  };
  // The width is 16 * halfSteps / 2, giving 16, 24 or 32. A ratio of 1.25 already takes the step
  // for 1.5, and ratios above 2 stay at four half steps.
  constexpr Case kCases[] = {{"ordinary screen", 1.0, 2, 16},
                             {"125 %", 1.25, 3, 24},
                             {"150 %", 1.5, 3, 24},
                             {"200 %", 2.0, 4, 32},
                             {"300 % still the 32-pixel art", 3.0, 4, 32}};
  QImage glyph(16, 15, QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  for (int i = 0; i < 15; ++i) glyph.setPixel(i, i, qRgb(0, 0, 0));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const int steps = qt::GlyphHalfSteps(c.ratio);
    EXPECT_EQ(steps, c.halfSteps);
    const QImage out = qt::ScaledGlyph(glyph, steps);
    EXPECT_EQ(out.width(), c.width);
    // The image carries its own pixel ratio, so 24 pixels at 1.5 and 32 at 2 both cover the same
    // 16 points.
    EXPECT_DOUBLE_EQ(out.width() / out.devicePixelRatio(), 16.0) << "paints 16 points wide";
  }
}

TEST(ToolbarGlyphs, Scale2xKeepsTheColoursAndSmoothsDiagonals) {
  QImage in(16, 15, QImage::Format_ARGB32);
  in.fill(qRgb(255, 255, 255));
  const QRgb ink = qRgb(0, 0, 0), red = qRgb(255, 0, 0);
  for (int i = 0; i < 15; ++i) in.setPixel(i, i, ink);
  // A single red pixel away from the diagonal, with only white around it, so no smoothing should
  // touch it.
  in.setPixel(12, 3, red);
  const QImage out = qt::Scale2x(in);
  ASSERT_EQ(out.size(), QSize(32, 30));
  // Plain doubling of the 15 diagonal pixels gives 4 * 15 = 60 ink pixels. Smoothing has to add
  // some at the steps, yet stay under 120, twice that number.
  int inkOut = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = out.pixel(x, y);
      EXPECT_TRUE(p == ink || p == red || p == qRgb(255, 255, 255)) << "no blended colour";
      inkOut += p == ink;
    }
  // Source pixel i, i becomes the 2 x 2 block at 2i, 2i; k runs through it, with k % 2 as the
  // column and k / 2 as the row.
  for (int i = 1; i < 14; ++i)  // the ends may lose the corner facing away
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(out.pixel(2 * i + k % 2, 2 * i + k / 2), ink) << "the line itself stays";
  EXPECT_GT(inkOut, 4 * 15) << "the steps of the diagonal are filled in";
  EXPECT_LT(inkOut, 8 * 15) << "but not thickened";
  // The red pixel at 12, 3 becomes the block starting at 24, 6.
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(out.pixel(24 + k % 2, 6 + k / 2), red) << "a lone pixel is a plain 2 x 2 block";
}

}  // namespace
