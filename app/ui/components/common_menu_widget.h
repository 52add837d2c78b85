// A card (corner radius 8) holding rows in a column as small as its content, aligned to the start.
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

class QVBoxLayout;

class CommonMenuWidget : public QWidget {
  Q_OBJECT
 public:
  // The card takes the children.
  explicit CommonMenuWidget(const QList<QWidget*>& children, std::optional<QColor> backgroundColor = std::nullopt,
                            QWidget* parent = nullptr);
  void setBackgroundColor(std::optional<QColor> color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> background_;
  QVBoxLayout* column_;
};
