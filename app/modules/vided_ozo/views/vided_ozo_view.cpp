/*
 * Puts the app bar above a pager whose pages are built by index, all bound to the same controller.
 * The controller's questionPageController is handed to the pager, and the pager's pageEntered
 * signal comes back here to tell the greeting page that it is in view. Resizes reach the pages
 * through updateSize when the form factor changes, and the theme sets the background.
 */
#include "app/modules/vided_ozo/views/vided_ozo_view.h"

#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/vided_ozo/controllers/vided_ozo_controller.h"
#include "app/modules/vided_ozo/views/clothing_size_view.h"
#include "app/modules/vided_ozo/views/question_pages.h"
#include "app/modules/vided_ozo/views/recommended_view.h"
#include "app/modules/vided_ozo/widgets/page_view.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/navigator.h"

// The controller must not be null, since its page controller is read straight away. The pages get
// the same pointer when they are built.
VidedOzoView::VidedOzoView(VidedOzoController* controller, QWidget* parent) : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("videdOzoView"));
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  CustomAppBar::Options bar;
  bar.title = QStringLiteral("Vided OZO");
  bar.onBack = [this] {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* nav = qobject_cast<reactive::Navigator*>(w)) {
        nav->back();
        return;
      }
  };
  appBar_ = new CustomAppBar(bar, this);
  column->addWidget(appBar_);
  pager_ = new PageView(
      controller->questionPageController, VidedOzoController::kPageCount,
      [controller](int i, QWidget* parent) -> QWidget* {
        switch (i) {
          case VidedOzoController::gender:
            return new GenderView(controller, parent);
          case VidedOzoController::name:
            return new NameView(controller, parent);
          case VidedOzoController::greeting:
            return new GetStartedView(controller, parent);
          case VidedOzoController::preferences:
            return new ClothingPreferenceView(controller, parent);
          case VidedOzoController::clothingTypes:
            return new ClothingTypeView(controller, parent);
          case VidedOzoController::height:
            return new HeightView(controller, parent);
          case VidedOzoController::weight:
            return new WeightView(controller, parent);
          case VidedOzoController::bodyType:
            return new BodyTypeView(controller, parent);
          case VidedOzoController::sizes:
            return new ClothingSizeView(controller, parent);
          // Nine pages have their own case; the remaining index is the recommended looks.
          default:
            return new RecommendedView(controller, parent);
        }
      },
      false, this);
  pager_->setObjectName(QStringLiteral("videdOzoPager"));
  connect(pager_, &PageView::pageEntered, this, [this](int i) {
    // The greeting acts on arrival, so it has to be told each time it is entered. page() gives
    // null if the page at that index is not built or has another type.
    if (i == VidedOzoController::greeting)
      if (auto* greeting = page<GetStartedView>(i)) greeting->onShown();
  });
  column->addWidget(pager_, 1);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

QWidget* VidedOzoView::pageAt(int index) const { return pager_->pageAt(index); }

void VidedOzoView::applyTheme() {
  // The selector names this widget, so the background is not inherited by the children. It is
  // drawn because the constructor sets WA_StyledBackground, which a QWidget subclass needs.
  setStyleSheet(QStringLiteral("#videdOzoView { background: %1; }").arg(AppTheme::css(appTheme().pageBackground)));
}

void VidedOzoView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int factor = int(formFactorForWidth(appWindowWidth()));
  // Skips resizes within one form factor. Pages with sizes that follow every width, such as
  // RecommendedView, handle their own resizeEvent.
  if (factor == formFactor_) return;
  formFactor_ = factor;
  for (int i = 0; i < pager_->count(); ++i)
    if (auto* p = qobject_cast<VidedOzoPage*>(pager_->pageAt(i))) p->updateSize();
}
