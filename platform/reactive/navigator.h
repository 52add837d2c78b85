// A stack of named pages. Opening a route runs its binding in a fresh dependency scope and builds
// its page; closing it drops the page and whatever its binding registered.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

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

  static Navigator* root();
  static Navigator* byId(int id);

  // Opens `name` on top; nullptr when the route is unknown.
  PageHandle* push(const QString& name, const QVariant& arguments = {});
  // Opens `name` on top and completes with the page's result when it closes.
  QCoro::Task<QVariant> toNamed(QString name, QVariant arguments = {});
  // Replaces the top page.
  PageHandle* offNamed(const QString& name, const QVariant& arguments = {});
  // Removes every page, then opens `name`.
  PageHandle* offAllNamed(const QString& name, const QVariant& arguments = {});
  // Closes the top page with `result`. Does nothing when only one page is open.
  bool back(const QVariant& result = {});

  QString currentRoute() const;
  int depth() const { return int(pages_.size()); }
  QStringList stack() const;

 signals:
  void routeChanged(const QString& name);

 private:
  PageHandle* open(const QString& name, const QVariant& arguments);
  void closePage(PageHandle* page, const QVariant& result);

  int id_;
  bool runBindings_;
  QList<PageHandle*> pages_;
};

}  // namespace reactive
