// A deep-research report, read-only, in a vertically scrolling area: the report's HTML as it is
// stored (no cleaning, no colour rewriting), in the report's own type sizes, tables as sideways
// scrolling grids and pictures at the answer's picture size. Links are not followed.
#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

class ResearchDocumentView : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kSideInset = 8;

  explicit ResearchDocumentView(QString html, QWidget* parent = nullptr);

  const QString& html() const { return _html; }
  // The style sheet the text runs are laid out with, for the dark or light look.
  static QString styleSheet(bool dark);
  // The shown report as plain text: blocks on lines of their own, table cells split by tabs.
  QString plainText() const;
  QList<QWidget*> parts() const { return _parts; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _build();
  void _relayout();

  QString _html;
  QWidget* _page;
  QList<QWidget*> _parts;
};
