// The per-tag styles of a rendered answer. Each builder returns the CSS declarations of its tag;
// sizes follow the form factor of the window (phone / tablet / desktop) at the moment the style is
// built. The table and code-block styles take the dark flag.
#pragma once

#include <QString>

class HtmlStyle {
 public:
  static QString img();
  static QString p();
  static QString h1();
  static QString h2();
  static QString h3();
  static QString ul();
  static QString ol();
  static QString li();
  static QString div();
  static QString table(bool dark);
  static QString th(bool dark);
  static QString td(bool dark);
  static QString tr(bool dark);
  static QString pre(bool dark);
  static QString code();

  // Text and link colours of the light and dark look.
  static QString textColor(bool dark);
  static QString linkColor(bool dark);

  // The theme block put in front of an answer: page margins and the text colour that wins over
  // anything the answer says, and the link colour.
  static QString themeCss(bool dark);

  // The whole style sheet of an answer document: every tag's rule in the order above (the div
  // rule with a 1-px transparent border added), then the theme block.
  static QString styleSheet(bool dark);

  // Pixel size of running answer text (the p size) for the current form factor.
  static int bodyFontSize();
};
