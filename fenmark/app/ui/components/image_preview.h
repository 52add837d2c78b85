// The module's full-window preview of one picture from an address: zoomable up to three times the
// scale at which it covers the page, with back, save and share. It is a page of the root
// navigator, so that it covers the whole window also over the navigation shell.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include "platform/reactive/rx.h"

class QLabel;
namespace widgets {
class SvgIconButton;
class ZoomableImage;
}  // namespace widgets

namespace fenmark {

class ImagePreview : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, shown, failed };
  explicit ImagePreview(QString imageUrl, QWidget* parent = nullptr);

  // Pushes a preview of `imageUrl` onto the root navigator; nullptr without one.
  static ImagePreview* open(const QString& imageUrl);
  static constexpr const char* kPageName = "/fenmark/image-preview";

  reactive::Rx<bool> sharing{false};
  reactive::Rx<bool> downloading{false};

  State state() const { return state_; }
  widgets::ZoomableImage* zoomable() const { return zoom_; }
  widgets::SvgIconButton* backButton() const { return back_; }
  widgets::SvgIconButton* saveButton() const { return save_; }
  widgets::SvgIconButton* shareButton() const { return share_; }
  QLabel* brokenImage() const { return broken_; }

  QCoro::Task<> save();
  QCoro::Task<> share();
  // Pops the root navigator back to the page under the preview.
  void goBack();

 signals:
  void stateChanged(fenmark::ImagePreview::State state);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _applyTheme();
  void _load();
  QString url_;
  State state_ = State::loading;
  widgets::ZoomableImage* zoom_ = nullptr;
  QWidget* bar_ = nullptr;
  widgets::SvgIconButton* back_ = nullptr;
  widgets::SvgIconButton* save_ = nullptr;
  widgets::SvgIconButton* share_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* broken_ = nullptr;
};

}  // namespace fenmark
