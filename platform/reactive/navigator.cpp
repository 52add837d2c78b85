#include "platform/reactive/navigator.h"

#include <QCoroSignal>
#include <QDebug>
#include <QEvent>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>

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

// How far the covered page moves aside while the page over it slides, as a part of the width.
constexpr qreal kParallax = 1.0 / 3;
// The darkening of the covered page when fully covered, and the shadow band at the moving edge.
constexpr qreal kDim = 0.10;
constexpr int kShadowWidth = 12;

// Draws the picture of the page that was on top during a slide: under the page that slides in,
// or over the page it uncovers as it slides out. It takes no input.
class SlideCover : public QWidget {
 public:
  explicit SlideCover(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigatorSlideCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  QPixmap picture;
  qreal pictureX = 0;  // where the picture's left edge stands
  qreal edgeX = 0;     // the left edge of whatever is on top: a shadow falls left of it
  qreal dim = 0;       // the darkening left of that edge
  bool under = true;   // under the live page: draws nothing right of the edge

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF left(0, 0, qMax<qreal>(0, edgeX), height());
    if (under) {
      p.setClipRect(left);
      p.drawPixmap(QPointF(pictureX, 0), picture);
    } else {
      p.drawPixmap(QPointF(pictureX, 0), picture);
    }
    p.setClipping(false);
    if (dim > 0) p.fillRect(left, QColor(0, 0, 0, int(255 * dim)));
    QLinearGradient shadow(QPointF(edgeX - kShadowWidth, 0), QPointF(edgeX, 0));
    shadow.setColorAt(0, QColor(0, 0, 0, 0));
    shadow.setColorAt(1, QColor(0, 0, 0, 40));
    p.fillRect(QRectF(edgeX - kShadowWidth, 0, kShadowWidth, height()), shadow);
  }
};
}  // namespace

QVariant Navigator::routeArguments() { return rootArguments(); }
void Navigator::clearRouteArguments() { rootArguments() = QVariant(); }

const RouteEntry* Navigator::entryFor(const RouteSettings& settings) const {
  return factory_ ? factory_(settings) : RouteTable::resolve(settings.name);
}

Navigator::Navigator(int id, QWidget* parent, bool runBindings)
    : QStackedWidget(parent), id_(id), runBindings_(runBindings) {
  registry().insert(id, this);
  slide_.setDuration(kSlideMs);
  slide_.setStartValue(0.0);
  slide_.setEndValue(1.0);
  slide_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&slide_, &QVariantAnimation::valueChanged, this, [this] { placeSlide(); });
  connect(&slide_, &QVariantAnimation::finished, this, [this] { finishSlide(); });
}

Navigator::~Navigator() {
  slide_.stop();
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
  QPixmap before = beforeChange();
  auto* page = new PageHandle(this);
  page->name = name;
  page->arguments = arguments;
  if (id_ == 0) rootArguments() = arguments;
  showPage(page, widget);
  startSlide(std::move(before), true);
  return page;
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

PageHandle* Navigator::push(const QString& name, const QVariant& arguments) {
  QPixmap before = beforeChange();
  PageHandle* page = open(name, arguments);
  if (page) startSlide(std::move(before), true);
  return page;
}

QCoro::Task<QVariant> Navigator::toNamed(QString name, QVariant arguments) {
  QPointer<PageHandle> page = push(name, arguments);
  if (!page) co_return QVariant{};
  auto result = co_await qCoro(page.data(), &PageHandle::closed);
  co_return result;
}

PageHandle* Navigator::offNamed(const QString& name, const QVariant& arguments) {
  QPixmap before = beforeChange();
  PageHandle* top = pages_.isEmpty() ? nullptr : pages_.last();
  PageHandle* page = open(name, arguments);
  if (page && top) {
    closePage(top, {});
    // Told again now that the replaced page is gone: the new page is the only one where it stood.
    emit routeChanged(name);
  }
  if (page) startSlide(std::move(before), true);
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
  QPixmap before = beforeChange();
  const QList<PageHandle*> old = pages_;
  for (int i = old.size() - 1; i >= 0; --i) closePage(old[i], {});
  PageHandle* page = open(name, arguments);
  if (page) startSlide(std::move(before), true);
  return page;
}

bool Navigator::back(const QVariant& result) {
  if (pages_.size() < 2) return false;
  QPixmap before = beforeChange();
  closePage(pages_.last(), result);
  if (!pages_.isEmpty() && pages_.last()->widget) setCurrentWidget(pages_.last()->widget);
  if (id_ == 0 && !pages_.isEmpty()) rootArguments() = pages_.last()->arguments;
  startSlide(std::move(before), false);
  emit routeChanged(currentRoute());
  return true;
}

// ---- the slide ----------------------------------------------------------------------------

QPixmap Navigator::beforeChange() {
  finishSlide();
  QWidget* top = currentWidget();
  // Nothing to slide over on a navigator not on screen, or with no page yet.
  if (!top || pages_.isEmpty() || !isVisible() || width() <= 0 || height() <= 0) return {};
  return top->grab();
}

void Navigator::startSlide(QPixmap before, bool opened) {
  QWidget* page = currentWidget();
  if (before.isNull() || !page) return;
  if (!cover_) cover_ = new SlideCover(this);
  auto* cover = static_cast<SlideCover*>(cover_);
  cover->picture = std::move(before);
  cover->under = opened;
  sliding_ = page;
  slideOpens_ = opened;
  cover_->setGeometry(contentsRect());
  cover_->show();
  if (opened)
    cover_->stackUnder(page);
  else
    cover_->raise();
  slide_.start();
  placeSlide();
}

int Navigator::slideOffset() const {
  if (slide_.state() != QAbstractAnimation::Running || !sliding_) return 0;
  return sliding_->x() - contentsRect().x();
}

void Navigator::placeSlide() {
  if (slide_.state() != QAbstractAnimation::Running || !sliding_ || !cover_) return;
  const qreal t = slide_.currentValue().toReal();
  const QRect r = contentsRect();
  const qreal w = r.width();
  auto* cover = static_cast<SlideCover*>(cover_);
  cover->setGeometry(r);
  if (slideOpens_) {
    const int x = qRound(w * (1 - t));
    sliding_->setGeometry(r.translated(x, 0));
    cover->pictureX = -w * kParallax * t;
    cover->edgeX = x;
    cover->dim = kDim * t;
  } else {
    sliding_->setGeometry(r.translated(qRound(-w * kParallax * (1 - t)), 0));
    cover->pictureX = w * t;
    cover->edgeX = w * t;
    cover->dim = kDim * (1 - t);
  }
  cover->update();
}

void Navigator::finishSlide() {
  slide_.stop();
  if (cover_) {
    cover_->hide();
    static_cast<SlideCover*>(cover_)->picture = QPixmap();
  }
  if (sliding_) sliding_->setGeometry(contentsRect());
  sliding_ = nullptr;
}

bool Navigator::event(QEvent* event) {
  const bool handled = QStackedWidget::event(event);
  // The stack's layout puts the page back in its place when it runs; while it slides, the page
  // goes on from where the slide has it.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) placeSlide();
  return handled;
}

QString Navigator::currentRoute() const { return pages_.isEmpty() ? QString() : pages_.last()->name; }

QStringList Navigator::stack() const {
  QStringList out;
  for (auto* p : pages_) out << p->name;
  return out;
}

}  // namespace reactive
