// The room photo's card: an upload pill while there is no photo, the photo once chosen, and in
// result mode the redesigned picture under the particle cover, which dissolves from the centre
// once the picture has arrived. A tap uploads in form mode and opens the preview of a revealed result.
#pragma once

#include <QImage>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;

namespace widgets {
class GradientSpinner;
class ParticleRevealOverlay;
class SpoilerController;
}  // namespace widgets

namespace fenmark {

class ImageCard : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> upload;
    std::function<void(bool loaded)> imageLoaded;
    std::function<void(const QString& url)> openPreview;
  };
  explicit ImageCard(Actions actions, QWidget* parent = nullptr);

  void setPhoto(const QString& path);
  void setUploading(bool uploading);
  void setResultUrl(const QString& url);
  void setSpoilerController(widgets::SpoilerController* controller);
  void setResultMode(bool resultMode);
  void setGenerating(bool generating);

  // What the card shows now, for the screen's tests.
  enum class Shows { uploadPill, uploadingRing, photo, result };
  Shows shows() const;
  bool resultLoaded() const { return !result_.isNull(); }
  widgets::GradientSpinner* generatingIndicator() const { return loader_; }
  qreal generatingOpacity() const;
  widgets::ParticleRevealOverlay* overlay() const { return overlay_; }
  QSize sizeHint() const override { return QSize(400, 240); }

  static constexpr int kImageHeight = 240;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _loadResult();
  void _place();
  void _syncOverlay();
  QRectF _pillRect() const;

  Actions actions_;
  QString photoPath_, resultUrl_;
  QImage photo_, result_;
  bool uploading_ = false, resultMode_ = false, generating_ = false;
  int generation_ = 0;
  widgets::ParticleRevealOverlay* overlay_ = nullptr;
  widgets::GradientSpinner* uploadRing_ = nullptr;
  widgets::GradientSpinner* loader_ = nullptr;
  QGraphicsOpacityEffect* loaderOpacity_ = nullptr;
  QPropertyAnimation loaderFade_;
  QPointer<widgets::SpoilerController> spoiler_;
};

}  // namespace fenmark
