// qt_dialogs.cpp: the dialog resources. Each dialog binds its widgets to
// the state record and rules of the module it belongs to; what OK, Cancel,
// Load, Save or a changed field do is decided there, not here.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "common/text.h"
#include "ocr/engine.h"
#include "ocr/ocr_settings.h"
#include "platform/qt/field_rules.h"
#include "platform/qt/qt_internal.h"
#include "raster/raster_image.h"
#include "refine/refine.h"
#include "settings/batch.h"
#include "settings/settings.h"
#include "vectorise/run.h"
#include "vectors/vector_scale.h"

namespace platform::qt {
namespace {

// Builds the program's modal dialogs and copies values between their widgets and the state records
// of other modules. A dialog function first asks Scripted for a queued answer and, when there is
// one, returns without creating a widget. Otherwise it creates a QDialog on the stack with the
// main window as parent, fills and connects the widgets, and runs it through Exec. Title and
// layout have to be ready by then, because Exec measures them. Signal handlers capture locals by
// reference, which works because the function does not return until the modal run has ended.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

// In test mode the dialog's answer comes from the queue.
bool Scripted(const std::string& resource, void* state, bool& ok) {
  // False sends the caller on to build the real dialog, and `ok` is then left as it was. True
  // means the answer is already settled and the caller returns at once.
  if (!test::TestMode()) return false;
  // The queue is tried before the live switch, so a queued answer wins even while live dialogs are
  // on.
  if (test::PopDialog(resource, state, ok)) return true;
  if (test::LiveDialogs()) return false;
  // With neither a queued answer nor live dialogs, the call is recorded and answered as a Cancel.
  // Opening the dialog here would leave an unattended test waiting in a modal loop.
  test::RecordUnexpected("dialog " + resource);
  ok = false;
  return true;
}

// Returns the QDialog result code. The title is measured once, here, so a caption that grows while
// the dialog is open does not widen it again.
int Exec(QDialog& d) {
  // Wide enough that the window manager shows the whole title.
  d.setMinimumWidth(std::max(d.minimumSizeHint().width(), TitleWidth(d.windowTitle())));
  // EnterModal and LeaveModal must stay paired around exec, since the modal run is counted between
  // them. A return placed between the two would leave the count raised.
  EnterModal();
  int r = d.exec();
  LeaveModal();
  return r;
}

// The button has no parent yet. It passes to the dialog when the caller adds `row` to the dialog's
// layout, and is deleted with the dialog.
QPushButton* AddButton(QBoxLayout* row, const char* text) {
  auto* b = new QPushButton(QString::fromLatin1(text));
  // Push buttons in a QDialog are auto-default, so one that gets the focus would take over Enter.
  // Turning this off leaves Enter to the button the caller marks with setDefault.
  b->setAutoDefault(false);
  row->addWidget(b);
  return b;
}

int TitleWidth(const QString& title) {
  // The title bar's font is the window manager's: a bold face a little
  // larger than the dialog's, plus room for its buttons and icon.
  QFont f = QApplication::font();
  f.setBold(true);
  // A 10 point application font is measured at 11.5 points. A title 200 pixels wide in that face
  // then asks for a window of 360.
  f.setPointSizeF(f.pointSizeF() * 1.15);
  return QFontMetrics(f).horizontalAdvance(title) + 160;
}

}  // namespace platform::qt

namespace platform {
using qt::Q;

// Edits the record live: a changed field goes to the settings rules at once, not on OK. Cancel
// only makes the result false; nothing here puts earlier values back.
bool SettingsDialog(settings::SettingsDialogState& state) {
  bool ok = false;
  if (qt::Scripted("SETTINGS", &state, ok)) return ok;
  QDialog d(qt::State().window);
  d.setObjectName("SETTINGS");
  auto* top = new QVBoxLayout(&d);
  auto* form = new QFormLayout;
  struct Box {
    int id;
    const char* label;
  };
  // The order of this table is the order of the rows on screen. The id ties a row to its rule, its
  // text in the state and its change handler, so a new field needs an id that the settings rules
  // know.
  constexpr Box kBoxes[] = {{settings::kRasterLineWidthBox, "Raster Line Width"},
                            {settings::kLineDeviationBox, "Line Deviation factor"},
                            {settings::kArcDeviationBox, "Arc Deviation factor"},
                            {settings::kHVSnapBox, "Vector Hline/Vline Snap"},
                            {settings::kCornerSnapBox, "Vector Corner Snap"},
                            {settings::kPassThroSnapBox, "Vector Pass-Thro Snap"}};
  constexpr Box kChecks[] = {{settings::kOrthogonalityCheck, "Orthogonality On      "},
                             {settings::kPolyOnCheck, "Poly On      "},
                             {settings::kOcrOnCheck, "OCR On *    "}};
  // The id is kept beside its widget so that filling the dialog and connecting its signals can
  // both walk the same lists.
  std::vector<std::pair<int, QLineEdit*>> edits;
  std::vector<std::pair<int, QCheckBox*>> checks;
  for (const auto& b : kBoxes) {
    auto* e = new QLineEdit;
    // The object name carries the control id, so a widget can be looked up in the open dialog
    // without relying on its position or label.
    e->setObjectName(QString("control%1").arg(b.id));
    // The row holds what WithRule returns, while `edits` keeps the plain line edit, which is the
    // one that is filled and watched.
    form->addRow(QString::fromLatin1(b.label), qt::WithRule(e, qt::RuleOf("SETTINGS", b.id)));
    edits.emplace_back(b.id, e);
  }
  top->addLayout(form);
  for (const auto& c : kChecks) {
    auto* cb = new QCheckBox(QString::fromLatin1(c.label));
    cb->setObjectName(QString("control%1").arg(c.id));
    top->addWidget(cb);
    checks.emplace_back(c.id, cb);
  }
  top->addWidget(new QLabel("Note: All Settings are in Pixels."));
  top->addWidget(new QLabel("* Tick if required for Batch Run"));
  auto* row = new QHBoxLayout;
  QPushButton* load = qt::AddButton(row, "Load");
  QPushButton* save = qt::AddButton(row, "Save");
  QPushButton* okButton = qt::AddButton(row, "OK");
  QPushButton* cancel = qt::AddButton(row, "Cancel");
  QPushButton* help = qt::AddButton(row, "Help");
  okButton->setDefault(true);
  top->addLayout(row);

  // setText and setChecked emit the same signals as the user's input. Without this flag, filling
  // the dialog from the state would report the values back to the rules as fresh edits, one by
  // one, while other widgets still show old values.
  bool refreshing = false;
  auto refresh = [&] {
    refreshing = true;
    // The caption is part of the state and is set again with the fields, so a Load or Save that
    // changes it shows in the title bar.
    d.setWindowTitle(Q(state.Caption));
    for (auto& [id, e] : edits) e->setText(Q(settings::FieldText(state, id)));
    for (auto& [id, cb] : checks) cb->setChecked(settings::FieldTicked(state, id));
    refreshing = false;
  };
  for (auto& [id, e] : edits) {
    // Copied into the lambda by value, because this loop variable is gone by the time the signal
    // fires. The state and the flag outlive the modal run and are captured by reference.
    const int control = id;
    QObject::connect(e, &QLineEdit::textChanged, &d, [&, control](const QString& t) {
      // No refresh follows a typed change, so the text stays exactly as typed and the cursor is
      // not moved while the user is still writing.
      if (!refreshing) settings::SettingsFieldChanged(state, control, t.toStdString());
    });
  }
  for (auto& [id, cb] : checks) {
    const int control = id;
    QObject::connect(cb, &QCheckBox::toggled, &d, [&, control](bool on) {
      if (!refreshing) settings::SettingsCheckChanged(state, control, on);
    });
  }
  // Load can replace any value in the record, so the whole dialog is filled again afterwards. The
  // dialog stays open, as it does after Save.
  QObject::connect(load, &QPushButton::clicked, &d, [&] {
    settings::SettingsLoad(state);
    refresh();
  });
  QObject::connect(save, &QPushButton::clicked, &d, [&] {
    settings::SettingsSave(state);
    refresh();
  });
  QObject::connect(help, &QPushButton::clicked, &d, [&] { settings::SettingsHelp(state); });
  QObject::connect(okButton, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  // Comes after the connections, so the flag is what keeps this first fill from reaching the
  // rules. It also sets the title that Exec measures.
  refresh();
  return qt::Exec(d) == QDialog::Accepted;
}

// Works on copies in the two edits and writes the record only after OK, unlike the dialogs that
// pass on changes as they are typed.
bool TileDialog(raster::TileDialogState& state) {
  bool ok = false;
  if (qt::Scripted("TILE", &state, ok)) return ok;
  QDialog d(qt::State().window);
  d.setObjectName("TILE");
  d.setWindowTitle("Raster Image Tile");
  auto* form = new QFormLayout(&d);
  auto* column = new QLineEdit(QString::number(state.Column));
  auto* row = new QLineEdit(QString::number(state.Row));
  form->addRow("Enter Column Number", qt::WithRule(column, qt::RuleOf("TILE", 0)));
  form->addRow("Enter Row Number", qt::WithRule(row, qt::RuleOf("TILE", 1)));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  // Cancel, Escape and closing the window all end here, before the record is touched.
  if (qt::Exec(d) != QDialog::Accepted) return false;
  // Not a number reads as 0, which the tile choice turns into the last tile.
  state.Column = common::ParseInt(column->text().trimmed().toStdString()).value_or(0);
  // Spaces around the number are trimmed before parsing, so " 3 " gives 3.
  state.Row = common::ParseInt(row->text().trimmed().toStdString()).value_or(0);
  return true;
}

// Takes the file name from the global raster image, so RasterPath must still hold the file that
// failed when this is called. There is no state to fill in and the scripted answer is ignored,
// hence the null pointer.
void FileErrorDialog() {
  bool ok = false;
  if (qt::Scripted("FILEERROR", nullptr, ok)) return;
  QDialog d(qt::State().window);
  d.setObjectName("FILEERROR");
  d.setWindowTitle("Drawmill File Error ");
  auto* top = new QVBoxLayout(&d);
  // The file the dialog is about, first, as every message naming a file.
  auto* name = new QLabel("<b>" + Q(common::Lower(raster::gRasterImage.RasterPath)).toHtmlEscaped() + "</b>");
  name->setObjectName("fileName");
  name->setAlignment(Qt::AlignCenter);
  // Lets the user mark the name with the mouse and copy it.
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(name);
  for (const char* line : {"Drawmill converts mono (black and white) images.",
                           "You may be trying to load a colour or greyscale image",
                           "or an image format that Drawmill does not understand.",
                           "Click on the Help button for more information."}) {
    auto* l = new QLabel(QString::fromLatin1(line));
    l->setAlignment(Qt::AlignCenter);
    top->addWidget(l);
  }
  auto* row = new QHBoxLayout;
  QPushButton* okButton = qt::AddButton(row, "OK");
  QPushButton* help = qt::AddButton(row, "Help");
  okButton->setDefault(true);
  top->addLayout(row);
  QObject::connect(okButton, &QPushButton::clicked, &d, &QDialog::accept);
  // Opens the help topic and leaves the dialog up; only OK, Escape or the window's close button
  // ends it.
  QObject::connect(help, &QPushButton::clicked, &d, [] { ShowHelp(129); });
  qt::Exec(d);
}

// Shows the counts from `s`, but takes the exact run time from the global run state, so it belongs
// after a run and before the next one changes those clocks.
void StatsDialog(const vectorise::RunStatistics& s) {
  bool ok = false;
  // Scripted takes a plain pointer, so the const is cast away. A queued handler that wrote through
  // it would change the caller's statistics.
  if (qt::Scripted("STATS", const_cast<vectorise::RunStatistics*>(&s), ok)) return;
  QDialog d(qt::State().window);
  d.setObjectName("STATS");
  d.setWindowTitle("Vectorisation Statistics");
  auto* form = new QFormLayout(&d);
  // Rounds to a whole number and pads on the left to six characters: 42 becomes four spaces and
  // "42". Longer numbers are not cut.
  auto count = [](double v) { return Q(common::FormatC("%6.0f", v)); };
  const auto& c = s.Counts;
  // The run time to the second, and exactly for a run shorter than a minute.
  QString time = Q(s.Time);
  const auto& run = vectorise::gRunState;
  const int64_t ms = run.RunEndClock - run.RunStartClock;
  // The clocks count milliseconds. A difference of 12340 adds "(12.34 s)" after the time text;
  // zero, a negative difference, or 60000 and more add nothing.
  if (ms > 0 && ms < 60000) time += Q(common::FormatC("  (%.2f s)", double(ms) / 1000.0));
  form->addRow("Time", new QLabel(time));
  form->addRow("Line", new QLabel(count(c.Lines)));
  form->addRow("Circle", new QLabel(count(c.Circles)));
  form->addRow("Arc", new QLabel(count(c.Arcs)));
  form->addRow("Poly", new QLabel(count(c.Polylines)));
  form->addRow("Point", new QLabel(count(c.Points)));
  form->addRow("String", new QLabel(count(c.Strings)));
  form->addRow("Total", new QLabel(count(c.Total)));
  form->addRow("SnapShots", new QLabel(QString::number(s.SnapShots)));
  auto* close = new QPushButton("Close");
  close->setDefault(true);
  form->addRow(close);
  QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
  qt::Exec(d);
}

// Writes the flag the moment the box is toggled, so the choice stands however the dialog is
// closed.
void ResultsMessageDialog(int32_t& resultsOff) {
  bool ok = false;
  if (qt::Scripted("VECTRESULTS", &resultsOff, ok)) return;
  QDialog d(qt::State().window);
  d.setObjectName("VECTRESULTS");
  d.setWindowTitle("Drawmill");
  auto* top = new QVBoxLayout(&d);
  top->addWidget(new QLabel("Click on the Help button to find out more about vectorisation"));
  top->addWidget(new QLabel("and how to get the best possible vectorisation results."));
  auto* off = new QCheckBox("Do not display this message again      ");
  // Only the value 1 shows as ticked. The handler is connected further down, so this first setting
  // does not write to the flag; another value stays as it is until the user toggles the box.
  off->setChecked(resultsOff == 1);
  top->addWidget(off);
  auto* row = new QHBoxLayout;
  QPushButton* okButton = qt::AddButton(row, "OK");
  QPushButton* help = qt::AddButton(row, "Help");
  okButton->setDefault(true);
  top->addLayout(row);
  QObject::connect(off, &QCheckBox::toggled, &d, [&resultsOff](bool on) { resultsOff = on ? 1 : 0; });
  QObject::connect(okButton, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(help, &QPushButton::clicked, &d, [] { ShowHelp(135); });
  qt::Exec(d);
}

// Both buttons merely close the dialog, and its result is dropped.
void AboutDialog(const std::string& name, const std::string& version) {
  bool ok = false;
  if (qt::Scripted("ABOUT", nullptr, ok)) return;
  QDialog d(qt::State().window);
  d.setObjectName("ABOUT");
  d.setWindowTitle("About " + Q(name));
  auto* top = new QVBoxLayout(&d);
  // The name is placed inside markup, so it is escaped first; a "<" or "&" in it would otherwise
  // be read as HTML.
  auto* title = new QLabel("<b>" + Q(name).toHtmlEscaped() + "</b>");
  title->setAlignment(Qt::AlignCenter);
  top->addWidget(title);
  auto* v = new QLabel("Version " + Q(version));
  v->setAlignment(Qt::AlignCenter);
  top->addWidget(v);
  auto* text = new QLabel("Converts scanned monochrome drawings into DXF vector drawings.");
  text->setAlignment(Qt::AlignCenter);
  top->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  top->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  qt::Exec(d);
}

// A general dialog of labelled text fields, described wholly by the record. Resource names the
// scripted queue entry, the dialog object and the set of field rules; the row index picks the rule
// within that set.
bool FieldsDialog(FieldsDialogState& state) {
  bool ok = false;
  if (qt::Scripted(state.Resource, &state, ok)) return ok;
  QDialog d(qt::State().window);
  d.setObjectName(Q(state.Resource));
  d.setWindowTitle(Q(state.Caption));
  auto* top = new QVBoxLayout(&d);
  auto* form = new QFormLayout;
  std::vector<QLineEdit*> edits;
  for (std::size_t i = 0; i < state.Labels.size(); ++i) {
    // Labels decide how many fields there are. With three labels and one text, the second and
    // third fields start empty.
    auto* e = new QLineEdit(i < state.Texts.size() ? Q(state.Texts[i]) : QString());
    e->setObjectName(QString("field%1").arg(i));
    form->addRow(Q(state.Labels[i]), qt::WithRule(e, qt::RuleOf(state.Resource, int(i))));
    edits.push_back(e);
  }
  if (state.Group.empty()) {
    top->addLayout(form);
  } else {
    auto* group = new QGroupBox(Q(state.Group));
    group->setLayout(form);
    top->addWidget(group);
  }
  // Must come before the connections: the handlers index Texts directly, and a shorter list would
  // be written past its end. Surplus texts without a label are dropped.
  state.Texts.resize(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    // Connected after the edits got their first texts, so opening the dialog reports no change.
    QObject::connect(edits[i], &QLineEdit::textChanged, &d, [&state, i](const QString& t) {
      state.Texts[i] = t.toStdString();
      // The callback is optional. The text is stored before the call, so the callback sees the new
      // value in the record too. Texts it changes for other fields are not shown, since nothing
      // here fills the edits again.
      if (state.Changed) state.Changed(state, int(i), state.Texts[i]);
    });
  }
  auto* row = new QHBoxLayout;
  QPushButton* okButton = qt::AddButton(row, "OK");
  QPushButton* cancel = qt::AddButton(row, "Cancel");
  QPushButton* help = qt::AddButton(row, "Help");
  okButton->setDefault(true);
  top->addLayout(row);
  // Copied once, so Help opens the topic that was set when the dialog was built.
  const int topic = state.HelpTopic;
  QObject::connect(okButton, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  QObject::connect(help, &QPushButton::clicked, &d, [topic] { ShowHelp(topic); });
  return qt::Exec(d) == QDialog::Accepted;
}

// The limits and the three button groups go through the OCR rules as they change, and what happens
// to them on Cancel is not handled here. The text engine is different: it is written straight to
// the global engine and restored below.
bool OcrSettingsDialog(ocr::OcrSettingsDialogState& state) {
  bool ok = false;
  if (qt::Scripted("OCRSETTINGS", &state, ok)) return ok;
  QDialog d(qt::State().window);
  d.setObjectName("OCRSETTINGS");
  d.setWindowTitle("OCR Settings");
  auto* top = new QVBoxLayout(&d);
  auto* limits = new QGridLayout;
  auto* size = new QLineEdit(Q(state.SizeText));
  auto* minimum = new QLineEdit(Q(state.MinimumText));
  limits->addWidget(new QLabel("Character Size Limit"), 0, 0);
  limits->addWidget(new QLabel("Maximum"), 0, 1);
  limits->addWidget(qt::WithRule(size, qt::RuleOf("OCRSETTINGS", ocr::kSizeBox)), 0, 2);
  limits->addWidget(new QLabel("OCR Recognition Limit"), 1, 0);
  limits->addWidget(new QLabel("Minimum"), 1, 1);
  limits->addWidget(qt::WithRule(minimum, qt::RuleOf("OCRSETTINGS", ocr::kMinimumBox)), 1, 2);
  top->addLayout(limits);
  struct Choice {
    int id;
    const char* text;
  };
  // Collects the buttons of the three rule-driven groups in one list, so a single refresh covers
  // them. The text engine buttons stay out of it because Qt handles their exclusion.
  std::vector<std::pair<int, QRadioButton*>> buttons;
  auto group = [&](const char* title, std::initializer_list<Choice> choices) {
    auto* box = new QGroupBox(QString::fromLatin1(title));
    auto* l = new QHBoxLayout(box);
    for (const auto& c : choices) {
      auto* b = new QRadioButton(QString::fromLatin1(c.text));
      b->setAutoExclusive(false);  // the rules decide which buttons are ticked
      b->setObjectName(QString("control%1").arg(c.id));
      l->addWidget(b);
      buttons.emplace_back(c.id, b);
    }
    top->addWidget(box);
  };
  group("Character Set", {{ocr::kStandardButton, "   Standard"}, {ocr::kUserButton, "   User"}});
  group("Character Rotation", {{ocr::kRotate0Button, "   0"},
                               {ocr::kRotate90Button, "   90"},
                               {ocr::kRotate180Button, "   180"},
                               {ocr::kRotate270Button, "   270"},
                               {ocr::kRotateAutoButton, "   Auto"}});
  group("Display Mode", {{ocr::kStringsButton, "   Strings"}, {ocr::kCharsButton, "   Chars"}});
  // Refined runs: which recogniser reads the strings (put back on Cancel).
  const int32_t engineAtOpening = ocr::gOcrEngine.Engine;
  // The engine choice appears only when refinement is on. The engine in use was noted just before,
  // outside this test, so the restore at the end needs no such test: without the group it puts
  // back an unchanged value.
  if (refine::RefinementOn()) {
    auto* box = new QGroupBox("Text Engine");
    box->setObjectName("textEngine");
    auto* l = new QHBoxLayout(box);
    for (int32_t engine : {ocr::kEngineTesseract, ocr::kEngineNets}) {
      auto* b = new QRadioButton(engine == ocr::kEngineTesseract ? "   Tesseract" : "   Networks");
      b->setObjectName(QString("engine_%1").arg(ocr::EngineName(engine)));
      // Ticked before the handler is connected, so showing the current engine does not write it.
      // The two buttons share a parent and keep Qt's auto-exclusion, so ticking one unticks the
      // other.
      b->setChecked(ocr::gOcrEngine.Engine == engine);
      QObject::connect(b, &QRadioButton::toggled, &d, [engine](bool on) {
        // A switch fires toggled twice, off for the old button and on for the new one. Only the
        // second may write the engine.
        if (on) ocr::gOcrEngine.Engine = engine;
      });
      l->addWidget(b);
    }
    top->addWidget(box);
  }
  auto* row = new QHBoxLayout;
  QPushButton* okButton = qt::AddButton(row, "OK");
  QPushButton* cancel = qt::AddButton(row, "Cancel");
  QPushButton* help = qt::AddButton(row, "Help");
  okButton->setDefault(true);
  top->addLayout(row);
  bool refreshing = false;
  auto refresh = [&] {
    refreshing = true;
    // Which buttons are ticked is asked of the OCR module by id alone, not read from `state`, so
    // its rules must have taken in a change before this runs.
    for (auto& [id, b] : buttons) b->setChecked(ocr::OcrSettingsButtonTicked(id));
    refreshing = false;
  };
  QObject::connect(size, &QLineEdit::textChanged, &d, [&](const QString& t) {
    ocr::OcrSettingsFieldChanged(state, ocr::kSizeBox, t.toStdString());
  });
  QObject::connect(minimum, &QLineEdit::textChanged, &d, [&](const QString& t) {
    ocr::OcrSettingsFieldChanged(state, ocr::kMinimumBox, t.toStdString());
  });
  for (auto& [id, b] : buttons) {
    const int control = id;
    // Reports the one button the user toggled, then sets the whole list from the rules. The guard
    // stops the setChecked calls in refresh from coming back in here. Clicking a ticked button
    // unticks it first, and refresh then shows whatever the rules decided.
    QObject::connect(b, &QRadioButton::toggled, &d, [&, control](bool on) {
      if (refreshing) return;
      ocr::OcrSettingsButton(state, control, on);
      refresh();
    });
  }
  QObject::connect(okButton, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  QObject::connect(help, &QPushButton::clicked, &d, [&] { ocr::OcrSettingsHelp(state); });
  refresh();
  const bool accepted = qt::Exec(d) == QDialog::Accepted;
  // The engine was changed while the dialog was open, so anything but OK, including Escape, puts
  // back the one in use at opening.
  if (!accepted) ocr::gOcrEngine.Engine = engineAtOpening;
  return accepted;
}

// Returns nothing; the outcome is left to the batch rules behind Save and Cancel. The task names
// are labels, so the grid only displays rows, and new ones come from Add Task.
void BatchSetupDialog(settings::BatchSetupState& state) {
  bool ok = false;
  if (qt::Scripted("BATCHSETUP", &state, ok)) return;
  QDialog d(qt::State().window);
  d.setObjectName("BATCHSETUP");
  auto* top = new QVBoxLayout(&d);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("> Raster File "), 0, 0);
  grid->addWidget(new QLabel("> Settings  "), 0, 1);
  grid->addWidget(new QLabel("> Vector File"), 0, 2);
  std::array<std::array<QLabel*, 3>, settings::kMaxSetupTasks> cells{};
  for (int r = 0; r < settings::kMaxSetupTasks; ++r)
    for (int c = 0; c < 3; ++c) {
      cells[std::size_t(r)][std::size_t(c)] = new QLabel;
      // Ids run down the columns in blocks of six: row 2 of column 1 is 1015 + 6 + 2 = 1023. They
      // stay unique only while there are at most six rows.
      cells[std::size_t(r)][std::size_t(c)]->setObjectName(
          QString("control%1").arg(1015 + 6 * c + r));
      cells[std::size_t(r)][std::size_t(c)]->setMinimumWidth(140);
      // Grid row 0 holds the headings, so task 0 goes into row 1.
      grid->addWidget(cells[std::size_t(r)][std::size_t(c)], r + 1, c);
    }
  top->addLayout(grid);
  auto* row = new QHBoxLayout;
  QPushButton* add = qt::AddButton(row, "Add Task");
  QPushButton* save = qt::AddButton(row, "Save");
  QPushButton* cancel = qt::AddButton(row, "Cancel");
  QPushButton* help = qt::AddButton(row, "Help");
  top->addLayout(row);
  auto refresh = [&] {
    d.setWindowTitle(Q(state.Caption));
    // Bounded by the label rows as well as the task count, so a larger count cannot index past
    // `cells`. Rows beyond the count are not cleared, which suits a list that only grows while the
    // dialog is open.
    for (int r = 0; r < state.TaskCount && r < settings::kMaxSetupTasks; ++r) {
      const auto& t = state.Rows[r];
      cells[std::size_t(r)][0]->setText(Q(t.RasterName));
      cells[std::size_t(r)][1]->setText(Q(t.SettingsName));
      cells[std::size_t(r)][2]->setText(Q(t.VectorName));
    }
  };
  // Adding a task keeps the dialog open and shows the new row and caption at once.
  QObject::connect(add, &QPushButton::clicked, &d, [&] {
    settings::BatchSetupAddTask(state);
    refresh();
  });
  // The rule runs before the dialog closes, here and for Cancel, while the record and the window
  // are both still in place.
  QObject::connect(save, &QPushButton::clicked, &d, [&] {
    settings::BatchSetupSave(state);
    d.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &d, [&] {
    settings::BatchSetupCancel(state);
    d.reject();
  });
  QObject::connect(help, &QPushButton::clicked, &d, [&] { settings::BatchSetupHelp(state); });
  refresh();
  qt::Exec(d);
}

// The scale and DPI texts and the chosen unit go to the scale rules as they change; those rules
// also decide whether OK may close the dialog.
bool VectorScaleDialog(vectors::ScaleDialogState& state) {
  bool ok = false;
  if (qt::Scripted("SCALEVECTOR", &state, ok)) return ok;
  QDialog d(qt::State().window);
  d.setObjectName("SCALEVECTOR");
  d.setWindowTitle("Vector Scale Settings");
  auto* top = new QVBoxLayout(&d);
  auto* scaleBox = new QGroupBox("Scale Factor");
  auto* scaleRow = new QHBoxLayout(scaleBox);
  auto* scale = new QLineEdit(Q(state.ScaleText));
  scale->setObjectName(QString("control%1").arg(vectors::kScaleEdit));
  scaleRow->addWidget(new QLabel("Scale  1:"));
  scaleRow->addWidget(qt::WithRule(scale, qt::RuleOf("SCALEVECTOR", vectors::kScaleEdit)));
  top->addWidget(scaleBox);
  auto* dpiBox = new QGroupBox("Raster Resolution");
  auto* dpiRow = new QHBoxLayout(dpiBox);
  auto* dpi = new QLineEdit(Q(state.DpiText));
  dpi->setObjectName(QString("control%1").arg(vectors::kDpiEdit));
  dpiRow->addWidget(new QLabel("DPI "));
  dpiRow->addWidget(qt::WithRule(dpi, qt::RuleOf("SCALEVECTOR", vectors::kDpiEdit)));
  top->addWidget(dpiBox);
  auto* unitsBox = new QGroupBox("Measurement Units");
  auto* unitsGrid = new QGridLayout(unitsBox);
  std::vector<QRadioButton*> units;
  for (const auto& u : vectors::kUnitTable) {
    auto* b = new QRadioButton(QString::fromLatin1(u.button));
    b->setAutoExclusive(false);  // the rules decide which unit is checked
    // Named from the table's own unit number, while refresh and the click handler use the position
    // plus one. The two agree only if the table lists units 1, 2, 3 and so on without gaps.
    b->setObjectName(QString("control%1").arg(vectors::kFirstUnitButton + u.units - 1));
    // Fills columns of five from the top: the seventh button, index 6, goes to row 1 of column 1.
    // The size is read before the push, so it is the index of this button.
    unitsGrid->addWidget(b, int(units.size()) % 5, int(units.size()) / 5);
    units.push_back(b);
  }
  top->addWidget(unitsBox);
  auto* row = new QHBoxLayout;
  QPushButton* okButton = qt::AddButton(row, "OK");
  QPushButton* cancel = qt::AddButton(row, "Cancel");
  QPushButton* help = qt::AddButton(row, "Help");
  okButton->setDefault(true);
  top->addLayout(row);
  bool refreshing = false;
  auto refresh = [&] {
    refreshing = true;
    // Units count from 1 and the list from 0: WorkingUnits 3 ticks index 2. A value outside the
    // list leaves every button unticked.
    for (std::size_t i = 0; i < units.size(); ++i)
      units[i]->setChecked(int32_t(i) + 1 == state.WorkingUnits);
    refreshing = false;
  };
  QObject::connect(scale, &QLineEdit::textChanged, &d, [&](const QString& t) {
    vectors::ScaleTextChanged(state, t.toStdString());
  });
  // Unlike a change of scale, a new DPI text is followed by a refresh, so a unit that the rules
  // change in response is shown at once.
  QObject::connect(dpi, &QLineEdit::textChanged, &d, [&](const QString& t) {
    vectors::DpiTextChanged(state, t.toStdString());
    refresh();
  });
  for (std::size_t i = 0; i < units.size(); ++i) {
    const int32_t unit = int32_t(i) + 1;
    // Qt has already flipped the clicked button by now. The refresh sets it again from
    // WorkingUnits, so a second click on the current unit does not leave it unticked unless the
    // rules changed the unit.
    QObject::connect(units[i], &QRadioButton::clicked, &d, [&, unit] {
      if (refreshing) return;
      vectors::UnitButtonClicked(state, unit);
      refresh();
    });
  }
  // OK is not wired straight to accept. When the rules return false the dialog stays open with its
  // texts, so the user can correct them.
  QObject::connect(okButton, &QPushButton::clicked, &d, [&] {
    if (vectors::ScaleDialogOk(state)) d.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  QObject::connect(help, &QPushButton::clicked, &d, [] { vectors::ScaleDialogHelp(); });
  refresh();
  return qt::Exec(d) == QDialog::Accepted;
}

}  // namespace platform
