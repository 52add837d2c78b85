/*
 * Sets up the root widget: it installs the joined route table, creates the navigator that fills
 * the window and pushes the splash route. It also filters events for the whole application to end
 * text entry on outside presses. The locale text lives apart from this in one static slot, "en_US"
 * until loadCurrentLocale() replaces it.
 */
#include "app/start_the_app.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/ui/components/theme_follow.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/flavors.h"
#include "app/routes/app_pages.h"
#include "app/utils/app_utils.h"
#include "fenmark/app/routes/app_pages.h"
#include "platform/reactive/navigator.h"

namespace {
QString& localeSlot() {
  static QString locale = QStringLiteral("en_US");
  return locale;
}
}  // namespace

QString LocaleProvider::currentLocale() { return localeSlot(); }

void LocaleProvider::loadCurrentLocale() {
  auto stored = LocalStore::currentLocale()();
  localeSlot() = stored && !stored->isEmpty() ? *stored : QStringLiteral("en_US");
}

StartTheApp::StartTheApp(QWidget* parent) : QWidget(parent), title_(F::title()) {
  setObjectName(QStringLiteral("startTheApp"));
  setAutoFillBackground(true);
  QList<reactive::RouteEntry> routes = AppPages::routes();
  routes += fenmark::AppPages::fenmarkModule();
  // Must come before the push below, which opens a page by its name.
  reactive::RouteTable::set(routes);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  navigator_ = new reactive::Navigator(0, this);
  layout->addWidget(navigator_);
  // A tap anywhere outside the focused field ends text entry.
  qApp->installEventFilter(this);
  followTheme(this, [this] { update(); });
  navigator_->push(initialRoute());
}

bool StartTheApp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    QWidget* focused = QApplication::focusWidget();
    // Widgets that accept click focus are left out since they take the focus themselves. An
    // AppButton accepts only Tab focus, so pressing one does end text entry.
    if (w && focused && w->window() == window() && w != focused && !focused->isAncestorOf(w) &&
        !(w->focusPolicy() & Qt::ClickFocus))
      hideKeyboard();
  }
  return QWidget::eventFilter(watched, event);
}
