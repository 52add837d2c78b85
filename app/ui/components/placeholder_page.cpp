/*
 * Builds a fixed page: an app bar on top and a title and description below it, coloured by the
 * current theme. Whether the bar is visible is decided anew at each show, since it depends on
 * where the page is in its navigator at that moment.
 */
#include "app/ui/components/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/navigator.h"

PlaceholderPage::PlaceholderPage(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), description_(new QLabel(description, this)) {
  setObjectName(QStringLiteral("placeholderPage"));
  CustomAppBar::Options bar;
  bar.onBack = [this] {
    // The navigator is looked up at the tap, from the parent upwards, so the innermost one goes
    // back. With none above the page the tap does nothing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* nav = qobject_cast<reactive::Navigator*>(w)) {
        nav->back();
        return;
      }
  };
  appBar_ = new CustomAppBar(bar, this);
  title_->setObjectName(QStringLiteral("placeholderTitle"));
  description_->setObjectName(QStringLiteral("placeholderDescription"));
  title_->setFont(AppTextStyles::style20600Sans().font());
  description_->setFont(AppTextStyles::style14400Sans().font());
  for (QLabel* l : {title_, description_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(appBar_);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 24, 24, 24);
  // Spare height is split one to two, which puts the text above the middle: of 300 spare pixels,
  // 100 go above it and 200 below.
  body->addStretch(1);
  body->addWidget(title_);
  body->addSpacing(8);
  body->addWidget(description_);
  body->addStretch(2);
  layout->addLayout(body, 1);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void PlaceholderPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The bar only carries the way back: a page at the bottom of its navigator has none.
  auto* nav = qobject_cast<reactive::Navigator*>(parentWidget());
  appBar_->setVisible(nav && nav->indexOf(this) > 0);
}

QString PlaceholderPage::title() const { return title_->text(); }
QString PlaceholderPage::description() const { return description_->text(); }

void PlaceholderPage::applyTheme() {
  const AppTheme& t = currentTheme();
  // One palette copy serves both labels, so the title must take it before the text colour is
  // replaced for the description.
  QPalette p = palette();
  p.setColor(QPalette::WindowText, t.textColor);
  title_->setPalette(p);
  p.setColor(QPalette::WindowText, t.icons);
  description_->setPalette(p);
}
