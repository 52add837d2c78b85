// The card of one place: its photo, its address, and the buttons "Direction", "Website" (when it
// has a web site) and "Call" (when it has a phone number).
#pragma once

#include <QFrame>

#include "app/modules/chat/models/map_data.h"

class AppButton;
class ChatImageWidget;
class ClampedText;

class MapTile : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kHeight = 150;

  explicit MapTile(MapData place, QWidget* parent = nullptr);

  const MapData& place() const { return _place; }
  ChatImageWidget* photo() const { return _photo; }
  ClampedText* address() const { return _address; }
  // The buttons by label, nullptr when not shown.
  AppButton* button(const QString& label) const;
  QStringList buttonLabels() const;

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void applyTheme();
  MapData _place;
  ChatImageWidget* _photo = nullptr;
  ClampedText* _address = nullptr;
  QList<AppButton*> _buttons;
};
