// The small views the prompt field is made of: round icon buttons, the tools pill, the selected
// tool chip, the close badge and the attachment preview.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/data/config/app_enums.h"
#include "app/ui/components/prompt_field/document_helper.h"

class QLabel;

namespace prompt_field_detail {

// The SVG asset ("assets/...") drawn in one colour, at `size` logical pixels.
QPixmap tintedIcon(const QString& asset, const QSize& size, const QColor& color, qreal devicePixelRatio);
// `image` scaled to cover `box` (cropped to its centre, or to its top with Qt::AlignTop: the head
// of a document's page), as a pixmap at the given ratio.
QPixmap coverPixmap(const QImage& image, const QSize& box, qreal devicePixelRatio,
                    Qt::Alignment vertical = Qt::AlignVCenter);

// A round button with an SVG icon (at least `side` x `side`).
class PromptIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  PromptIconButton(const QString& asset, QColor background, QColor iconColor, int side, int iconSide,
                   QWidget* parent = nullptr);
  void setAsset(const QString& asset);
  QString asset() const { return asset_; }
  void setSide(int side, int iconSide);
  int side() const { return side_; }
  QSize sizeHint() const override { return {side_, side_}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString asset_;
  QColor background_, iconColor_;
  int side_, iconSide_;
  bool hovered_ = false;
};

// The "Tools" menu button: a pill with the filter icon and the label, or the icon alone.
class ToolsMenuButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToolsMenuButton(QWidget* parent = nullptr);
  void setCompact(bool compact);
  bool isCompact() const { return compact_; }
  static QString label() { return QStringLiteral("Tools"); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool compact_ = false;
  bool hovered_ = false;
};

// One line of text, cut with an ellipsis when the room is short.
class ElidedLabel : public QWidget {
  Q_OBJECT
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  void setColor(const QColor& color);
  // The text as drawn now (with the ellipsis when cut).
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor color_;
};

// The chip of the chosen tool: its icon, its label and a close icon.
class SelectedToolChip : public QWidget {
  Q_OBJECT
 public:
  explicit SelectedToolChip(QWidget* parent = nullptr);
  void setTool(ToolTypesEnum tool);
  ToolTypesEnum tool() const { return tool_; }
  void setMaximumChipWidth(int width);
  QAbstractButton* closeButton() const { return close_; }
  ElidedLabel* label() const { return label_; }
  std::function<void()> onClose;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToolTypesEnum tool_ = ToolTypesEnum::none;
  QLabel* icon_;
  ElidedLabel* label_;
  QAbstractButton* close_;
};

// A white cross on a black circle (80 % opacity) in a thumbnail's corner.
class CloseBadge : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CloseBadge(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {20, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The picked image, 85 x 70, or a grey placeholder when the file cannot be read.
class ImageThumbnail : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ImageThumbnail(QWidget* parent = nullptr);
  void setPath(const QString& path);
  QString path() const { return path_; }
  bool isBroken() const { return image_.isNull(); }
  QSize sizeHint() const override { return {85, 70}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString path_;
  QDateTime modified_;
  QImage image_;
  QPixmap cover_;  // image_ fitted to the box, at the ratio it was drawn with last
};

// The attachment shown above the text: the first image, or else the first PDF.
class AttachmentPreview : public QWidget {
  Q_OBJECT
 public:
  explicit AttachmentPreview(QWidget* parent = nullptr);
  // Shows what the lists hold; the image wins when both are given. Returns whether anything shows.
  bool showAttachments(const QStringList& images, const QList<QByteArray>& pdfs);

  ImageThumbnail* imageThumbnail() const { return image_; }
  PdfThumbnailView* pdfThumbnail() const { return pdf_; }
  CloseBadge* closeBadge() const { return badge_; }

  std::function<void()> onImageTap;
  std::function<void()> onRemoveImage;
  std::function<void()> onRemovePdf;

 private:
  QWidget* box_;
  ImageThumbnail* image_;
  QPointer<PdfThumbnailView> pdf_;
  QByteArray pdfBytes_;
  CloseBadge* badge_;
};

}  // namespace prompt_field_detail
