#include "app/data/config/app_themes.h"

namespace {
AppTheme makeLight() {
  AppTheme t;
  t.dark = false;
  t.fontFamily = QStringLiteral("ProductSans");
  t.pageBackground = Qt::white;
  t.appBarBackground = Qt::white;
  t.appBarIcons = Qt::black;
  t.primary = Qt::white;
  t.onPrimary = Qt::white;
  t.secondary = QColor(0x03DAC6);
  t.onSecondary = Qt::black;
  t.error = QColor(0xB00020);
  t.onError = Qt::white;
  t.surface = Qt::white;
  t.onSurface = Qt::black;
  t.fabBackground = Qt::white;
  t.menuHover = QColor(0xE9ECEF);
  t.snackBarBackground = QColor(0x1E1F2B);
  t.snackBarAction = Qt::white;
  t.icons = QColor(0x696D77);
  t.popupBackground = Qt::white;
  t.textColor = Qt::black;
  t.plainButtonText = Qt::white;
  t.textButtonForeground = QColor(0x171818);
  t.raisedBackground = QColor(0x0C0015);
  t.raisedForeground = Qt::white;
  t.raisedDisabled = QColor(0xA4A4A4);
  t.unselectedControl = Qt::white;
  t.inputBorder = Qt::black;
  t.inputEnabled = QColor(0x696D77);
  t.inputFocused = QColor(0x1DA1F2);
  t.inputError = QColor(0xFF6188);
  t.prefixText = QColor(0x696D77);
  t.formFill = QColor(0xEEF3FF);
  t.formBorder = QColor(0xDCE7FF);
  t.formLabel = QColor(0xAFAFAF);
  t.formText = QColor(0x404040);
  t.formRequired = QColor(0xED933F);
  t.formValid = QColor(0x3AD365);
  t.formInvalid = QColor(0xEB5252);
  t.fieldOutline = Qt::black;
  t.infoPanel = QColor(0x80, 0x80, 0x80, 38);
  t.coverCard = Qt::white;
  t.divider = QColor(0xE0E0E0);
  t.closedIcon = QColor(0xBDBDBD);
  t.openIcon = Qt::black;
  t.link = QColor(0x0183FF);
  t.successBadge = Qt::black;
  t.dialogSurface = Qt::white;
  t.brandStart = QColor(0xFCA519);
  t.brandMiddle = QColor(0xAF, 0x2C, 0x61, 148);
  t.brandEnd = QColor(0x7B2FEB);
  t.drawerHighlight = QColor(0xCBCBCB);
  t.onDrawerHighlight = Qt::black;
  t.mutedIcon = QColor(0x515151);
  t.badgeBackground = Qt::black;
  t.badgeText = Qt::white;
  t.destructive = QColor(0xEB5252);
  t.destructiveButton = QColor(0xDC3545);
  t.secondaryText = QColor(0x6C6C80);
  t.trailingText = QColor(0x676767);
  t.panelBackground = QColor(0xF7F7F8);
  t.shadow = QColor(0, 0, 0, 40);
  t.logBackground = QColor(0x212121);
  t.logCard = QColor(0x313131);
  t.logText = Qt::white;
  t.toolDriveStart = QColor(0x8E2DE2);
  t.toolDriveEnd = QColor(0x4A00E0);
  t.toolDesignStart = QColor(0xEC008C);
  t.toolDesignEnd = QColor(0xB0127A);
  return t;
}

AppTheme makeDark() {
  AppTheme t = makeLight();
  t.dark = true;
  t.pageBackground = QColor(0x0C0015);
  t.appBarBackground = QColor(0x0C0015);
  t.appBarIcons = Qt::white;
  t.primary = QColor(0x0C0015);
  t.onPrimary = Qt::black;
  t.error = QColor(0xCF6679);
  t.onError = Qt::black;
  t.surface = QColor(0x121212);
  t.onSurface = Qt::white;
  t.fabBackground = QColor(0x0C0015);
  t.menuHover = QColor(0xAFAFAF);
  t.popupBackground = Qt::black;
  t.textColor = Qt::white;
  t.plainButtonText = QColor(0x0C0015);
  t.textButtonForeground = QColor(0xD1CFCF);
  t.raisedBackground = Qt::white;
  t.raisedForeground = Qt::black;
  t.unselectedControl = QColor(0x0C0015);
  t.formFill = QColor(0x5A5B63);
  t.formBorder = QColor(0x0C, 0x00, 0x15, 0x4D);
  t.formLabel = Qt::white;
  t.formText = Qt::white;
  t.fieldOutline = QColor(0xAFAFAF);
  t.coverCard = QColor(0x1E1A24);
  t.divider = QColor(0x3A3640);
  t.closedIcon = QColor(0x8A8790);
  t.openIcon = Qt::white;
  t.dialogSurface = QColor(0x424242);
  t.badgeBackground = Qt::white;
  t.badgeText = Qt::black;
  t.panelBackground = QColor(0x16101E);
  t.shadow = QColor(0, 0, 0, 120);
  return t;
}
}  // namespace

const AppTheme& AppThemes::lightTheme() {
  static const AppTheme t = makeLight();
  return t;
}
const AppTheme& AppThemes::darkTheme() {
  static const AppTheme t = makeDark();
  return t;
}

QPalette AppTheme::palette() const {
  QPalette p;
  p.setColor(QPalette::Window, pageBackground);
  p.setColor(QPalette::WindowText, textColor);
  p.setColor(QPalette::Base, pageBackground);
  p.setColor(QPalette::AlternateBase, surface);
  p.setColor(QPalette::Text, textColor);
  p.setColor(QPalette::Button, pageBackground);
  p.setColor(QPalette::ButtonText, textColor);
  p.setColor(QPalette::ToolTipBase, popupBackground);
  p.setColor(QPalette::ToolTipText, textColor);
  p.setColor(QPalette::PlaceholderText, icons);
  p.setColor(QPalette::Highlight, inputFocused);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, inputFocused);
  p.setColor(QPalette::BrightText, onError);
  p.setColor(QPalette::Disabled, QPalette::Text, raisedDisabled);
  p.setColor(QPalette::Disabled, QPalette::WindowText, raisedDisabled);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, raisedDisabled);
  return p;
}

QString AppTheme::styleSheet() const {
  auto c = [](const QColor& col) { return col.name(QColor::HexRgb); };
  return QStringLiteral(
             "QMenu { background: %1; color: %2; border-radius: %3px; padding: 4px; }"
             "QMenu::item:selected { background: %4; }"
             "QLineEdit, QTextEdit, QPlainTextEdit { border: 1px solid %5; border-radius: %6px; background: "
             "transparent; color: %2; }"
             "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border-color: %7; }"
             "QPushButton[raised=\"true\"] { background: %8; color: %9; border: none; border-radius: 24px; min-width: "
             "50px; min-height: 48px; padding: 0 16px; }"
             "QPushButton[raised=\"true\"]:disabled { background: %10; }"
             "QToolTip { background: %1; color: %2; }")
      .arg(c(popupBackground), c(textColor), QString::number(popupRadius), c(menuHover), c(inputEnabled),
           QString::number(inputRadius), c(inputFocused), c(raisedBackground), c(raisedForeground))
      .arg(c(raisedDisabled));
}
