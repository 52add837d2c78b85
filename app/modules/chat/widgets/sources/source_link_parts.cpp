/*
 * Opens source links and supplies the small widgets that cards and list entries are built from.
 * SourceTapTarget turns a left click or a key press into tapped(). ClampedText sends painting,
 * shownLines() and heightForWidth() through layoutLines(), so the lines measured are the lines
 * drawn. SourceFavicon requests its picture in the constructor, then paints the picture, nothing
 * or the link icon, depending on image_ and loading_. Colours are pushed in by the owner through
 * setters that just store them and ask for a repaint.
 */
#include "app/modules/chat/widgets/sources/source_link_parts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

#include "app/data/config/env_config.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/utils/link_policy.h"
#include "platform/widgets/svg_icon.h"

namespace SourceLinks {
void launch(const QString& address) {
  const QUrl url(address, QUrl::TolerantMode);
  // A blank address ends here, so tapping a box that has none does nothing.
  if (!url.isValid() || address.trimmed().isEmpty()) return;
  openLink(url);
}

QString linkIconPath() { return assetPath(QStringLiteral("assets/svg/link.svg")); }
}  // namespace SourceLinks

SourceTapTarget::SourceTapTarget(QWidget* parent) : QFrame(parent) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_StyledBackground);
  // Focus comes by the Tab key and not by a click, so the owners' :focus border appears for
  // keyboard users only.
  setFocusPolicy(Qt::TabFocus);
}

void SourceTapTarget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    event->accept();
    emit tapped();
    return;
  }
  QFrame::keyPressEvent(event);
}

void SourceTapTarget::mousePressEvent(QMouseEvent* event) {
  // A press of another button clears the flag as well: left down, right down, left up is no tap.
  // Accepting the event keeps the press from also reaching the parent widget.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void SourceTapTarget::mouseReleaseEvent(QMouseEvent* event) {
  // The release must land inside the box, so a press can be called off by dragging away before
  // letting go.
  const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before the signal goes out, so the slots run with the press already finished.
  pressed_ = false;
  event->accept();
  if (tap) emit tapped();
}

// The horizontal policy is Ignored so that a long text cannot widen its layout; the width comes
// from outside and the text is cut to it. Only a text of several lines has a height that depends
// on its width, and `maxLines` below 1 counts as 1.
ClampedText::ClampedText(const QString& text, const TextStyle& style, int maxLines, bool ellipsis, QWidget* parent)
    : QWidget(parent), text_(text), font_(style.font()), maxLines_(qMax(1, maxLines)), ellipsis_(ellipsis) {
  setFont(font_);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  if (maxLines_ > 1) {
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }
}

void ClampedText::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ClampedText::setMaxLines(int lines) {
  lines = qMax(1, lines);
  if (lines == maxLines_) return;
  maxLines_ = lines;
  QSizePolicy p = sizePolicy();
  // The size policy must agree with hasHeightForWidth(), which changes when the limit moves
  // between one and several lines; updateGeometry() then makes the parent layout ask for the sizes
  // again.
  p.setHeightForWidth(maxLines_ > 1);
  setSizePolicy(p);
  updateGeometry();
  update();
}

// Returns at most maxLines_ lines for the given width, and none for empty text or a width of zero
// or less. Several lines are broken by QTextLayout, but the last allowed one is built by hand so
// that it can carry the ellipsis.
QStringList ClampedText::layoutLines(int width) const {
  QStringList lines;
  if (text_.isEmpty() || width <= 0) return lines;
  const QFontMetrics fm(font_);
  if (maxLines_ == 1) {
    // One line: the text as it stands (no wrapping), cut at the edge or with an ellipsis.
    QString line = text_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    lines << (ellipsis_ ? fm.elidedText(line, Qt::ElideRight, width) : line);
    return lines;
  }
  QTextLayout layout(text_, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    // The text ran out before the limit, so fewer than maxLines_ lines come back.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With maxLines_ at 2, this is taken once one line is stored: everything from the second
    // line's start is joined into one string, line breaks becoming spaces, and measured anew.
    // Without `ellipsis_` it may be wider than the widget, and the clip in paintEvent() cuts it.
    if (lines.size() == maxLines_ - 1) {
      // The last line takes the rest of the text.
      QString rest = text_.mid(line.textStart()).simplified();
      const bool more = fm.horizontalAdvance(rest) > width;
      lines << (more && ellipsis_ ? fm.elidedText(rest, Qt::ElideRight, width) : rest);
      break;
    }
    lines << text_.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

QStringList ClampedText::shownLines() const { return layoutLines(width()); }

int ClampedText::heightForWidth(int width) const {
  // Empty text still counts as one line, so the widget keeps a line's height.
  const int n = qMax(1, int(layoutLines(width).size()));
  return QFontMetrics(font_).lineSpacing() * n;
}

QSize ClampedText::sizeHint() const {
  const QFontMetrics fm(font_);
  // The preferred width stops at 400 pixels. Until the widget has a width of its own, the height
  // of a text of several lines is estimated for 200.
  return {qMin(fm.horizontalAdvance(text_), 400),
          maxLines_ > 1 ? heightForWidth(width() > 0 ? width() : 200) : fm.lineSpacing()};
}

QSize ClampedText::minimumSizeHint() const { return {0, QFontMetrics(font_).lineSpacing()}; }

void ClampedText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font_);
  p.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
  p.setClipRect(rect());
  const QFontMetrics fm(font_);
  // drawText() takes the baseline, so the first line starts one ascent below the top edge.
  int y = fm.ascent();
  for (const QString& line : layoutLines(width())) {
    p.drawText(0, y, line);
    y += fm.lineSpacing();
  }
}

SourceFavicon::SourceFavicon(const QString& address, int boxSize, int fallbackSize, Fit fit, QWidget* parent)
    : QWidget(parent), box_(boxSize), fallbackSize_(fallbackSize), fit_(fit) {
  setFixedSize(box_, box_);
  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  // Returning here leaves loading_ false and image_ null, which is the state in which paintEvent()
  // draws the link icon.
  if (address.trimmed().isEmpty() || !isOpenableLink(url)) return;
  // Through the client's picture cache, decoded off the UI thread to the box's pixels.
  const qreal dpr = devicePixelRatioF();
  // The picture is requested in device pixels to stay sharp on scaled screens: a box of 18 at a
  // ratio of 1.5 asks for 27.
  const int side = std::max(1, int(std::lround(box_ * dpr)));
  NetworkImageCache::Request request;
  request.url = url;
  request.size = QSize(side, side);
  request.fit = fit_ == Fit::cover ? NetworkImageCache::Fit::cover : NetworkImageCache::Fit::contain;
  // Set before load(), since a callback that ran inside that call would otherwise have its result
  // overwritten and the widget would stay in the loading state.
  loading_ = true;
  NetworkImageCache::instance().load(request, this, [this](const NetworkImageCache::Picture& picture) {
    loading_ = false;
    image_ = picture.image;
    update();
  });
}

void SourceFavicon::setFallbackColor(const QColor& color) {
  fallbackColor_ = color;
  update();
}

void SourceFavicon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!image_.isNull()) {
    QSizeF size = image_.size();
    // In a box of 18 with `cover`, a 40 × 20 picture scales to 36 × 18 and starts at x = -9, so
    // both sides are cut. In a box of 30 with `contain` it becomes 30 × 15 and starts at y = 7.5.
    // The clip is the visible part of the picture, so the corners are rounded on the picture
    // itself even when it does not fill the box.
    size.scale(QSizeF(box_, box_), fit_ == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((box_ - size.width()) / 2, (box_ - size.height()) / 2, size.width(), size.height());
    QPainterPath clip;
    clip.addRoundedRect(target.intersected(QRectF(0, 0, box_, box_)), 3, 3);
    p.setClipPath(clip);
    p.drawImage(target, image_);
    return;
  }
  // Nothing is drawn during loading, so the link icon does not flash up before the picture
  // arrives.
  if (isLoading()) return;
  const qreal dpr = devicePixelRatioF();
  const QPixmap icon =
      widgets::renderSvg(SourceLinks::linkIconPath(), QSize(fallbackSize_, fallbackSize_),
                         fallbackColor_.isValid() ? std::optional<QColor>(fallbackColor_) : std::nullopt, dpr);
  // Centres the icon: 25 in a box of 30 leaves 2.5 on each side, hence the floating-point
  // division.
  p.drawPixmap(QPointF((box_ - fallbackSize_) / 2.0, (box_ - fallbackSize_) / 2.0), icon);
}
