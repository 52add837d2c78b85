// Text the dark theme draws in colours of our own choosing reaches a readable contrast: 4.5:1 for
// body text (WCAG's ratio of relative luminances). Pairs whose colours the product fixes are not
// listed here.
#include <QTest>
#include <cmath>

#include "app/data/config/app_themes.h"

namespace {
double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

class TstThemeContrast : public QObject {
  Q_OBJECT
 private slots:
  void darkTextIsReadable_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    const AppTheme& t = AppThemes::darkTheme();
    QTest::newRow("muted text on the page (the phone bar's coin count, empty lists)")
        << t.mutedIcon << t.pageBackground;
    QTest::newRow("muted text on the hover panels") << t.mutedIcon << t.panelBackground;
    QTest::newRow("muted text on a popup") << t.mutedIcon << t.popupBackground;
    QTest::newRow("the settings' section headings") << t.textColor << t.dialogCancelBackground;
  }
  void darkTextIsReadable() {
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    const double ratio = contrast(text, background);
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio, 'f', 2)));
  }
};

QTEST_MAIN(TstThemeContrast)
#include "tst_theme_contrast.moc"
