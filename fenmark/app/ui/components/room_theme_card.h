// A room theme: its picture above its name, 120 x 122, with a check mark and the accent colour
// when selected.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <functional>

namespace fenmark {

class RoomThemeCard : public QAbstractButton {
  Q_OBJECT
 public:
  RoomThemeCard(const QString& name, const QString& imageAsset, bool selected, std::function<void()> onTap,
                QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // Whether the picture was found in the module's package.
  bool hasPicture() const { return !picture_.isNull(); }
  QSize sizeHint() const override { return QSize(120, 122); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
  QPixmap picture_;
};

}  // namespace fenmark
