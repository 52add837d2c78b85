// The full-window viewer of a turn's image results: the chosen picture large (zoomable on tablet
// and desktop) with its source over it, and every picture of the turn as a thumbnail to pick from.
// The picture shown is the chat controller's selected-image index, shared by every viewer of the
// thread; it is always read within the list, whatever the index holds.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/models/image_model.h"
#include "app/modules/chat/models/message_model.h"

class ChatController;
class ChatImageWidget;
class ClampedText;
class QBoxLayout;
class QLabel;
class QScrollArea;
class SourceFavicon;
class SourceTapTarget;
class SquareGrid;
namespace widgets {
class SvgIconButton;
class ZoomableImage;
}  // namespace widgets

class FullScreenImageView : public QWidget {
  Q_OBJECT
 public:
  FullScreenImageView(QList<ImageModel> imageList, QString tag, int startIndex, ViewEnum view,
                      QWidget* parent = nullptr);

  // Follows the turn's image list: images added while the viewer is open appear as thumbnails.
  void followTurn(const MessageModelPtr& turn);
  void setImageList(QList<ImageModel> imageList);
  const QList<ImageModel>& imageList() const { return imageList_; }

  // The index shown: the controller's selected-image index kept inside the list (-1 when empty).
  int shownIndex() const;
  // Picks the thumbnail at `index` (as a tap on it does).
  void select(int index);

  QWidget* closeButton() const;
  QWidget* sourceLink() const;
  QString sourceText() const;
  bool showsSiteIcon() const;
  SquareGrid* thumbnails() const { return thumbs_; }
  QWidget* thumbnail(int index) const;
  bool isThumbnailSelected(int index) const;
  widgets::ZoomableImage* zoomable() const { return zoom_; }
  ChatImageWidget* fixedPicture() const { return fixed_; }
  ViewEnum view() const { return view_; }

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ChatController* controller() const;
  void _build();
  void _buildThumbnails();
  void applyTheme();
  void imageView();  // the picture area of the shown index
  void _close();

  QList<ImageModel> imageList_;
  QString tag_;
  ViewEnum view_;
  int fallbackIndex_ = 0;  // when no controller is registered under the tag
  QBoxLayout* layout_ = nullptr;
  QWidget* pictureArea_ = nullptr;
  widgets::ZoomableImage* zoom_ = nullptr;
  ChatImageWidget* fixed_ = nullptr;
  widgets::SvgIconButton* close_ = nullptr;
  SourceTapTarget* sourceTap_ = nullptr;
  SourceFavicon* siteIcon_ = nullptr;
  QLabel* source_ = nullptr;
  QScrollArea* thumbScroll_ = nullptr;
  SquareGrid* thumbs_ = nullptr;
  QList<QWidget*> thumbFrames_;
  int loadGeneration_ = 0;
};
