// field_rules.cpp: see field_rules.h.
#include "platform/qt/field_rules.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <cstring>

#include "ocr/ocr_settings.h"
#include "raster/speckle.h"
#include "settings/settings.h"
#include "vectors/vector_scale.h"

namespace platform::qt {
namespace {

// resource, field (index, or control id), rule. The ranges are the ones
// the help pages give.
struct Row {
  const char* resource;
  int field;
  FieldRule rule;
};
// RuleOf takes the first row that matches, so a resource and field pair must appear once. The
// decimals column also picks the validator: 0 gives a whole-number one, whose limits are cast to
// int.
constexpr Row kRules[] = {
    {"SPECKLE", 0, {raster::kMinObjectSize, raster::kMaxObjectSize, 0, "pixels"}},
    {"HOLE", 0, {raster::kMinObjectSize, raster::kMaxObjectSize, 0, "pixels"}},
    {"ROTATE", 0, {-360, 360, 3, "degrees"}},
    {"SCALERASTER", 0, {0.01, 100, 4, "times"}},
    {"SCALERASTER", 1, {0.01, 100, 4, "times"}},
    {"RASTERTHIN", 0, {1, 100, 0, "passes"}},
    {"RASTEROUTLINE", 0, {1, 100, 0, "pixels"}},
    {"TILE", 0, {1, 100, 0, ""}},
    {"TILE", 1, {1, 100, 0, ""}},
    {"SETTINGS", settings::kRasterLineWidthBox, {1, 999, 0, "pixels"}},
    {"SETTINGS", settings::kLineDeviationBox, {0, 999, 0, "pixels"}},
    {"SETTINGS", settings::kArcDeviationBox, {0, 100, 0, "%"}},
    {"SETTINGS", settings::kHVSnapBox, {0, 999, 0, "pixels"}},
    {"SETTINGS", settings::kCornerSnapBox, {0, 999, 0, "pixels"}},
    {"SETTINGS", settings::kPassThroSnapBox, {0, 999, 0, "pixels"}},
    {"OCRSETTINGS", ocr::kSizeBox, {0, 999, 0, "pixels"}},
    {"OCRSETTINGS", ocr::kMinimumBox, {0, 100, 0, "%"}},
    {"SCALEVECTOR", vectors::kScaleEdit, {0.000001, 1e9, 6, ""}},
    {"SCALEVECTOR", vectors::kDpiEdit, {50, 2400, 0, "dpi"}},
};

// Format 'g' counts significant digits, not decimals, and drops trailing zeros: 0.01 stays "0.01"
// and 1e9 with 10 digits is written out as 1000000000, while 0.000001 turns into exponent form.
QString Number(double v, int decimals) {
  return QLocale::c().toString(v, 'g', decimals > 0 ? 10 : 12);
}

}  // namespace

// The pointer leads into the static table, so it stays valid and must not be freed. The nullptr
// for a field without a rule can go straight to WithRule, which then leaves the edit as it is.
const FieldRule* RuleOf(const std::string& resource, int field) {
  for (const Row& r : kRules)
    if (resource == r.resource && field == r.field) return &r.rule;
  return nullptr;
}

QWidget* WithRule(QLineEdit* edit, const FieldRule* rule) {
  if (rule == nullptr) return edit;
  if (rule->Decimals == 0) {
    // The edit is the validator's parent and deletes it along with itself.
    auto* v = new QIntValidator(int(rule->Min), int(rule->Max), edit);
    v->setLocale(QLocale::c());
    edit->setValidator(v);
  } else {
    auto* v = new QDoubleValidator(rule->Min, rule->Max, rule->Decimals, edit);
    v->setLocale(QLocale::c());
    // A QDoubleValidator accepts exponents by default; standard notation keeps input such as "1e3"
    // out.
    v->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(v);
  }
  const QString unit = QString::fromUtf8(rule->Unit);
  // For ROTATE this reads "From -360 to 360 degrees"; an empty unit also drops the space before
  // it.
  edit->setToolTip(QString("From %1 to %2%3")
                       .arg(Number(rule->Min, rule->Decimals), Number(rule->Max, rule->Decimals),
                            unit.isEmpty() ? QString() : " " + unit));
  edit->setMinimumWidth(90);
  // Without a unit the edit itself is returned; otherwise it is moved into a new parentless box.
  // The caller must therefore place the returned widget, not the edit, in its form.
  if (unit.isEmpty()) return edit;
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(edit, 1);
  auto* label = new QLabel(unit);
  // The name is copied now, so the edit needs its object name before this call.
  label->setObjectName(edit->objectName() + "Unit");
  // Reserving the width of "degrees" gives shorter units the same label width, so edits stacked in
  // a form end at the same place.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance("degrees"));
  row->addWidget(label);
  return box;
}

}  // namespace platform::qt
