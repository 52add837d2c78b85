// Small pieces the coins screens share: labels and buttons in the theme's colours, the one-line
// fields, the row of coins with their dollar value, and the grid-lined table.
#pragma once

#include <QLabel>
#include <QList>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/data/config/app_themes.h"
#include "app/utils/app_texts_styles.h"

class CommonButton;
class QGridLayout;
class QHBoxLayout;
namespace widgets {
class SvgIconButton;
}

namespace coin_widgets {

// Which entry of the theme a label takes its colour from.
using ThemeColor = QColor AppTheme::*;

// A label of plain text in `style`, coloured by `color` of the applied theme (the text colour by
// default).
QLabel* label(const QString& text, const TextStyle& style, QWidget* parent = nullptr,
              ThemeColor color = &AppTheme::textColor);
// A filled button in the text colour, or in `fill` with the label in `ink`. `width` as CommonButton's.
CommonButton* filledButton(const QString& text, std::function<void()> onTap, int width = -1, int height = 44,
                           QWidget* parent = nullptr, ThemeColor fill = &AppTheme::textColor,
                           ThemeColor ink = &AppTheme::pageBackground);
// A one-line field with `hint`, in the theme's field look.
QLineEdit* field(const QString& name, const QString& hint, bool readOnly, QWidget* parent = nullptr);
// The X of a dialog's header.
widgets::SvgIconButton* closeButton(QWidget* parent = nullptr);
// A dialog's header: the title, wrapped, and the X that closes `dialog`.
QHBoxLayout* dialogHeader(const QString& title, QWidget* dialog);
// The information icon that opens the earn-coins dialog.
widgets::SvgIconButton* infoButton(QWidget* parent = nullptr);
// "1500 ($1.50)", the bracket smaller; without a count "- ( -)".
QString coinsText(const std::optional<qint64>& coins);
// The coins text as a label.
QLabel* coinsLabel(const std::optional<qint64>& coins, QWidget* parent = nullptr);
// A row's date as "dd/MM/yyyy"; a row without one shows today's date.
QString dateText(const std::optional<QDateTime>& date);

// A table of cells with grey lines around every cell; the first row is the heading.
class GridTable : public QWidget {
  Q_OBJECT
 public:
  explicit GridTable(const QStringList& headings, QWidget* parent = nullptr);
  // One row: a widget per column (the table takes them).
  void addRow(const QList<QWidget*>& cells);
  int rowCount() const { return rows_; }  // without the heading
  // The widget of a cell (row 0 is the first row under the heading).
  QWidget* cell(int row, int column) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QGridLayout* grid_;
  int columns_;
  int rows_ = 0;
};

}  // namespace coin_widgets
