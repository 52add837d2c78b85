// The full-page viewer of one picture: zoom (up to three times the scale at which the picture
// covers the page) and pan, with Download (a JPEG through the save-as dialog) and Share (the file
// "shared_image.jpg" in the temporary folder, handed to the share sheet) in a transparent app bar.
// The picture comes from an address through the picture cache, or from bytes given by the caller,
// which are then used for both actions without touching the network.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/reactive/rx.h"

class QLabel;
namespace widgets {
class SvgIconButton;
class ZoomableImage;
}  // namespace widgets

class ImagePreview : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, shown, failed };

  ImagePreview(QString imageUrl, QByteArray imageBytes = {}, QWidget* parent = nullptr);

  // Opens the preview as a page over the window of `context`.
  static ImagePreview* open(QWidget* context, const QString& imageUrl, const QByteArray& imageBytes = {});

  reactive::Rx<bool> sharing{false};
  reactive::Rx<bool> downloading{false};

  State state() const { return state_; }
  widgets::ZoomableImage* zoomable() const { return zoom_; }
  widgets::SvgIconButton* downloadButton() const { return download_; }
  widgets::SvgIconButton* shareButton() const { return share_; }
  widgets::SvgIconButton* closeButton() const { return close_; }

  // The save name of a download started at `clicked` (local time): the app's name, "_" and
  // MMddyyyy_hhmmss on the 12-hour clock.
  static QString downloadName(const QDateTime& clicked);

  QCoro::Task<> _downloadImage();
  QCoro::Task<> _shareImage();

  // Where a share hands its file (tests put a recorder here; nullptr: the share sheet).
  using FileShare = std::function<void(const QString& path)>;
  static void setFileShareForTests(FileShare share);

  void close();

 signals:
  void stateChanged(ImagePreview::State state);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<QByteArray> _imageBytes();
  void _load();
  void _applyTheme();
  void _placeStatus();

  QString imageUrl_;
  QByteArray bytes_;
  State state_ = State::loading;
  widgets::ZoomableImage* zoom_ = nullptr;
  QWidget* bar_ = nullptr;
  widgets::SvgIconButton* close_ = nullptr;
  widgets::SvgIconButton* download_ = nullptr;
  widgets::SvgIconButton* share_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* broken_ = nullptr;
};
