// The pieces of the deals page: a store's logo (the broken-picture icon when it cannot be shown),
// the grid card of a deal with its cashback badge, the search result card, and the grid that
// places the cards in a fixed number of columns, every cell twice as wide as high, building only
// those in view.
#pragma once

#include <QColor>
#include <QPixmap>

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <functional>
#include <map>

#include "app/modules/settings/models/deals_response.h"

class AppSvgWidget;
class QAbstractScrollArea;
class CommonNetworkImage;

// `text` laid out in `width` over at most `lines` lines, the last one cut with an ellipsis.
QString elideToLines(const QString& text, const QFont& font, int width, int lines);

// A label that keeps its text to a number of lines and cuts the rest with an ellipsis.
class ElidedLinesLabel : public QLabel {
  Q_OBJECT
 public:
  ElidedLinesLabel(const QString& text, int lines, QWidget* parent = nullptr);
  QString fullText() const { return full_; }
  // Rather than cut a word, the text is drawn smaller, down to `pixels`, where that makes it
  // fit its lines whole (0: never smaller).
  void setSmallestPixelSize(int pixels);
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void elide();
  QString full_;
  int lines_;
  int smallest_ = 0;
  QFont base_;            // the font the owner set
  bool fitting_ = false;  // the label is changing its own font
};

// A store's logo scaled to fit; the icon for an unsupported picture when it fails to load.
class DealLogo : public QWidget {
  Q_OBJECT
 public:
  explicit DealLogo(const QString& url, QWidget* parent = nullptr);
  bool showsBrokenIcon() const;
  CommonNetworkImage* image() const { return image_; }

 private:
  CommonNetworkImage* image_;
  AppSvgWidget* broken_;
};

// A clickable card; `onTap` runs on a left-button release inside it.
class TapCard : public QFrame {
  Q_OBJECT
 public:
  TapCard(std::function<void()> onTap, QWidget* parent = nullptr);
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // A double click is one tap: the release that ends it taps nothing more.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onTap_;
  bool secondClick_ = false;
};

// A deal of the grid: logo and store name side by side (4 to 3), the "Up to ... Cashback" badge
// over the lower right corner when the deal has an offer.
class DealCard : public TapCard {
  Q_OBJECT
 public:
  DealCard(const Deal& deal, std::function<void()> onTap, QWidget* parent = nullptr);
  const Deal& deal() const { return deal_; }
  ElidedLinesLabel* nameLabel() const { return name_; }
  // nullptr when the deal has no offer.
  QLabel* badge() const { return badge_; }
  DealLogo* logo() const { return logo_; }
  // The cards' look in the current theme; a card outside a DealGrid applies it to itself.
  static QString styleSheet();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTheme();
  void placeBadge();
  Deal deal_;
  DealLogo* logo_;
  ElidedLinesLabel* name_;
  QLabel* badge_ = nullptr;
};

// A result of the typed search: logo, divider, the store name over its "Upto ... Cashback" offer,
// and a divider under the row.
class SearchCard : public TapCard {
  Q_OBJECT
 public:
  SearchCard(const Deal& deal, std::function<void()> onTap, QWidget* parent = nullptr);
  const Deal& deal() const { return deal_; }
  QLabel* offerLabel() const { return offer_; }

 private:
  void applyTheme();
  Deal deal_;
  ElidedLinesLabel* name_;
  QLabel* offer_;
  QList<QFrame*> dividers_;
};

// Cards in `columns` columns; each cell twice as wide as high. As high as its rows. Only the cards
// in view of the scroll area the grid sits in are built, and a screen's height of them above and
// below right after the frame: a list of thousands of stores costs the widgets, and the logos, of
// a few screens.
class DealGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 12;
  // The card of cell `index`, with `parent` as its parent.
  using Factory = std::function<QWidget*(int index, QWidget* parent)>;
  explicit DealGrid(QWidget* parent = nullptr);
  void setColumns(int columns);
  int columns() const { return columns_; }
  // Puts `count` cards in place of the ones before, which are deleted.
  void setCards(int count, Factory make);
  int count() const { return count_; }
  // The cards built now, in the grid's order.
  QList<QWidget*> cards() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {600, heightForWidth(600)}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The cards' shadows, beneath them.
  void paintEvent(QPaintEvent* event) override;

 private:
  // Builds the cards in view, drops the others and places them.
  void place();
  void follow();
  int cellWidth(int width) const;
  int columns_ = 2;
  int count_ = 0;
  Factory make_;
  std::map<int, QWidget*> built_;
  QPointer<QAbstractScrollArea> scroll_;
  bool placing_ = false;
  bool pending_ = false;     // the cards above and below the view are to be built
  bool completing_ = false;  // they are being built
  QPixmap shadow_;           // of a card of shadowSize_ in shadowColor_
  QSize shadowSize_;
  QColor shadowColor_;
  QPoint shadowOrigin_;
};
