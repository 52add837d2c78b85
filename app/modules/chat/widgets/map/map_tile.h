// The card of one place: its photo, its address, and the buttons "Direction", "Website" (when it
// has a web site) and "Call" (when it has a phone number).
#pragma once

#include <QFrame>

#include "app/modules/chat/models/map_data.h"

class AppButton;
class ChatImageWidget;
class ClampedText;

// The buttons of a place card at their full size, 10 px apart, in as many rows as the width
// needs: a narrow card puts the last buttons on a second row instead of cutting them.
class PlaceButtonRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 10;
  static constexpr int kButtonHeight = 40;

  explicit PlaceButtonRow(QWidget* parent = nullptr);
  void addButton(AppButton* button);
  const QList<AppButton*>& buttons() const { return _buttons; }
  int rowsForWidth(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<AppButton*> _buttons;
};

class MapTile : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kHeight = 150;
  static constexpr int kInset = 10;
  static constexpr int kPhotoWidth = 100;
  static constexpr int kMaxAddressLines = 4;

  explicit MapTile(MapData place, QWidget* parent = nullptr);

  const MapData& place() const { return _place; }
  ChatImageWidget* photo() const { return _photo; }
  ClampedText* address() const { return _address; }
  PlaceButtonRow* buttonRow() const { return _row; }
  // The buttons by label, nullptr when not shown.
  AppButton* button(const QString& label) const;
  QStringList buttonLabels() const;

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTheme();
  void layoutParts();
  MapData _place;
  ChatImageWidget* _photo = nullptr;
  ClampedText* _address = nullptr;
  PlaceButtonRow* _row = nullptr;
};
