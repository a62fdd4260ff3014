// threshold_dialog.cpp: the "THRESHOLD" dialog of the desktop program, asked
// when a grey or colour scan is opened. It binds three choices and the
// level field to `raster::ThresholdDialogState`; what OK accepts is
// decided by `raster::ThresholdDialogOk`.
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/platform.h"
#include "platform/qt/qt_internal.h"
#include "raster/binarise.h"

namespace platform {

// Fills the box from `state` and returns true only after an OK that `ThresholdDialogOk` took. In
// test mode a scripted answer comes first; without one, the box is really shown if live dialogs
// are on, and otherwise the call is counted as unexpected and refused. After false, `state` may
// still hold values from an OK that was turned down.
bool ThresholdDialog(raster::ThresholdDialogState& state) {
  if (qt::test::TestMode()) {
    bool ok = false;
    if (qt::test::PopDialog("THRESHOLD", &state, ok)) return ok;
    if (!qt::test::LiveDialogs()) {
      qt::test::RecordUnexpected("dialog THRESHOLD");
      return false;
    }
  }
  using raster::ThresholdMethod;
  QDialog d(qt::State().window);
  d.setObjectName("THRESHOLD");
  d.setWindowTitle("Grey or Colour Scan");
  auto* box = new QVBoxLayout(&d);
  // Reads like "a.tif: 2480 x 3508 pixels, 8 bits per pixel, 300 dpi."; an unknown resolution
  // leaves the last part out. The numbers are filled in before the name is joined on, so a percent
  // sign in a file name isn't taken for a place holder.
  const QString about =
      QString::fromStdString(state.FileName) +
      QString(": %1 x %2 pixels, %3 bits per pixel%4.")
          .arg(state.Width)
          .arg(state.Height)
          .arg(state.BitsPerPixel)
          .arg(state.Dpi > 0 ? QString(", %1 dpi").arg(state.Dpi) : QString());
  box->addWidget(new QLabel(about));
  box->addWidget(new QLabel("Drawmill works on black and white. Choose how the scan is divided:"));
  auto* sauvola = new QRadioButton("Adaptive (Sauvola): follows uneven light and paper tone");
  auto* otsu = new QRadioButton("One level for the whole scan (Otsu)");
  auto* fixed = new QRadioButton("Fixed level (0 black .. 255 white; lighter is paper):");
  sauvola->setObjectName("sauvola");
  otsu->setObjectName("otsu");
  fixed->setObjectName("fixed");
  auto* level = new QLineEdit(QString::fromStdString(state.LevelText));
  level->setObjectName("level");
  level->setMaximumWidth(60);
  // Makes the three choices exclude each other although they sit in different layouts.
  auto* group = new QButtonGroup(&d);
  group->addButton(sauvola);
  group->addButton(otsu);
  group->addButton(fixed);
  box->addWidget(sauvola);
  box->addWidget(otsu);
  auto* row = new QHBoxLayout;
  row->addWidget(fixed);
  row->addWidget(level);
  row->addStretch();
  box->addLayout(row);
  auto* error = new QLabel;
  error->setStyleSheet("color: #b00000");
  box->addWidget(error);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  box->addWidget(buttons);

  (state.Method == ThresholdMethod::Otsu    ? otsu
   : state.Method == ThresholdMethod::Fixed ? fixed
                                            : sauvola)
      ->setChecked(true);
  // The level can be edited only while the fixed choice is on. It is called once by hand below,
  // because `toggled` reports changes and not the state at the start.
  auto levelState = [&] { level->setEnabled(fixed->isChecked()); };
  QObject::connect(fixed, &QRadioButton::toggled, &d, levelState);
  levelState();
  // OK doesn't close the box by itself. The choice is copied to `state` and checked first; if it
  // is refused, the box stays open with the reason in red and the cursor in the level field. Only
  // the fixed method checks the text, so that field is enabled whenever this happens.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
    state.Method = otsu->isChecked()    ? ThresholdMethod::Otsu
                   : fixed->isChecked() ? ThresholdMethod::Fixed
                                        : ThresholdMethod::Sauvola;
    state.LevelText = level->text().toStdString();
    if (raster::ThresholdDialogOk(state)) {
      d.accept();
    } else {
      error->setText(QString::fromStdString(state.Error));
      level->setFocus();
    }
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  EnterModal();
  const int r = d.exec();
  LeaveModal();
  return r == QDialog::Accepted;
}

}  // namespace platform
