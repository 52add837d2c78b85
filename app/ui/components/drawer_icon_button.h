// One row of the phone drawer: icon, label, free space and a chevron; the whole row is tappable.
#pragma once

#include <QAbstractButton>
#include <functional>

class AppSvgWidget;
class QLabel;

class DrawerIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  DrawerIconButton(const QString& asset, const QString& label, std::function<void()> onTap = {},
                   QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTheme();
  std::function<void()> onTap_;
  AppSvgWidget* icon_;
  AppSvgWidget* chevron_;
  QLabel* label_;
};
