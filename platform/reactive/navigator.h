// A stack of named pages. Opening a route runs its binding in a fresh dependency scope and builds
// its page; closing it drops the page and whatever its binding registered.
//
// A page change is shown by a short horizontal slide: an opened page slides in from the right edge
// over the page it covers, a closed page slides out to the right edge and uncovers the page below.
// The change itself happens at once (the new page is current, focused and takes input while it
// moves); only the pictures move, and a slide still running when the next change comes ends at
// once.
#pragma once

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <QVariantAnimation>
#include <functional>

#include "platform/reactive/routes.h"

namespace reactive {

// One open page; `closed` carries the page's result.
class PageHandle : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  QString name;
  QVariant arguments;
  int scope = 0;
  QPointer<QWidget> widget;
  QVariant result;
  bool isClosed = false;
 signals:
  void closed(const QVariant& result);
};

class Navigator : public QStackedWidget {
  Q_OBJECT
 public:
  // `id` 0 is the root navigator; nested navigators take their own ids. A navigator that does not
  // run bindings only builds pages (their controllers are registered by its owner).
  explicit Navigator(int id = 0, QWidget* parent = nullptr, bool runBindings = true);
  ~Navigator() override;

  // How this navigator finds the entry of a name (none set: the route table). A factory that
  // returns nullptr leaves the navigator as it was.
  using RouteFactory = std::function<const RouteEntry*(const RouteSettings&)>;
  void setRouteFactory(RouteFactory factory) { factory_ = std::move(factory); }

  // The arguments of the route on top of the root navigator, as the routing keeps them for the
  // page that reads them (pages opened in nested navigators do not change them).
  static QVariant routeArguments();
  static void clearRouteArguments();

  static Navigator* root();
  static Navigator* byId(int id);

  // Opens `name` on top; nullptr when the route is unknown.
  PageHandle* push(const QString& name, const QVariant& arguments = {});
  // Puts `page` (taken) on top as a page without a route entry, named `name`.
  PageHandle* pushPage(const QString& name, QWidget* page, const QVariant& arguments = {});
  // Opens `name` on top and completes with the page's result when it closes.
  QCoro::Task<QVariant> toNamed(QString name, QVariant arguments = {});
  // Replaces the top page.
  PageHandle* offNamed(const QString& name, const QVariant& arguments = {});
  // Removes every page, then opens `name` (the old pages and what their bindings registered are
  // gone before the new page's binding runs). Nothing happens for an unknown name.
  PageHandle* offAllNamed(const QString& name, const QVariant& arguments = {});
  // Closes the top page with `result`. Does nothing when only one page is open.
  bool back(const QVariant& result = {});

  QString currentRoute() const;
  int depth() const { return int(pages_.size()); }
  QStringList stack() const;

  // The slide of the last page change: from 0 (where it starts) to 1 (the page in place).
  static constexpr int kSlideMs = 300;
  const QVariantAnimation& slide() const { return slide_; }
  // Where the page on top stands now, left of its place (negative) or right of it (positive).
  int slideOffset() const;
  // The slide in progress ends at once, the page in its place.
  void finishSlide();

 protected:
  bool event(QEvent* event) override;

 signals:
  void routeChanged(const QString& name);

 private:
  PageHandle* open(const QString& name, const QVariant& arguments);
  PageHandle* showPage(PageHandle* page, QWidget* widget);
  void closePage(PageHandle* page, const QVariant& result);

  const RouteEntry* entryFor(const RouteSettings& settings) const;

  // The picture of the page on top before a change (null when no slide can be shown).
  QPixmap beforeChange();
  // Slides the page now on top in (`opened`) or the pictured page out over it.
  void startSlide(QPixmap before, bool opened);
  void placeSlide();

  int id_;
  bool runBindings_;
  RouteFactory factory_;
  QList<PageHandle*> pages_;
  QVariantAnimation slide_;
  bool slideOpens_ = true;
  QPointer<QWidget> sliding_;  // the live page that moves
  QWidget* cover_ = nullptr;   // draws the picture of the page that was on top
};

}  // namespace reactive
