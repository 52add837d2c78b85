// One picture of the library loaded from its address: drawn cropped to fill or scaled to fit,
// with rounded corners; a soft box while it loads and a broken-picture mark when it can't be had.
// It comes through the client's picture cache (NetworkImageCache), decoded off the UI thread at
// the size it is shown, so the grid, the viewer and its strip each get theirs without a stall.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class LibraryPicture : public QWidget {
  Q_OBJECT
 public:
  enum class Fit { cover, contain };
  explicit LibraryPicture(Fit fit, qreal radius, QWidget* parent = nullptr);
  void setUrl(const QString& url);
  QString url() const { return url_; }
  bool isLoaded() const { return !pixmap_.isNull(); }
  // The picture's own size in pixels (as the file has it); empty until it is loaded.
  QSize pictureSize() const { return isLoaded() ? natural_ : QSize(); }
  bool failed() const { return failed_; }
  // Covered by black at half opacity (the strip's thumbnails that are not current).
  void setDimmed(bool dimmed);
  bool isDimmed() const { return dimmed_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Asks the cache for the picture at the size the widget now has, unless it has it.
  void load();
  Fit fit_;
  qreal radius_;
  QString url_;
  QPixmap pixmap_;  // at the size it is drawn; rounded already when it fills the box
  QPixmap shown_;   // a contained picture scaled to its place and rounded
  QSize natural_;
  QSize requested_;  // the pixel size last asked for
  int generation_ = 0;
  bool failed_ = false;
  bool dimmed_ = false;
};
