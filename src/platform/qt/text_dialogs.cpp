// text_dialogs.cpp: the two boxes of the Edit Vector text tool on the
// desktop: "OCRCHARIN" (one character) and "OCRSTRINGIN" (a string's text,
// angle, height and insertion point, with "New Line"). Both have no
// caption; every field is read back into the state on every change.
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.h"
#include "ocr/text_editing.h"
#include "platform/qt/qt_internal.h"

namespace platform {
namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

// Each edit is written to `state` as it is typed, so there is nothing left to copy when the box
// closes. A scripted answer is used instead of the box when there is one, and then its own result
// is returned.
bool CharInDialog(ocr::CharDialogState& state) {
  bool ok = false;
  if (qt::Scripted("OCRCHARIN", &state, ok)) return ok;
  QDialog d(qt::State().window, Qt::Dialog | Qt::CustomizeWindowHint);
  d.setObjectName("OCRCHARIN");
  auto* top = new QVBoxLayout(&d);
  auto* field = new QLineEdit(FromUtf8(state.Text));
  field->setObjectName("field1000");
  field->setMaxLength(1);
  top->addWidget(field);
  // Connected after the field has been filled and limited to one character, so setting it up
  // writes nothing to `state`.
  QObject::connect(field, &QLineEdit::textChanged, &d,
                   [&state](const QString& t) { state.Text = t.toStdString(); });
  auto* row = new QHBoxLayout;
  QPushButton* okButton = qt::AddButton(row, "OK");
  okButton->setDefault(true);
  top->addLayout(row);
  QObject::connect(okButton, &QPushButton::clicked, &d, &QDialog::accept);
  // With the text selected, the first key typed replaces the old character, which the length limit
  // would otherwise block.
  field->selectAll();
  (void)qt::Exec(d);
  return true;  // the box has only "OK": closing it keeps the field
}

// Edits reach `state` at once through `StringFieldChanged` and are not undone by Cancel, so the
// caller must heed the result before using the fields.
bool StringInDialog(ocr::StringDialogState& state) {
  bool ok = false;
  // A script can cancel in two ways, by its result or by setting `Cancelled` in the state.
  if (qt::Scripted("OCRSTRINGIN", &state, ok)) return ok && !state.Cancelled;
  QDialog d(qt::State().window, Qt::Dialog | Qt::CustomizeWindowHint);
  d.setObjectName("OCRSTRINGIN");
  auto* top = new QVBoxLayout(&d);
  auto* form = new QFormLayout;
  struct Field {
    int id;
    const char* label;
    std::string text;
  };
  // The number ties a row to its meaning: it names the field for tests, as in "field1004", and
  // tells `StringFieldChanged` which value to update. The order here is only the order on screen.
  const Field fields[] = {
      {1000, "Text", state.Text},
      {1004, "Angle", common::FormatC("%d", state.Angle)},
      {1001, "Height", common::FormatC("%d", state.Height)},
      {1002, "Origin X", common::FormatC("%d", state.OriginX)},
      {1003, "Origin Y", common::FormatC("%d", state.OriginY)},
  };
  for (const auto& f : fields) {
    auto* e = new QLineEdit(FromUtf8(f.text));
    e->setObjectName(QString("field%1").arg(f.id));
    // Only the text has a length limit; the numeric fields take whatever is typed and pass it on
    // as text.
    if (f.id == 1000) e->setMaxLength(int(ocr::kStringBoxChars));
    form->addRow(QString::fromLatin1(f.label), e);
    const int id = f.id;
    QObject::connect(e, &QLineEdit::textChanged, &d, [&state, id](const QString& t) {
      ocr::StringFieldChanged(state, id, t.toStdString());
    });
  }
  top->addLayout(form);
  auto* row = new QHBoxLayout;
  QPushButton* okButton = qt::AddButton(row, "OK");
  QPushButton* cancel = qt::AddButton(row, "Cancel");
  QPushButton* newLine = qt::AddButton(row, "New Line");
  QPushButton* help = qt::AddButton(row, "Help");
  okButton->setDefault(true);
  top->addLayout(row);
  QObject::connect(okButton, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  QObject::connect(newLine, &QPushButton::clicked, &d, [&state, &d] {
    // "New Line" ends the box like OK, with this mark as the only difference. It is set before
    // `accept`, so it is in place when the box returns.
    state.NewLine = true;
    d.accept();
  });
  QObject::connect(help, &QPushButton::clicked, &d,
                   [] { ShowHelp(ocr::kStringBoxHelpTopic); });
  // Written on either outcome, so a value left from an earlier use of `state` doesn't survive.
  state.Cancelled = qt::Exec(d) != QDialog::Accepted;
  return !state.Cancelled;
}

}  // namespace platform
