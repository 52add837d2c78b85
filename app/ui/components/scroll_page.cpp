/*
 * Builds a page as an app bar over a stack with two faces: the content column, made in the
 * constructor, and a loader, made when first asked for. The footer belongs to the content column,
 * so it leaves the screen together with the scroll area while the loader shows.
 */
#include "app/ui/components/scroll_page.h"

#include <QFrame>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/ui/components/app_loader.h"
#include "app/ui/components/common_appbar.h"
#include "platform/reactive/navigator.h"

namespace {
void closePage() {
  if (auto* nav = reactive::Navigator::root()) nav->back();
}
}  // namespace

ScrollPage::ScrollPage(const QString& title, const QString& bodyName, QWidget* parent)
    : QWidget(parent), stack_(new QStackedWidget) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new CustomAppBar(CustomAppBar::Options{title, QStringLiteral("assets/svg/backIcon.svg"), closePage}));
  page->addWidget(stack_, 1);

  content_ = new QWidget;
  contentColumn_ = new QVBoxLayout(content_);
  contentColumn_->setContentsMargins(0, 0, 0, 0);
  contentColumn_->setSpacing(0);
  scroll_ = new QScrollArea;
  // The body takes the viewport's width, so its text wraps there; with the horizontal bar off,
  // anything wider could not be scrolled to.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contentColumn_->addWidget(scroll_, 1);
  stack_->addWidget(content_);

  body_ = new QWidget;
  body_->setObjectName(bodyName);
  scroll_->setWidget(body_);
  column_ = new QVBoxLayout(body_);
}

// Added without stretch below a scroll area that has stretch 1, so the footer keeps its own
// height.
void ScrollPage::addFooter(QWidget* footer) { contentColumn_->addWidget(footer); }

void ScrollPage::showLoading(bool loading) {
  if (loading && !loading_) {
    // Made on first use: a page that never loads has no spinner running behind its content.
    loading_ = new QWidget;
    auto* column = new QVBoxLayout(loading_);
    column->addWidget(new LoaderWidget(nullptr, nullptr), 0, Qt::AlignCenter);
    stack_->addWidget(loading_);
  }
  // A call with false before the first true only selects the content, so the null `loading_` is
  // not used.
  stack_->setCurrentWidget(loading ? loading_ : content_);
}

bool ScrollPage::isShowingContent() const { return stack_->currentWidget() == content_; }
