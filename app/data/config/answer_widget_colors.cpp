/*
 * Builds the light and dark colour sets of the answer's widgets from one table, so a colour and
 * its counterpart stay on the same row. Each row ties a field's name to a pointer to that field
 * and its two values. light() and dark() hand the rows to applyThemeRows with a flag that picks
 * the column, while answerColors() reads the set held by the applied theme.
 */
#include "app/data/config/answer_widget_colors.h"

#include "app/data/config/theme_service.h"

namespace {
QColor withAlphaF(QColor color, float alpha) {
  color.setAlphaF(alpha);
  return color;
}
}  // namespace

// The entry's name and its place in the set, for a row of the table.
#define E(entry) #entry, &AnswerWidgetColors::entry

// The rows are static, built on the first call, so the returned span stays valid until the program
// ends. E makes both the name and the member pointer from one word: a misspelt entry does not
// compile, and renaming a field also changes its name in the table. A new field needs a row here,
// or the table holds no value for it.
std::span<const ThemeRow<AnswerWidgetColors>> AnswerWidgetColors::table() {
  // clang-format off
  static const ThemeRow<AnswerWidgetColors> rows[] = {
    //  entry                 light                                 dark
    {E(text),                Qt::black,                         Qt::white},
    {E(mutedText),           0x5F5F5F,                          0xB8B8B8},
    {E(cardBorder),          QColor(0, 0, 0, 138),              QColor(255, 255, 255, 138)},
    {E(placeCardBackground), Qt::white,                         QColor(255, 255, 255, 18)},
    {E(placeButtonFill),     Qt::black,                         Qt::white},
    {E(placeButtonText),     Qt::white,                         Qt::black},
    {E(mapBackground),       0xE0E0E0,                          0xE0E0E0},
    {E(markerFill),          0xF44336,                          0xF44336},
    {E(markerBorder),        Qt::white,                         Qt::white},
    {E(markerText),          Qt::white,                         Qt::white},
    {E(switchThumb),         Qt::black,                         Qt::white},
    {E(switchTrack),         Qt::white,                         Qt::black},
    {E(switchSelectedText),  Qt::white,                         Qt::black},
    {E(switchText),          Qt::black,                         Qt::white},
    {E(tooltipBackground),   Qt::black,                         Qt::black},
    {E(collageBackground),   Qt::white,                         Qt::black},
    {E(collageBorder),       withAlphaF(QColor(0xDDDDDD), 0.4), withAlphaF(QColor(0x3A3145), 0.4)},
    {E(productCard),         0xF6F6F6,                          0x121212},
    {E(productText),         0x1F1F1F,                          Qt::white},
    {E(productButtonFill),   0x0C0015,                          Qt::white},
    {E(productButtonText),   Qt::white,                         Qt::black},
    {E(imageCard),           Qt::white,                         0x0C0015},
    {E(shimmerBase),         0x9E9E9E,                          0x9E9E9E},
    {E(shimmerHighlight),    0x424242,                          0x424242},
    {E(errorIcon),           0x9E9E9E,                          0x9E9E9E},
    {E(viewerBackground),    Qt::black,                         Qt::black},
    {E(viewerText),          Qt::white,                         Qt::white},
    {E(viewerSelection),     0x2196F3,                          0x2196F3},
    {E(researchCardBorder),  0x0C0015,                          Qt::white},
    {E(panelBackground),     Qt::white,                         Qt::black},
    {E(panelBarrier),        QColor(0, 0, 0, 138),              QColor(0, 0, 0, 138)},
    {E(editorFrame),         0xECECEC,                          0x3A3145},
    {E(toolbarHover),        QColor(0, 0, 0, 18),               QColor(255, 255, 255, 28)},
    {E(toolbarChecked),      QColor(0, 0, 0, 36),               QColor(255, 255, 255, 48)},
    {E(focusRing),           0x0183FF,                          0x0183FF},
  };
  // clang-format on
  return rows;
}

#undef E

// The fields have no initialisers, so the set starts with invalid colours and relies on the rows
// to fill it.
AnswerWidgetColors AnswerWidgetColors::light() {
  AnswerWidgetColors c;
  applyThemeRows(c, table(), false);
  return c;
}

// Differs from light() just in the flag, which selects the second value of each row.
AnswerWidgetColors AnswerWidgetColors::dark() {
  AnswerWidgetColors c;
  applyThemeRows(c, table(), true);
  return c;
}

// Asks appTheme() on each call and caches nothing here, so views should call it again after a
// theme change.
const AnswerWidgetColors& answerColors() { return appTheme().answerWidgets; }
