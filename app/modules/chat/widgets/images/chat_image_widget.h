// One picture of the answer's widgets (image results, places, offers): from a web address through
// the shared image loader and its caches, or from an inline data URI without any request. Cover
// fit, optional rounded corners; a grey shimmer while it loads and an error icon when it fails.
#pragma once

#include <QPixmap>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class ChatImageWidget : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, loaded, failed };

  explicit ChatImageWidget(const QString& address, QWidget* parent = nullptr);

  QString address() const { return address_; }
  void setAddress(const QString& address);
  State state() const { return state_; }
  void setCornerRadius(qreal radius);
  // The pixel size the picture was last decoded to (empty before).
  QSize decodedSize() const { return decoded_; }

  // The bytes of a "data:image" address (the text after its last ","), Base64-decoded; empty for
  // any other address.
  static QByteArray dataUriBytes(const QString& address);

 signals:
  void stateChanged(ChatImageWidget::State state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _load();
  void _set(const QImage& image);

  QString address_;
  State state_ = State::loading;
  QPixmap pixmap_;
  QSize decoded_;
  QSize wanted_;
  qreal radius_ = 0;
  qreal roundedAt_ = 0;  // the radius the shown picture was cut to
  int generation_ = 0;
  QVariantAnimation shimmer_;
};
