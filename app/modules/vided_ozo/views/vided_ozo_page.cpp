/*
 * Gives the questionnaire's pages their shared frame and sizing. centredCard builds a scrolling
 * page around one card and watches its content. From then on a layout request there leads through
 * eventFilter to one queued fitCards, while updateSize handles a changed window width by resizing
 * cards, wrapped rows, buttons, question fonts and gaps.
 */
#include "app/modules/vided_ozo/views/vided_ozo_page.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/modules/vided_ozo/widgets/flow_layout.h"
#include "app/modules/vided_ozo/widgets/vided_ozo_main_card.h"
#include "app/utils/app_texts_styles.h"

VidedOzoPage::VidedOzoPage(VidedOzoController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {}

VidedOzoMainCard* VidedOzoPage::centredCard() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->addStretch(1);
  auto* card = new VidedOzoMainCard(std::nullopt, content);
  column->addWidget(card, 0, Qt::AlignHCenter);
  column->addStretch(1);
  scroll_->setWidget(content);
  outer->addWidget(scroll_);
  watchContent(content);
  return card;
}

// Covers only the widgets that exist at the call; those added later need another call to be
// watched themselves. Repeating it is harmless, as Qt keeps one entry per filter and object.
void VidedOzoPage::watchContent(QWidget* content) {
  content->installEventFilter(this);
  for (QWidget* w : content->findChildren<QWidget*>()) w->installEventFilter(this);
}

bool VidedOzoPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && !fitPending_) {
    fitPending_ = true;
    // Queued so that a burst of layout requests ends in a single fit after the current event is
    // handled.
    QMetaObject::invokeMethod(
        this, [this] { fitCards(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void VidedOzoPage::fitCards() {
  // Cleared before the fitting, so a layout request that arrives meanwhile can queue another pass.
  fitPending_ = false;
  for (auto* card : findChildren<VidedOzoMainCard*>()) card->fitHeight();
}

void VidedOzoPage::updateSize() {
  const bool wide = VidedOzoMainCard::wide();
  for (auto* card : findChildren<VidedOzoMainCard*>()) {
    card->updateSize();
    for (QWidget* w : card->findChildren<QWidget*>())
      if (auto* flow = dynamic_cast<FlowLayout*>(w->layout())) {
        flow->setWrapWidth(card->contentWidth() - flow->inset());
        // The layouts above keep the box's last size until told.
        for (QWidget* up = w; up && up != this; up = up->parentWidget()) up->updateGeometry();
      }
  }
  for (auto* row : findChildren<BackContinueRow*>()) row->updateSize();
  for (auto* q : findChildren<QLabel*>(QStringLiteral("videdOzoQuestion")))
    q->setFont((wide ? AppTextStyles::style32700Sans() : AppTextStyles::style20500Sans()).font());
  for (auto* gap : findChildren<QWidget*>(QStringLiteral("videdOzoQuestionGap"))) gap->setFixedHeight(wide ? 40 : 20);
}

QWidget* questionGap(QWidget* parent) {
  auto* gap = new QWidget(parent);
  // updateSize finds the gap by this name.
  gap->setObjectName(QStringLiteral("videdOzoQuestionGap"));
  gap->setFixedHeight(VidedOzoMainCard::wide() ? 40 : 20);
  return gap;
}
