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
#include "app/ui/components/lazy_rows.h"

class AppSvgWidget;
class CommonNetworkImage;

// `text` laid out in `width` over at most `lines` lines, the last one cut with an ellipsis.
QString elideToLines(const QString& text, const QFont& font, int width, int lines);

// A label that keeps its text to a number of lines and cuts the rest with an ellipsis.
class ElidedLinesLabel : public QLabel {
  Q_OBJECT
 public:
  ElidedLinesLabel(const QString& text, int lines, QWidget* parent = nullptr);
  QString fullText() const { return full_; }
  void setFullText(const QString& text);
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
  // Shows the logo at `url` instead, from the start as a new one would (no fade from the one before).
  void setUrl(const QString& url);
  bool showsBrokenIcon() const;
  CommonNetworkImage* image() const { return image_; }

 private:
  void setImage(CommonNetworkImage* image, const QString& url);
  CommonNetworkImage* image_ = nullptr;
  QWidget* brokenBox_;
  AppSvgWidget* broken_;
};

// A clickable card; `onTap` runs on a left-button release inside it.
class TapCard : public QFrame {
  Q_OBJECT
 public:
  TapCard(std::function<void()> onTap, QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    secondClick_ = false;
  }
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
  // Makes the card that of `deal`, as if it had been made for it (a card of the grid taken over
  // for another store).
  void setDeal(const Deal& deal, std::function<void()> onTap);
  const Deal& deal() const { return deal_; }
  ElidedLinesLabel* nameLabel() const { return name_; }
  // nullptr when the deal has no offer.
  QLabel* badge() const { return badge_; }
  DealLogo* logo() const { return logo_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Its face: the card's fill and its rounded border.
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTheme();
  void placeBadge();
  void makeBadge();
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

// Cards in `columns` columns, each cell twice as wide as high, built only near the view (see
// LazyGrid): a list of thousands of stores costs the widgets, and the logos, of a few screens. It
// draws the cards' shadows beneath them, one picture for all.
class DealGrid : public LazyGrid {
  Q_OBJECT
 public:
  static constexpr int kGap = 12;
  // The card of cell `index`, with `parent` as its parent.
  using Factory = Builder;
  explicit DealGrid(QWidget* parent = nullptr);
  // Puts `count` cards in place of the ones before, which are deleted; `reuse` makes a card
  // scrolled away that of another store.
  void setCards(int count, Factory make, Reuser reuse = {}) { setCells(count, std::move(make), std::move(reuse)); }
  // The cards built now, in the grid's order.
  QList<QWidget*> cards() const { return builtItems(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A card's shadow reaches past its edges, where its own repaint does not: that strip is the grid's.
  void itemMoved(QWidget* card, const QRect& from, const QRect& to) override;

 private:
  QPixmap shadow_;  // of a card of shadowSize_ in shadowColor_
  QSize shadowSize_;
  QColor shadowColor_;
  QPoint shadowOrigin_;
};
