// field_rules.h: the ranges and units of the dialogs' number fields, as
// the help pages state them. Each field gets a validator (C-locale
// numbers: a point for decimals whatever the desktop's language), its unit
// beside it and the range as its tooltip; what a typed value means is
// still decided by the dialog's rules in the core.
#pragma once
#include <QString>

#include <string>

class QLineEdit;
class QWidget;

namespace platform::qt {

struct FieldRule {
  double Min = 0, Max = 0;
  int Decimals = 0;  // 0: whole numbers
  const char* Unit = "";
};

// The rule of field `field` of dialog `resource` (the settings dialog's
// fields by control id), nullptr for a field without one.
const FieldRule* RuleOf(const std::string& resource, int field);
// Puts the validator and tooltip on `edit`; returns the widget to place in
// the form: the edit with its unit beside it.
QWidget* WithRule(QLineEdit* edit, const FieldRule* rule);

}  // namespace platform::qt
