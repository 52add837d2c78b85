// The thin line that separates parts of a page, a card or a dialog.
#pragma once

#include <QColor>
#include <QWidget>

#include "app/data/config/app_themes.h"

// A 1 px line as wide as its row, filled with `colour` of the applied theme (the divider colour
// unless an owner names another entry); it follows theme changes.
class AppDivider : public QWidget {
  Q_OBJECT
 public:
  using Colour = QColor AppTheme::*;
  explicit AppDivider(QWidget* parent = nullptr, Colour colour = &AppTheme::divider);

 private:
  void applyTheme();
  Colour colour_;
};
