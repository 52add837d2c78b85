#include "platform/reactive/navigator.h"

#include <QCoroSignal>
#include <QDebug>
#include <QHash>

#include "platform/reactive/deps.h"

namespace reactive {
namespace {
QHash<int, Navigator*>& registry() {
  static QHash<int, Navigator*> r;
  return r;
}
QVariant& rootArguments() {
  static QVariant args;
  return args;
}
}  // namespace

QVariant Navigator::routeArguments() { return rootArguments(); }
void Navigator::clearRouteArguments() { rootArguments() = QVariant(); }

const RouteEntry* Navigator::entryFor(const RouteSettings& settings) const {
  return factory_ ? factory_(settings) : RouteTable::resolve(settings.name);
}

Navigator::Navigator(int id, QWidget* parent, bool runBindings)
    : QStackedWidget(parent), id_(id), runBindings_(runBindings) {
  registry().insert(id, this);
}

Navigator::~Navigator() {
  if (registry().value(id_) == this) registry().remove(id_);
  while (!pages_.isEmpty()) closePage(pages_.last(), {});
}

Navigator* Navigator::root() { return registry().value(0); }
Navigator* Navigator::byId(int id) { return registry().value(id); }

PageHandle* Navigator::open(const QString& name, const QVariant& arguments) {
  RouteSettings settings{name, arguments};
  const RouteEntry* entry = entryFor(settings);
  if (!entry || !entry->page) {
    qWarning().noquote() << "route not found:" << name;
    return nullptr;
  }
  if (id_ == 0) rootArguments() = arguments;
  auto* page = new PageHandle(this);
  page->name = name;
  page->arguments = arguments;
  if (runBindings_ && entry->binding) {
    page->scope = Deps::openScope();
    try {
      entry->binding(settings);
    } catch (...) {
      Deps::closeScopeRegistration(page->scope);
      throw;
    }
    Deps::closeScopeRegistration(page->scope);
  }
  return showPage(page, entry->page(settings));
}

PageHandle* Navigator::showPage(PageHandle* page, QWidget* w) {
  page->widget = w;
  addWidget(w);
  setCurrentWidget(w);
  w->setFocus();
  pages_.append(page);
  emit routeChanged(page->name);
  return page;
}

PageHandle* Navigator::pushPage(const QString& name, QWidget* widget, const QVariant& arguments) {
  auto* page = new PageHandle(this);
  page->name = name;
  page->arguments = arguments;
  if (id_ == 0) rootArguments() = arguments;
  return showPage(page, widget);
}

void Navigator::closePage(PageHandle* page, const QVariant& result) {
  pages_.removeAll(page);
  if (page->widget) {
    removeWidget(page->widget);
    page->widget->deleteLater();
  }
  // The page's controllers stay until the page itself is gone: its views still point at them.
  if (page->scope) Deps::endScope(page->scope, page->widget.data());
  page->isClosed = true;
  page->result = result;
  emit page->closed(result);
  page->deleteLater();
}

PageHandle* Navigator::push(const QString& name, const QVariant& arguments) { return open(name, arguments); }

QCoro::Task<QVariant> Navigator::toNamed(QString name, QVariant arguments) {
  QPointer<PageHandle> page = open(name, arguments);
  if (!page) co_return QVariant{};
  auto result = co_await qCoro(page.data(), &PageHandle::closed);
  co_return result;
}

PageHandle* Navigator::offNamed(const QString& name, const QVariant& arguments) {
  PageHandle* top = pages_.isEmpty() ? nullptr : pages_.last();
  PageHandle* page = open(name, arguments);
  if (page && top) {
    closePage(top, {});
    // Told again now that the replaced page is gone: the new page is the only one where it stood.
    emit routeChanged(name);
  }
  return page;
}

PageHandle* Navigator::offAllNamed(const QString& name, const QVariant& arguments) {
  const RouteEntry* entry = entryFor(RouteSettings{name, arguments});
  if (!entry || !entry->page) {
    qWarning().noquote() << "route not found:" << name;
    return nullptr;
  }
  // The old pages go first, so that the new page's binding registers its own controllers instead
  // of finding the ones of a page that is about to close.
  const QList<PageHandle*> old = pages_;
  for (int i = old.size() - 1; i >= 0; --i) closePage(old[i], {});
  return open(name, arguments);
}

bool Navigator::back(const QVariant& result) {
  if (pages_.size() < 2) return false;
  closePage(pages_.last(), result);
  if (!pages_.isEmpty() && pages_.last()->widget) setCurrentWidget(pages_.last()->widget);
  if (id_ == 0 && !pages_.isEmpty()) rootArguments() = pages_.last()->arguments;
  emit routeChanged(currentRoute());
  return true;
}

QString Navigator::currentRoute() const { return pages_.isEmpty() ? QString() : pages_.last()->name; }

QStringList Navigator::stack() const {
  QStringList out;
  for (auto* p : pages_) out << p->name;
  return out;
}

}  // namespace reactive
