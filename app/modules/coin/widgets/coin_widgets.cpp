#include "app/modules/coin/widgets/coin_widgets.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/int_ext.h"
#include "platform/widgets/svg_icon_button.h"

namespace coin_widgets {

QLabel* label(const QString& text, const TextStyle& style, QWidget* parent, ThemeColor color) {
  auto* l = new QLabel(parent);
  // Texts from the backend (stores, addresses) are shown as they are, never as markup.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(style.font());
  auto apply = [l, color] {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, appTheme().*color);
    l->setPalette(p);
  };
  apply();
  followTheme(l, apply);
  return l;
}

CommonButton* filledButton(const QString& text, std::function<void()> onTap, int width, int height, QWidget* parent,
                           ThemeColor fill, ThemeColor ink) {
  const AppTheme& t = appTheme();
  auto* b = new CommonButton(text,
                             {.onTap = std::move(onTap),
                              .backgroundColor = t.*fill,
                              .height = height,
                              .width = width,
                              .textStyle = AppTextStyles::style14600Sans().copyWith(t.*ink)},
                             parent);
  b->setCursor(Qt::PointingHandCursor);
  followTheme(b, [b, fill, ink] { b->setColors(appTheme().*fill, appTheme().*ink); });
  return b;
}

QLineEdit* field(const QString& name, const QString& hint, bool readOnly, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setPlaceholderText(hint);
  edit->setReadOnly(readOnly);
  edit->setFont(AppTextStyles::style14400Sans().font());
  edit->setMinimumHeight(44);
  edit->setTextMargins(8, 0, 8, 0);
  return edit;
}

namespace {
widgets::SvgIconButton* iconButton(const QString& asset, const QString& name, const QString& accessible,
                                   QWidget* parent) {
  auto* b = new widgets::SvgIconButton(AppSvgWidget::resourcePath(asset), parent);
  b->setObjectName(name);
  b->setAccessibleName(accessible);
  b->setFixedButtonSize(QSize(32, 32));
  b->setIconPixelSize(QSize(18, 18));
  b->setCursor(Qt::PointingHandCursor);
  auto apply = [b] {
    b->setIconColor(appTheme().textColor);
    b->setHoverColor(appTheme().menuHover);
  };
  apply();
  followTheme(b, apply);
  return b;
}
}  // namespace

widgets::SvgIconButton* closeButton(QWidget* parent) {
  return iconButton(QStringLiteral("assets/svg/close.svg"), QStringLiteral("dialogClose"), QStringLiteral("Close"),
                    parent);
}

QHBoxLayout* dialogHeader(const QString& title, QWidget* dialog) {
  auto* header = new QHBoxLayout;
  auto* heading = label(title, AppTextStyles::style18600Sans(), dialog);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  heading->setWordWrap(true);
  header->addWidget(heading, 1);
  auto* close = closeButton(dialog);
  QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { AppDialogs::closeDialog(dialog); });
  header->addWidget(close, 0, Qt::AlignTop);
  return header;
}

widgets::SvgIconButton* infoButton(QWidget* parent) {
  return iconButton(QStringLiteral("assets/svg/toast_info.svg"), QStringLiteral("earnInfoButton"),
                    QStringLiteral("How to earn coins"), parent);
}

QString coinsText(const std::optional<qint64>& coins) {
  const QString count = coins ? QString::number(*coins) : QStringLiteral("-");
  const QString dollars = coins ? NumExt::toSmartDollarString(*coins) : QStringLiteral(" -");
  return count + QStringLiteral("<span style=\"font-size:11px\"> (") + dollars.toHtmlEscaped() +
         QStringLiteral(")</span>");
}

QLabel* coinsLabel(const std::optional<qint64>& coins, QWidget* parent) {
  auto* l = label(coinsText(coins), AppTextStyles::style14500Sans(), parent);
  l->setObjectName(QStringLiteral("coinsText"));
  l->setTextFormat(Qt::RichText);
  return l;
}

QString dateText(const std::optional<QDateTime>& date) {
  return date ? date->toString(QStringLiteral("dd/MM/yyyy"))
              : QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

GridTable::GridTable(const QStringList& headings, QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), columns_(int(headings.size())) {
  grid_->setContentsMargins(1, 1, 1, 1);
  grid_->setSpacing(1);
  for (int c = 0; c < columns_; ++c) {
    auto* h = label(headings[c], AppTextStyles::style14600Sans(), this);
    h->setObjectName(QStringLiteral("tableHeading"));
    h->setContentsMargins(12, 10, 12, 10);
    grid_->addWidget(h, 0, c);
    grid_->setColumnStretch(c, 1);
  }
  followTheme(this, [this] { update(); });
}

void GridTable::addRow(const QList<QWidget*>& cells) {
  ++rows_;
  for (int c = 0; c < cells.size() && c < columns_; ++c) {
    QWidget* w = cells[c];
    w->setParent(this);
    if (auto* l = qobject_cast<QLabel*>(w)) l->setContentsMargins(12, 10, 12, 10);
    grid_->addWidget(w, rows_, c, Qt::AlignLeft | Qt::AlignVCenter);
  }
}

QWidget* GridTable::cell(int row, int column) const {
  QLayoutItem* item = grid_->itemAtPosition(row + 1, column);
  return item ? item->widget() : nullptr;
}

void GridTable::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(appTheme().tableBorder, 1));
  const int rows = rows_ + 1;
  // Lines between the rows and the columns, and around the whole table.
  for (int r = 0; r < rows; ++r) {
    const QRect cellRect = grid_->cellRect(r, 0);
    p.drawLine(0, cellRect.top() - 1, width(), cellRect.top() - 1);
  }
  for (int c = 0; c < columns_; ++c) {
    const QRect cellRect = grid_->cellRect(0, c);
    p.drawLine(cellRect.left() - 1, 0, cellRect.left() - 1, height());
  }
  p.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

}  // namespace coin_widgets
