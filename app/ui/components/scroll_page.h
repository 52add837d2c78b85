// The frame of a page under the standard app bar: a scrolling column, with an optional footer
// that stays under the scroll area; while the page loads, the loader stands centred in their place.
#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class ScrollPage : public QWidget {
  Q_OBJECT
 public:
  // `title` in the app bar, whose back icon leaves the page on the root navigator. The scrolling
  // body is named `bodyName`, so that the page's style sheet can address it.
  ScrollPage(const QString& title, const QString& bodyName, QWidget* parent = nullptr);

  // The scrolling body and its column; the page sets the column's margins and spacing.
  QWidget* body() const { return body_; }
  QVBoxLayout* column() const { return column_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // Puts `footer` under the scroll area, on the content side only.
  void addFooter(QWidget* footer);

  // The loader while `loading`, else the content (the content until this is first called).
  void showLoading(bool loading);
  bool isShowingContent() const;

 private:
  QStackedWidget* stack_;
  QWidget* content_;
  QVBoxLayout* contentColumn_;
  QWidget* loading_ = nullptr;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* column_;
};
