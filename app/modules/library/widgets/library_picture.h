// One picture of the library loaded from its address: drawn cropped to fill or scaled to fit,
// with rounded corners; a soft box while it loads and a broken-picture mark when it can't be had.
// Pictures are kept in memory for the run, so the grid, the viewer and its strip load each once.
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
  // The picture as decoded, in pixels; empty until it is loaded.
  QSize pictureSize() const { return pixmap_.size(); }
  bool failed() const { return failed_; }
  // Covered by black at half opacity (the strip's thumbnails that are not current).
  void setDimmed(bool dimmed);
  bool isDimmed() const { return dimmed_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void load();
  Fit fit_;
  qreal radius_;
  QString url_;
  QPixmap pixmap_;
  QPixmap shown_;  // pixmap_ at the size it was last drawn
  bool failed_ = false;
  bool dimmed_ = false;
};
