/*
 * Builds the CSS of an answer as strings, one builder per tag, which styleSheet() joins into one
 * sheet. Pixel sizes are picked for the window as it is during the call, so after a change of form
 * factor the strings have to be built again. Builders with a dark flag choose between fixed
 * colours and depend on nothing but that flag and the window. The theme block comes last, so that
 * it wins over equally specific rules before it.
 */
#include "app/modules/chat/widgets/answer/html_style.h"

#include "app/utils/app_utils.h"

namespace {
// phone / tablet / desktop
int sized(int phone, int tablet, int desktop) { return responsive<int>(phone, phone, tablet, desktop); }

QString px(int v) { return QString::number(v) + QStringLiteral("px"); }

// Starts a list of declarations: it ends with a semicolon, and the texts appended to it begin with
// a space.
const QString kInter = QStringLiteral("font-family: 'Inter';");
}  // namespace

QString HtmlStyle::img() {
  // 45 percent of the window's width, rounded: a window of 1000 px gives 450px.
  return QStringLiteral("width: %1; height: 350px;").arg(px(qRound(appWindowWidth() * 0.45)));
}

QString HtmlStyle::p() {
  // arg() fills only the literal it is called on, not the font part before it. It replaces a %
  // followed by a digit, so the 168% stays as written.
  return kInter + QStringLiteral(" font-size: %1; line-height: 168%; margin-top: 0px; margin-bottom: 20px;")
                      .arg(px(sized(15, 16, 17)));
}

QString HtmlStyle::h1() {
  return kInter + QStringLiteral(" font-size: %1; line-height: 150%; margin-top: 0px; margin-bottom: 20px;")
                      .arg(px(sized(20, 21, 22)));
}

QString HtmlStyle::h2() {
  return kInter + QStringLiteral(" font-size: %1; line-height: 150%; margin-top: 0px; margin-bottom: 20px;")
                      .arg(px(sized(18, 19, 20)));
}

// Sets no line height or margins, unlike h1 and h2, so the document's defaults apply to them.
QString HtmlStyle::h3() { return kInter + QStringLiteral(" font-size: %1;").arg(px(sized(16, 17, 18))); }

QString HtmlStyle::ul() {
  return kInter + QStringLiteral(
                      " font-size: %1; line-height: 168%; padding-left: 3px; margin-top: 15px; margin-left: 5px;"
                      " margin-bottom: 2px; width: auto;")
                      .arg(px(sized(15, 16, 17)));
}

QString HtmlStyle::ol() {
  return kInter + QStringLiteral(
                      " font-size: %1; line-height: 168%; padding-left: 5px; margin-top: 15px; margin-left: 5px;"
                      " margin-bottom: 2px; width: auto;")
                      .arg(px(sized(15, 16, 17)));
}

QString HtmlStyle::li() {
  return kInter +
         QStringLiteral(" font-size: %1; line-height: 168%; margin-left: 5px; margin-bottom: 15px; width: auto;")
             .arg(px(sized(15, 16, 17)));
}

QString HtmlStyle::div() { return kInter + QStringLiteral(" padding: 0px; margin: 0px;"); }

QString HtmlStyle::table(bool dark) {
  return kInter + QStringLiteral(" border: 1px solid %1; padding: 4px; margin-bottom: 4px; background-color: %2;")
                      .arg(dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#E0E0E0"),
                           dark ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF"));
}

QString HtmlStyle::th(bool dark) {
  return QStringLiteral("font-size: %1; font-weight: 700; padding: 4px; background-color: %2; border: 1px solid %3;")
      .arg(px(sized(14, 15, 16)), dark ? QStringLiteral("#9E9E9E") : QStringLiteral("#E0E0E0"),
           dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000"));
}

QString HtmlStyle::td(bool dark) {
  return QStringLiteral("font-size: %1; padding: 4px; border: 1px solid %2;")
      .arg(px(sized(14, 15, 16)), dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000"));
}

QString HtmlStyle::tr(bool dark) {
  return QStringLiteral("border-bottom: 1px solid %1;")
      .arg(dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#E0E0E0"));
}

QString HtmlStyle::pre(bool dark) {
  return QStringLiteral(
             "font-family: 'Space Mono'; font-size: %1; white-space: pre; background-color: %2; padding-left: 15px;"
             " padding-top: 8px; padding-right: 5px; padding-bottom: 8px; border: 1px solid transparent;"
             " line-height: 120%; margin-left: 4px; margin-bottom: 4px;")
      .arg(px(sized(12, 13, 14)), dark ? QStringLiteral("#212121") : QStringLiteral("#F4F4F4"));
}

QString HtmlStyle::code() {
  return QStringLiteral(
             "font-family: 'Space Mono'; font-size: %1; white-space: pre; margin-left: 4px; margin-bottom: 4px;")
      .arg(px(sized(12, 13, 14)));
}

QString HtmlStyle::textColor(bool dark) { return dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000"); }

QString HtmlStyle::linkColor(bool dark) { return dark ? QStringLiteral("#90caf9") : QStringLiteral("#1e88e5"); }

// The colour is repeated for p, div and span because a colour set on such an element would
// otherwise beat the one inherited from body. The link colour carries no !important, so an inline
// style can still replace it.
QString HtmlStyle::themeCss(bool dark) {
  const QString text = textColor(dark);
  return QStringLiteral(
             "html, body { margin-left: 5; margin-right: 5; margin-top: 0; margin-bottom: 0; border-radius: 50px;"
             " color: %1 !important; }\n"
             "p, div, span { color: %1 !important; }\n"
             "a { color: %2; }")
      .arg(text, linkColor(dark));
}

QString HtmlStyle::styleSheet(bool dark) {
  QString css;
  // Appends to css by reference, so the order of the calls is the order in the sheet: rule("h3",
  // d) adds "h3 { d }" and a line break.
  auto rule = [&css](const char* tag, const QString& decls) {
    css += QLatin1String(tag) + QStringLiteral(" { ") + decls + QStringLiteral(" }\n");
  };
  rule("img", img());
  rule("p", p());
  rule("h1", h1());
  rule("h2", h2());
  rule("h3", h3());
  rule("ul", ul());
  rule("ol", ol());
  rule("li", li());
  // The border is added only here; a caller of div() gets the declarations without it.
  rule("div", div() + QStringLiteral(" border: 1px solid transparent;"));
  rule("table", table(dark));
  rule("th", th(dark));
  rule("td", td(dark));
  rule("tr", tr(dark));
  rule("pre", pre(dark));
  rule("code", code());
  return css + themeCss(dark) + QLatin1Char('\n');
}

// Repeats the sizes written in p(), ul(), ol() and li(); they have to be changed together.
int HtmlStyle::bodyFontSize() { return sized(15, 16, 17); }
