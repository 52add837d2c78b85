// The strip of source cards above an answer: up to four cards of the turn's inline source HTML,
// scrollable sideways. Without any card the strip is hidden and takes no space.
#pragma once

#include <QWidget>

class ClampedText;
class QScrollArea;
class SourceTapTarget;

class SourceLinkBlockWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SourceLinkBlockWidget(const QString& sourceHtml, QWidget* parent = nullptr);

  QString sourceHtml() const { return _sourceHtml; }
  int cardCount() const { return int(_cards.size()); }
  // The card widgets, left to right, with what each shows and opens.
  struct Card {
    SourceTapTarget* box = nullptr;
    QString link;
    ClampedText* title = nullptr;
    ClampedText* description = nullptr;
    class SourceFavicon* icon = nullptr;
  };
  const QList<Card>& cards() const { return _cards; }

 private:
  void build();
  void _buildIcon(Card& card, const QString& address, QWidget* parent);
  void applyTheme();

  QString _sourceHtml;
  QScrollArea* _scroll = nullptr;
  QList<Card> _cards;
};
