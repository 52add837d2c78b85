// The full list of a turn's web sources: inline in the turn's Sources tab on wide layouts, a page
// of its own with a "Sources" top bar on phone. Each entry opens its site when tapped.
#pragma once

#include <QList>
#include <QWidget>

#include "app/data/config/app_enums.h"

namespace html {
class Node;
}
class ClampedText;
class QLabel;
class QVBoxLayout;
class SourceFavicon;
class SourceTapTarget;

class SourceLinkView : public QWidget {
  Q_OBJECT
 public:
  // `items` are the source elements, read while the view is built (they need not outlive it).
  SourceLinkView(const QList<html::Node*>& items, ViewEnum view, QWidget* parent = nullptr);

  // The elements matching ".scard" in `allSourceHtml`; with `cardFallback`, those matching
  // ".ai-sourcelink-card" when there is none.
  static SourceLinkView* fromHtml(const QString& allSourceHtml, ViewEnum view, bool cardFallback,
                                  QWidget* parent = nullptr);

  ViewEnum view() const { return _view; }
  // The top bar (phone only).
  QWidget* topBar() const { return _topBar; }
  QLabel* topBarTitle() const { return _topBarTitle; }
  QWidget* backButton() const { return _back; }

  struct Entry {
    SourceTapTarget* box = nullptr;
    QString link;
    SourceFavicon* icon = nullptr;
    ClampedText* siteName = nullptr;
    ClampedText* siteDetail = nullptr;
    ClampedText* title = nullptr;  // nullptr when the item has no title
    ClampedText* description = nullptr;
  };
  const QList<Entry>& entries() const { return _entries; }

 signals:
  // The phone page's back button.
  void backRequested();

 private:
  friend SourceLinkView* showSourcesPage(QWidget*, const QString&, ViewEnum);
  QWidget* _buildSourceListView(const QList<html::Node*>& items);
  SourceFavicon* _buildIcon(const QString& address, QWidget* parent);
  void applyTheme();

  ViewEnum _view;
  QWidget* _topBar = nullptr;
  QLabel* _topBarTitle = nullptr;
  QWidget* _back = nullptr;
  QList<Entry> _entries;
};

// Shows the phone page of sources over the window of `context`; it closes with its back button.
SourceLinkView* showSourcesPage(QWidget* context, const QString& allSourceHtml, ViewEnum view);
