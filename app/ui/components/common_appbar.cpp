/*
 * Lays out the back icon, title and action views in one row and keeps them matched to where the
 * bar sits. Being shown or given a new parent makes the bar look up its navigator, whose
 * routeChanged signal then leads to updateBack, which shows or hides the back icon. The full title
 * lives in options_.title; the label holds only what fits, cut again after a resize, a new title
 * or a theme change.
 */
#include "app/ui/components/common_appbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/navigator.h"

namespace {
// A plain clickable holder for the back icon (keyboard: Space or Enter when focused).
class BackButton : public QWidget {
 public:
  // Keeps the address of the callback, not a copy, so the std::function must stay where it is
  // while the button can take input; the bar passes a member of its own options.
  BackButton(std::function<void()>* onBack, QWidget* parent) : QWidget(parent), onBack_(onBack) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Back"));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint()) && *onBack_) (*onBack_)();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && *onBack_)
      (*onBack_)();
    else
      QWidget::keyPressEvent(e);
  }

 private:
  std::function<void()>* onBack_;
};
}  // namespace

CustomAppBar::CustomAppBar(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("customAppBar"));
  setFixedHeight(57);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* row = new QHBoxLayout(this);
  // The bottom pixel stays free for the divider that paintEvent draws.
  row->setContentsMargins(16, 0, 0, 1);
  row->setSpacing(0);

  back_ = new BackButton(&options_.onBack, this);
  auto* backRow = new QHBoxLayout(back_);
  // The 15 px gap before the title belongs to the button: it takes clicks too, and it goes when
  // the button is hidden.
  backRow->setContentsMargins(0, 0, 15, 0);
  backIcon_ = new AppSvgWidget(options_.backIcon, {.height = 20, .width = 20, .fit = BoxFit::fitHeight}, back_);
  backIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  backRow->addWidget(backIcon_);
  back_->hide();
  row->addWidget(back_);

  title_ = new QLabel(options_.title, this);
  title_->setObjectName(QStringLiteral("appBarTitle"));
  title_->setTextFormat(Qt::PlainText);
  // With its width hint ignored, a long title cannot push the bar wider, and the text set by
  // elideTitle does not alter the room the label gets.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  if (options_.onTitleTap) title_->setCursor(Qt::PointingHandCursor);
  title_->installEventFilter(this);
  row->addWidget(title_, 1);

  for (QWidget* a : options_.actions) {
    a->setParent(this);
    row->addWidget(a, 0, Qt::AlignVCenter);
  }
  row->addSpacing(16);

  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void CustomAppBar::setTitle(const QString& title) {
  options_.title = title;
  elideTitle();
}

QString CustomAppBar::title() const { return options_.title; }

void CustomAppBar::elideTitle() {
  // One line: a title longer than its slot ends in an ellipsis.
  const int room = title_->width() > 0 ? title_->width() : title_->sizeHint().width();
  // Cuts from the full title rather than from the label's text, so a widened bar gets the lost
  // letters back.
  title_->setText(title_->fontMetrics().elidedText(options_.title, Qt::ElideRight, qMax(0, room)));
  title_->setToolTip(title_->text() == options_.title ? QString() : options_.title);
}
bool CustomAppBar::showsBack() const { return !back_->isHidden(); }
QWidget* CustomAppBar::backButton() const { return back_; }

void CustomAppBar::applyTheme() {
  const bool desktop = formFactorForWidth(appWindowWidth()) == FormFactor::desktop;
  title_->setFont((desktop ? AppTextStyles::style16500Sans() : AppTextStyles::style14500Sans()).font());
  QPalette pal = title_->palette();
  pal.setColor(QPalette::WindowText, appTheme().textColor);
  title_->setPalette(pal);
  elideTitle();
  update();
}

// Takes the nearest navigator among the ancestors, or else the root one. The signal is reconnected
// only when the navigator changed, so repeated shows do not stack up connections; updateBack still
// runs each time, since the bar's place may differ.
void CustomAppBar::watchNavigator() {
  reactive::Navigator* nav = nullptr;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if ((nav = qobject_cast<reactive::Navigator*>(w))) break;
  }
  if (!nav) nav = reactive::Navigator::root();
  if (nav != navigator_) {
    if (navigator_) disconnect(navigator_, nullptr, this, nullptr);
    navigator_ = nav;
    if (nav) connect(nav, &reactive::Navigator::routeChanged, this, [this] { updateBack(); });
  }
  updateBack();
}

void CustomAppBar::updateBack() {
  // The page is counted once it sits in its navigator: the first page of a navigator has no back.
  bool canGoBack = false;
  if (navigator_) {
    int index = -1;
    for (QWidget* w = this; w; w = w->parentWidget()) {
      if (w->parentWidget() == navigator_) {
        index = navigator_->indexOf(w);
        break;
      }
    }
    // A page at index 0 gets no back icon even with others above it, one at index 2 does. At -1
    // the bar is in none of the navigator's pages, so the depth decides: 2 shows the icon, 1 does
    // not.
    canGoBack = index > 0 || (index < 0 && navigator_->depth() > 1);
  }
  back_->setVisible(canGoBack);
}

void CustomAppBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchNavigator();
  // The window width, which picks the font size, may have changed since the bar was built or last
  // shown.
  applyTheme();
}

bool CustomAppBar::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) watchNavigator();
  return QWidget::event(event);
}

bool CustomAppBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_ && event->type() == QEvent::Resize) elideTitle();
  if (watched == title_ && event->type() == QEvent::MouseButtonRelease && options_.onTitleTap) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (title_->rect().contains(e->position().toPoint())) options_.onTitleTap();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CustomAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), appTheme().pageBackground);
  // Grey, shade 400.
  p.fillRect(QRect(0, height() - 1, width(), 1), appTheme().appBarDivider);
}
