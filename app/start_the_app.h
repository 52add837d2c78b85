// The root view: the application shell around the root navigator, and the locale it runs in.
#pragma once

#include <QLocale>
#include <QWidget>

#include "app/routes/app_routes.h"

namespace reactive {
class Navigator;
}

class LocaleProvider {
 public:
  // The language code is the whole text of the "current_locale" cell ("en_US" when empty).
  static QString currentLocale();
  static void loadCurrentLocale();
};

class StartTheApp : public QWidget {
  Q_OBJECT
 public:
  explicit StartTheApp(QWidget* parent = nullptr);
  reactive::Navigator* navigator() const { return navigator_; }
  QString applicationTitle() const { return title_; }
  static QString initialRoute() { return AppRoutes::splash; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  reactive::Navigator* navigator_;
  QString title_;
};
