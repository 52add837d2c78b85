/*
 * Shows the running upload as a card whose visibility, texts, button and bar are derived from the
 * shared drive_upload::state(). The constructor builds the row, then listens to four values of
 * that state, and a change in one of them leads to refresh(). There the labels and the button are
 * set and the percentage is stored in shownPercent_, from which paintEvent() draws the bar. Cancel
 * goes the other way, calling cancel() on the same state.
 */
#include "app/modules/zur_uzire/widgets/upload_progress_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/zur_uzire/controllers/drive_upload_batch.h"
#include "app/modules/zur_uzire/widgets/drive_card.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

namespace zur_uzire {

namespace {
constexpr int kBarHeight = 4;
}

UploadProgressCard::UploadProgressCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("uploadProgressCard"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  auto* row = new QHBoxLayout(this);
  // The bar is painted rather than laid out, so its height is added to the bottom margin to keep
  // the labels clear of it.
  row->setContentsMargins(16, 10, 12, 10 + kBarHeight);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("uploadMessage"));
  message_->setFont(AppTextStyles::style14500Sans().font());
  percent_ = new QLabel(this);
  percent_->setObjectName(QStringLiteral("uploadPercent"));
  percent_->setFont(AppTextStyles::style12400Sans().font());
  texts->addWidget(message_);
  texts->addWidget(percent_);
  row->addLayout(texts, 1);
  cancel_ = compactButton(
      QStringLiteral("Cancel"), [] { drive_upload::state().cancel(); }, QSize(96, 36), QStringLiteral("uploadCancel"),
      this);
  row->addWidget(cancel_, 0, Qt::AlignVCenter);

  auto apply = [this] {
    const AppTheme& t = currentTheme();
    for (QLabel* l : {message_, percent_}) {
      QPalette p = l->palette();
      p.setColor(QPalette::WindowText, l == message_ ? t.textColor : t.secondaryText);
      l->setPalette(p);
    }
    update();
  };
  apply();
  followTheme(this, apply);

  drive_upload::UploadState& s = drive_upload::state();
  // The listeners ignore the value passed and reread everything, because some results depend on
  // two values, such as the button on active and cancelling.
  s.active.listen(this, [this](bool) { refresh(); });
  s.message.listen(this, [this](const QString&) { refresh(); });
  s.percent.listen(this, [this](int) { refresh(); });
  s.cancelling.listen(this, [this](bool) { refresh(); });
  refresh();
}

QString UploadProgressCard::message() const { return message_->text(); }
QString UploadProgressCard::percentText() const { return percent_->text(); }

void UploadProgressCard::refresh() {
  const drive_upload::UploadState& s = drive_upload::state();
  setVisible(s.active());
  message_->setText(s.message());
  // Text and bar share this clamped number: 120 becomes 100, so the bar cannot outgrow its track.
  shownPercent_ = std::clamp(s.percent(), 0, 100);
  percent_->setText(s.cancelling() ? QStringLiteral("Cancelling…") : QString::number(shownPercent_) + u'%');
  cancel_->setEnabled(s.active() && !s.cancelling());
  // Setting the labels does not redraw the bar, which belongs to this widget's own painting.
  update();
}

void UploadProgressCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme& t = currentTheme();
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath path = paintCardFace(&p, card);
  // The bar along the bottom edge, inside the card.
  p.setClipPath(path);
  // With a widget 401 wide the track is 400, and 37 percent fills 148 of it.
  const QRectF track(card.left(), card.bottom() - kBarHeight, card.width(), kBarHeight);
  p.fillRect(track, t.divider);
  p.fillRect(QRectF(track.left(), track.top(), track.width() * shownPercent_ / 100.0, kBarHeight), t.textColor);
}

}  // namespace zur_uzire
