// threshold_dialog_qt_test.cpp: the wiring of the "THRESHOLD" dialog under
// the offscreen Qt platform: its choices and level field reach the state,
// a refused level keeps it open with the rule's message, Cancel stores
// nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "platform/platform.h"
#include "platform/qt/qt_internal.h"
#include "raster/binarise.h"

namespace {

namespace qt = platform::qt;

// The dialog is modal, so ThresholdDialog returns only once it has closed. Each test therefore
// queues a zero-delay timer first; its lambda runs inside the dialog's event loop, finds the
// active modal widget and drives the controls by object name. What was chosen comes back through
// the return value and the global raster::gBinarise, which is reset before and after each test so
// that no choice carries over.
class ThresholdDialogQt : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::test::SetTestMode(true);
    qt::test::SetLiveDialogs(true);
    raster::gBinarise = raster::BinariseChoice{};
  }
  void TearDown() override {
    qt::test::SetLiveDialogs(false);
    raster::gBinarise = raster::BinariseChoice{};
  }
  // click() runs the connected slots before it returns, so a caller can check the outcome of a
  // press on its next line.
  static void Press(QWidget* d, QDialogButtonBox::StandardButton which) {
    d->findChild<QDialogButtonBox*>()->button(which)->click();
  }
};

TEST_F(ThresholdDialogQt, ARefusedLevelKeepsTheDialogOpenAndAGoodOneIsStored) {
  raster::ThresholdDialogState state;
  state.FileName = "scan.png";
  state.Width = 640;
  state.Height = 480;
  state.LevelText = "127";
  std::string shownError, title;
  // Starts as true so that the EXPECT_FALSE below also fails if the lambda never reaches the
  // field.
  bool levelEnabledAtStart = true;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    title = d->windowTitle().toStdString();
    levelEnabledAtStart = d->findChild<QLineEdit*>("level")->isEnabled();
    d->findChild<QRadioButton*>("fixed")->setChecked(true);
    // The radio button is checked first because the level field starts disabled; 300 lies just
    // past the 0 to 255 range.
    d->findChild<QLineEdit*>("level")->setText("300");
    Press(d, QDialogButtonBox::Ok);
    for (auto* label : d->findChildren<QLabel*>())
      if (label->text().startsWith("Enter")) shownError = label->text().toStdString();
    ASSERT_TRUE(d->isVisible()) << "a refused level keeps the dialog open";
    // 90 differs from the initial "127", so finding it stored proves that the edited text was
    // read.
    d->findChild<QLineEdit*>("level")->setText("90");
    Press(d, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(platform::ThresholdDialog(state));
  EXPECT_EQ(title, "Grey or Colour Scan");
  EXPECT_FALSE(levelEnabledAtStart) << "the level is for the fixed method only";
  EXPECT_EQ(shownError, "Enter a level from 0 to 255");
  EXPECT_EQ(raster::gBinarise.Method, raster::ThresholdMethod::Fixed);
  EXPECT_EQ(raster::gBinarise.Level, 90);
}

TEST_F(ThresholdDialogQt, OtsuIsTakenAndCancelStoresNothing) {
  raster::ThresholdDialogState state;
  state.LevelText = "127";
  QTimer::singleShot(0, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    d->findChild<QRadioButton*>("otsu")->setChecked(true);
    Press(d, QDialogButtonBox::Cancel);
  });
  EXPECT_FALSE(platform::ThresholdDialog(state));
  EXPECT_EQ(raster::gBinarise.Method, raster::kDefaultMethod);

  // The same choice confirmed with Ok does arrive, so the unchanged method above is due to Cancel.
  QTimer::singleShot(0, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    d->findChild<QRadioButton*>("otsu")->setChecked(true);
    Press(d, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(platform::ThresholdDialog(state));
  EXPECT_EQ(raster::gBinarise.Method, raster::ThresholdMethod::Otsu);
}

}  // namespace
