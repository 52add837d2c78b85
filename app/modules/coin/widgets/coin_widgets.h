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
#include "app/ui/components/lazy_rows.h"
#include "app/utils/app_texts_styles.h"

class CommonButton;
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

// A table of cells with grey lines around every cell; the first row is the heading. The columns
// share the width equally. Only the rows in view of the scroll area the table sits in are built
// (see LazyRows), so a table of thousands of rows costs the widgets of a few screens.
class GridTable : public QWidget {
  Q_OBJECT
 public:
  // The widgets of row `row`, one per column, with `parent` as their parent.
  using Cells = std::function<QList<QWidget*>(int row, QWidget* parent)>;

  explicit GridTable(const QStringList& headings, QWidget* parent = nullptr);
  // Puts `count` rows in place of the ones before; rows of one `kind` are as high as each other.
  void setRows(int count, Cells cells, std::function<int(int row)> kind = {});
  int rowCount() const;  // without the heading
  // The widget of a cell while its row is built, else nullptr (row 0 is the first row under the
  // heading).
  QWidget* cell(int row, int column) const;
  LazyRows* rows() const { return rows_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  int bodyTop() const;

  QWidget* heading_;
  LazyRows* rows_;
  int columns_;
};

}  // namespace coin_widgets
