// Text drawn in colours of our own choosing reaches a readable contrast: 4.5:1 for body text, 3:1
// for large text (WCAG's ratio of relative luminances). A translucent fill is taken as it shows,
// over what lies under it. Pairs whose colours the product fixes are not listed here.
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
// `fill` laid over the opaque `under`.
QColor over(const QColor& fill, const QColor& under) {
  const double a = fill.alphaF();
  return QColor::fromRgbF(float(fill.redF() * a + under.redF() * (1 - a)),
                          float(fill.greenF() * a + under.greenF() * (1 - a)),
                          float(fill.blueF() * a + under.blueF() * (1 - a)));
}
constexpr double kBody = 4.5;
}  // namespace

class TstThemeContrast : public QObject {
  Q_OBJECT
 private slots:
  void textIsReadable_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("least");
    const AppTheme& d = AppThemes::darkTheme();
    QTest::newRow("dark: muted text on the page (the phone bar's coin count, empty lists)")
        << d.mutedIcon << d.pageBackground << kBody;
    QTest::newRow("dark: muted text on the hover panels") << d.mutedIcon << d.panelBackground << kBody;
    QTest::newRow("dark: muted text on a popup") << d.mutedIcon << d.popupBackground << kBody;
    QTest::newRow("dark: the settings' section headings") << d.textColor << d.dialogCancelBackground << kBody;
    QTest::newRow("dark: the \" Login\" links on the page") << d.loginLink << d.pageBackground << kBody;
    for (const bool dark : {false, true}) {
      const AppTheme& t = AppThemes::of(dark);
      const QString look = dark ? QStringLiteral("dark: ") : QStringLiteral("light: ");
      QTest::newRow(qPrintable(look + QStringLiteral("a hovered quick-tool pill")))
          << t.quickChipText << over(t.quickChipHover, t.pageBackground) << kBody;
      QTest::newRow(qPrintable(look + QStringLiteral("the \"Verify Email\" button")))
          << t.onWarning << t.warningText << kBody;
    }
  }
  void textIsReadable() {
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(double, least);
    const double ratio = contrast(text, background);
    QVERIFY2(ratio >= least, qPrintable(QString::number(ratio, 'f', 2)));
  }
};

QTEST_MAIN(TstThemeContrast)
#include "tst_theme_contrast.moc"
