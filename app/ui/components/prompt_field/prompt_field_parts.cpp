/*
 * Paints and lays out the small controls around the prompt's text: round icon buttons, the tools
 * button, the chip of the chosen tool and the attachment preview. Setters store a value and ask
 * for a repaint, and the paint handlers then build the look from that state, with icons tinted by
 * one shared helper at the screen's pixel ratio. The chip and the preview decide nothing about
 * tools or attachments: a click goes out through a callback, skipped when unset, and the display
 * changes only when a setter is called again. The preview passes an image path to the thumbnail,
 * which decodes it once and keeps a cropped copy for painting.
 */
#include "app/ui/components/prompt_field/prompt_field_parts.h"

#include <QEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/prompt_field/document_helper.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/utils/app_texts_styles.h"

namespace prompt_field_detail {

QPixmap tintedIcon(const QString& asset, const QSize& size, const QColor& color, qreal devicePixelRatio) {
  return AppSvgWidget::pixmap(asset, size, color, devicePixelRatio);
}

// Fills the box without distortion: the image is scaled until it covers the box, then the overhang
// is cut off. A 400x200 image for an 85x70 box at ratio 2 has a 170x140 pixel target, is scaled to
// 280x140 and loses 55 pixels on either side. The overhang is split evenly, except that AlignTop
// keeps the top edge and cuts only at the bottom. A null image or an empty box gives a null
// pixmap.
QPixmap coverPixmap(const QImage& image, const QSize& box, qreal devicePixelRatio, Qt::Alignment vertical) {
  if (image.isNull() || box.isEmpty()) return {};
  const QSize device = box * devicePixelRatio;
  QImage scaled = image.scaled(device, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const int top = vertical.testFlag(Qt::AlignTop) ? 0 : (scaled.height() - device.height()) / 2;
  const QRect crop((scaled.width() - device.width()) / 2, top, device.width(), device.height());
  QPixmap pixmap = QPixmap::fromImage(scaled.copy(crop));
  // The pixels were counted in device units, so the ratio must be set for the pixmap to draw at
  // the box's logical size.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

// ---- PromptIconButton

PromptIconButton::PromptIconButton(const QString& asset, QColor background, QColor iconColor, int side, int iconSide,
                                   QWidget* parent)
    : QAbstractButton(parent),
      asset_(asset),
      background_(background),
      iconColor_(iconColor),
      side_(side),
      iconSide_(iconSide) {
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the button, but a click does not take the keyboard focus from the widget that has
  // it.
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(side_, side_);
}

void PromptIconButton::setAsset(const QString& asset) {
  if (asset_ == asset) return;
  asset_ = asset;
  update();
}

// The widget's size is fixed, so a new side has to be applied again here; changing the field alone
// would only alter the drawing.
void PromptIconButton::setSide(int side, int iconSide) {
  if (side_ == side && iconSide_ == iconSide) return;
  side_ = side;
  iconSide_ = iconSide;
  setFixedSize(side_, side_);
  update();
}

void PromptIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = background_;
  // Pressed is tested first because the pointer is normally also over a pressed button, and the
  // darker shade has to win.
  if (isDown())
    fill = fill.darker(112);
  else if (hovered_)
    fill = fill.darker(104);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(QRectF(rect()));
  if (hasFocus()) {
    p.setPen(QPen(appTheme().accent, 1.5));
    p.setBrush(Qt::NoBrush);
    // The ring is inset by one pixel so that the outer half of its 1.5 pixel stroke is not clipped
    // at the widget's edge.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  const QPixmap icon = tintedIcon(asset_, {iconSide_, iconSide_}, iconColor_, devicePixelRatioF());
  p.drawPixmap(QPointF((width() - iconSide_) / 2.0, (height() - iconSide_) / 2.0), icon);
}

void PromptIconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PromptIconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- ToolsMenuButton

namespace {
constexpr int kToolsHeight = 35;
constexpr int kToolsIcon = 20;
constexpr int kToolsPadding = 12;
constexpr int kToolsGap = 6;
}  // namespace

ToolsMenuButton::ToolsMenuButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("toolsButton"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // The font comes before the size, since sizeHint() measures the label with it.
  setFont(AppTextStyles::style14500Sans().font());
  setText(label());
  setToolTip(label());
  setAccessibleName(label());
  setFixedSize(sizeHint());
}

// The fixed size follows the mode, so switching it changes the room the button takes in its
// layout: a 35 pixel square when compact, otherwise icon and label.
void ToolsMenuButton::setCompact(bool compact) {
  if (compact_ == compact) return;
  compact_ = compact;
  setFixedSize(sizeHint());
  update();
}

QSize ToolsMenuButton::sizeHint() const {
  if (compact_) return {kToolsHeight, kToolsHeight};
  const int text = fontMetrics().horizontalAdvance(label());
  // A label 40 pixels wide gives 12 + 20 + 6 + 40 + 12 + 2 = 92; the last 2 are slack so that the
  // text is not cut by rounding.
  return {kToolsPadding + kToolsIcon + kToolsGap + text + kToolsPadding + 2, kToolsHeight};
}

void ToolsMenuButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill(appTheme().promptIconBackground);
  if (isDown())
    fill = fill.darker(112);
  else if (hovered_)
    fill = fill.darker(104);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  const QRectF r(rect());
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  if (hasFocus()) {
    p.setPen(QPen(appTheme().accent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2 - 1, r.height() / 2 - 1);
  }
  const QColor ink(appTheme().promptIcon);
  const QPixmap icon =
      tintedIcon(QStringLiteral("assets/images/filter.svg"), {kToolsIcon, kToolsIcon}, ink, devicePixelRatioF());
  const qreal iconY = (height() - kToolsIcon) / 2.0;
  if (compact_) {
    p.drawPixmap(QPointF((width() - kToolsIcon) / 2.0, iconY), icon);
    return;
  }
  p.drawPixmap(QPointF(kToolsPadding, iconY), icon);
  p.setPen(ink);
  p.setFont(font());
  // Starts after the icon at 12 + 20 + 6 = 38 and runs to the right edge; the text is
  // left-aligned, so the right padding reserved by sizeHint() stays blank.
  const QRect textRect(kToolsPadding + kToolsIcon + kToolsGap, 0, width() - (kToolsPadding + kToolsIcon + kToolsGap),
                       height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, label());
}

void ToolsMenuButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ToolsMenuButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- ElidedLabel

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
  text_ = text;
  // The size hint depends on the text, so the layout has to be told to ask for it again; a repaint
  // alone would keep the old width.
  updateGeometry();
  update();
}

void ElidedLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

// The text is shortened to the current width on each call, so resizing needs no stored copy; the
// full text stays in text_.
QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideRight, width()); }

QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()}; }

// Room for a lone ellipsis is enough, which lets a layout squeeze the label far below its full
// text.
QSize ElidedLabel::minimumSizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 1, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(color_);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

// ---- SelectedToolChip

namespace {
// The chip's close icon: a small button drawing the close asset.
class ChipCloseButton : public QAbstractButton {
 public:
  explicit ChipCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("toolChipClose"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(16, 16);
    setToolTip(QStringLiteral("Remove"));
    setAccessibleName(toolTip());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor ink = appTheme().promptCloseIcon;
    p.drawPixmap(0, 0, tintedIcon(QStringLiteral("assets/svg/close.svg"), {16, 16}, ink, devicePixelRatioF()));
  }
};
}  // namespace

SelectedToolChip::SelectedToolChip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("toolChip"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(9, 0, 7, 0);
  row->setSpacing(5);
  icon_ = new QLabel(this);
  icon_->setFixedSize(16, 16);
  label_ = new ElidedLabel(this);
  label_->setObjectName(QStringLiteral("toolChipLabel"));
  label_->setFont(AppTextStyles::style13500Sans().font());
  label_->setColor(appTheme().accent);
  close_ = new ChipCloseButton(this);
  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (onClose) onClose();
  });
  row->addWidget(icon_);
  // The label alone stretches and shrinks. Margins, spacing, icon and close button take 9 + 16 + 5
  // + 5 + 16 + 7 = 58 pixels, so a chip limited to 150 leaves 92 for the text before it is elided.
  row->addWidget(label_, 1);
  row->addWidget(close_);
  setFixedHeight(34);
  // Maximum makes the size hint the upper limit: the chip hugs a short label and may shrink, but
  // does not spread over spare room.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void SelectedToolChip::setTool(ToolTypesEnum tool) {
  tool_ = tool;
  // With none there is nothing to draw, so the old icon and text stay in place; the chip is not
  // hidden here, that is left to the caller.
  if (tool == ToolTypesEnum::none) return;
  icon_->setPixmap(tintedIcon(PromptField::toolIconAsset(tool), {16, 16}, appTheme().accent, devicePixelRatioF()));
  label_->setText(PromptField::toolChipLabel(tool));
  setToolTip(PromptField::toolChipLabel(tool));
}

void SelectedToolChip::setMaximumChipWidth(int width) { setMaximumWidth(width); }

void SelectedToolChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(appTheme().toolChipFill);
  const QRectF r(rect());
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// ---- CloseBadge

CloseBadge::CloseBadge(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("attachmentClose"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  setToolTip(QStringLiteral("Remove"));
  setAccessibleName(toolTip());
}

void CloseBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(appTheme().promptBadge);
  p.drawEllipse(QRectF(rect()));
  const QPixmap cross =
      tintedIcon(QStringLiteral("assets/svg/close.svg"), {14, 14}, appTheme().promptBadgeIcon, devicePixelRatioF());
  p.drawPixmap(QPointF((width() - 14) / 2.0, (height() - 14) / 2.0), cross);
}

// ---- ImageThumbnail

ImageThumbnail::ImageThumbnail(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("imageThumbnail"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(85, 70);
}

// Decodes the file only when the path or its modification time differs from the last call, so a
// picture rewritten under the same name is still picked up. An empty path skips this shortcut and
// clears the thumbnail.
void ImageThumbnail::setPath(const QString& path) {
  const QFileInfo info(path);
  const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
  if (path == path_ && modified == modified_ && !path.isEmpty()) return;
  path_ = path;
  modified_ = modified;
  image_ = QImage();
  cover_ = QPixmap();
  if (!path.isEmpty()) {
    QImageReader reader(path);
    // Applies the orientation stored in the photo, so that pictures taken with a turned camera
    // appear upright.
    reader.setAutoTransform(true);
    // A large photo is decoded at a size just big enough for the thumbnail.
    const QSize natural = reader.size();
    const QSize enough(256, 256);
    // Both sides must exceed 256, so this never enlarges an image: 4000x3000 is read as 341x256,
    // while 4000x200 is read in full. An unknown size is reported as invalid, fails the test and
    // also leads to a full read.
    if (natural.width() > enough.width() && natural.height() > enough.height())
      reader.setScaledSize(natural.scaled(enough, Qt::KeepAspectRatioByExpanding));
    image_ = reader.read();
  }
  setToolTip(image_.isNull() ? QString() : info.fileName());
  update();
}

void ImageThumbnail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  if (!image_.isNull()) {
    QPainterPath clip;
    clip.addRoundedRect(r, 5, 5);
    p.setClipPath(clip);
    // The crop is made at the first paint and reused. It is rebuilt after setPath() has cleared
    // it, or when the window moves to a screen with another pixel ratio.
    if (cover_.isNull() || cover_.devicePixelRatio() != devicePixelRatioF())
      cover_ = coverPixmap(image_, size(), devicePixelRatioF());
    p.drawPixmap(rect(), cover_);
    return;
  }
  // Reached when no image could be decoded: a placeholder is drawn in place of the picture.
  p.setPen(Qt::NoPen);
  p.setBrush(appTheme().promptBrokenBackground);
  p.drawRoundedRect(r, 12, 12);
  const QPixmap icon = tintedIcon(QStringLiteral("assets/svg/broken_image.svg"), {28, 28}, appTheme().promptBrokenIcon,
                                  devicePixelRatioF());
  p.drawPixmap(QPointF((width() - 28) / 2.0, (height() - 28) / 2.0), icon);
}

// ---- AttachmentPreview

AttachmentPreview::AttachmentPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("attachmentPreview"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 10, 15, 0);
  row->setSpacing(0);
  box_ = new QWidget(this);
  box_->setFixedSize(85, 70);
  row->addWidget(box_);
  row->addStretch(1);

  image_ = new ImageThumbnail(box_);
  image_->move(0, 0);
  image_->hide();
  connect(image_, &QAbstractButton::clicked, this, [this] {
    if (onImageTap) onImageTap();
  });

  badge_ = new CloseBadge(box_);
  badge_->move(box_->width() - 4 - badge_->width(), 4);
  connect(badge_, &QAbstractButton::clicked, this, [this] {
    // One badge serves both kinds of attachment, so the widget on display decides which callback
    // runs. Nothing is removed here; the preview changes with the next showAttachments().
    if (image_->isVisible()) {
      if (onRemoveImage) onRemoveImage();
    } else if (pdf_) {
      if (onRemovePdf) onRemovePdf();
    }
  });
  hide();
}

// Shows the first image or, only if there is none, the first PDF, and returns whether anything is
// shown. Images win when both lists are filled, and the PDF thumbnail is then dropped. Calling it
// again with unchanged lists is cheap: the image is not decoded again and the PDF page is kept.
bool AttachmentPreview::showAttachments(const QStringList& images, const QList<QByteArray>& pdfs) {
  if (!images.isEmpty()) {
    // pdf_ is not reset by hand after a delete; the later tests count on the guarded pointer
    // becoming null by itself.
    if (pdf_) delete pdf_.data();
    pdfBytes_.clear();
    image_->setPath(images.first());
    image_->show();
  } else {
    image_->hide();
    if (!pdfs.isEmpty()) {
      // The first page is rendered again only when another document is given.
      if (!pdf_ || pdfBytes_ != pdfs.first()) {
        if (pdf_) delete pdf_.data();
        pdfBytes_ = pdfs.first();
        pdf_ = DocumentHelper::buildPdfThumbnail(pdfBytes_, box_);
        pdf_->move(0, 0);
        pdf_->show();
      }
    } else {
      if (pdf_) delete pdf_.data();
      pdfBytes_.clear();
    }
  }
  const bool shown = !images.isEmpty() || !pdfs.isEmpty();
  // A thumbnail just created in the box is stacked above its older siblings and would cover the
  // badge and take its clicks.
  badge_->raise();
  setVisible(shown);
  return shown;
}

}  // namespace prompt_field_detail
