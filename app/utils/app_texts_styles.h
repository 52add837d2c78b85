// The named text styles every screen draws its text with.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

struct TextStyle {
  QString family;
  int size = 14;                // logical pixels
  int weight = 400;             // CSS weight
  double height = 1.0;          // line height as a multiple of the size
  std::optional<QColor> color;  // unset: the surrounding text colour (light or dark theme)

  QFont font() const;
  // The style as CSS declarations for rich text and style sheets.
  QString css() const;
  TextStyle copyWith(std::optional<QColor> newColor) const {
    TextStyle s = *this;
    s.color = newColor;
    return s;
  }
  bool operator==(const TextStyle&) const = default;
};

class AppTextStyles {
 public:
  static inline const QString kWorkSans = QStringLiteral("Work Sans");
  static inline const QString kNotoSans = QStringLiteral("Noto Sans");
  static TextStyle style8400Sans();
  static TextStyle style8700Sans();
  static TextStyle style10400Sans();
  static TextStyle style10500Sans();
  static TextStyle style10600Sans();
  static TextStyle style10700Sans();
  static TextStyle style11400Sans();
  static TextStyle style12400Sans();
  static TextStyle style12500Sans();
  static TextStyle style12600Sans();
  static TextStyle style12700SansForButton();
  static TextStyle style12700SansGreen();
  static TextStyle style12700SansOrange();
  static TextStyle style13400Sans();
  static TextStyle style13500Sans();
  static TextStyle style14400Sans();
  static TextStyle style14400BlackSans();
  static TextStyle style14500Sans();
  static TextStyle style14500Noto();
  static TextStyle style14600Sans();
  static TextStyle style14600DarkBlueSans();
  static TextStyle style14700SansGreen();
  static TextStyle style14700SansOrange();
  static TextStyle style15400Roboto();
  static TextStyle style15700SansForChatScreen();
  static TextStyle style16400Sans();
  static TextStyle style16400SansBold();
  static TextStyle style16500Sans();
  static TextStyle style16600Sans();
  static TextStyle style16700Sans();
  static TextStyle style17500Sans();
  static TextStyle style17700SansForButton();
  static TextStyle style18400Sans();
  static TextStyle style18500TextFieldSans();
  static TextStyle style18600Sans();
  static TextStyle style20500Sans();
  static TextStyle style20600Sans();
  static TextStyle style20700Sans();
  static TextStyle style22600Sans();
  static TextStyle style24500Sans();
  static TextStyle style24700Sans();
  static TextStyle style32700Sans();
  static TextStyle style40600Sans();
  // Registers the bundled font files (Work Sans, Noto Sans, Inter, Space Mono); returns the
  // families that could be loaded.
  static QStringList registerFonts();
};
