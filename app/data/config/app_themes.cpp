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
  t.dropdownChevron = Qt::gray;
  t.link = QColor(0x0183FF);
  t.successBadge = Qt::black;
  t.dialogSurface = Qt::white;
  t.brandStart = QColor(0xFCA519);
  t.brandMiddle = QColor(0xAF, 0x2C, 0x61, 148);
  t.brandMiddleOpaque = QColor(0xAF2C61);
  t.brandEnd = QColor(0x7B2FEB);
  t.drawerHighlight = QColor(0xCBCBCB);
  t.onDrawerHighlight = Qt::black;
  t.mutedIcon = QColor(0x515151);
  t.badgeBackground = Qt::black;
  t.badgeText = Qt::white;
  t.destructive = QColor(0xEB5252);
  t.destructiveButton = QColor(0xDC3545);
  t.onDestructiveButton = Qt::white;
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
  t.onToolBadge = Qt::white;
  t.viewerBackground = Qt::black;
  t.viewerForeground = Qt::white;
  t.pictureDim = QColor(0, 0, 0, 128);

  t.accent = QColor(0x0183FF);
  t.inverseText = Qt::white;
  t.onAccent = Qt::white;
  t.scrollThumb = QColor(128, 128, 128, 140);
  t.hoverOverlay = QColor(0, 0, 0, 18);
  t.focusRing = QColor(0, 0, 0, 90);

  t.toastSuccess = QColor(0x32BC32);
  t.toastError = QColor(0xFF3A30);
  t.toastInfo = QColor(0x47AFFF);
  t.positiveText = QColor(0x18AE81);
  t.warningText = QColor(0xED933F);
  t.logRequest = Qt::cyan;
  t.logResponse = Qt::green;

  t.toastBackground = Qt::white;
  t.toastBorder = QColor(0xE4E5EA);
  t.toastText = QColor(0x1E1F2B);
  t.toastCloseIcon = QColor(0x696D77);
  t.toastCloseHover = QColor(0, 0, 0, 18);
  t.toastShadow = QColor(0, 0, 0, 55);
  t.menuCardBackground = Qt::white;
  t.popupItemHover = QColor(0xE9ECEF);
  t.popupItemBorder = QColor(0xE6E6EA);
  t.popupButtonHover = QColor(0, 0, 0, 16);

  t.iconButtonBackground = QColor(0xF1F1F1);
  t.iconButtonBorder = QColor(0xDDDDDD);
  t.textOnLightFill = Qt::black;
  t.textOnDarkFill = Qt::white;
  t.buttonShadow = QColor(0, 0, 0, 70);
  t.switchOnTrack = QColor(0x3AD365);
  t.switchOffTrack = QColor(0xE3E3E8);
  t.switchOnThumb = Qt::white;
  t.switchOffThumb = QColor(0x404040);
  t.switchThumbShadow = QColor(0, 0, 0, 50);
  t.switchFocusRing = QColor(0, 0, 0, 110);
  t.appBarDivider = QColor(0xBDBDBD);
  t.drawerText = QColor(0x191919);
  t.drawerFocusRing = QColor(0, 0, 0, 90);
  t.loaderText = Qt::white;
  t.loaderMask = QColor(0, 0, 0, 128);

  t.promptBorder = QColor(0xD4D4D4);
  t.promptHint = QColor(0x6E757C);
  t.promptIconBackground = QColor(0xE9ECEF);
  t.promptIcon = QColor(0x515151);
  t.promptSubmit = QColor(0x515151);
  t.promptCloseIcon = QColor(0x515151);
  t.quickChipOutline = QColor(0xF3D8DA);
  t.quickChipText = QColor(0x515151);
  t.quickToolDivider = QColor(0xF3D8DA);
  t.quickToolTitle = QColor(0x7A7A7A);
  t.previewBackground = Qt::white;
  t.previewInk = Qt::black;
  t.designPage = Qt::white;
  t.designText = QColor(0x1E1E1E);
  t.designAccent = QColor(0xA2104B);
  t.designOnAccent = Qt::white;
  t.designDisabled = QColor(0xA4A4A4);
  t.designBorder = QColor(0xD9D9D9);
  t.designTint = QColor(0xA2, 0x10, 0x4B, 31);
  t.designParticle = Qt::white;
  t.designLoaderMask = QColor(0, 0, 0, 138);  // black at 54 %
  t.promptBadge = QColor(0, 0, 0, 204);
  t.promptBadgeIcon = Qt::white;
  t.promptBrokenBackground = QColor(0xE0E0E0);
  t.promptBrokenIcon = QColor(0x696D77);
  t.promptSpinner = QColor(0x515151);
  t.promptCardBorder = QColor(0xD4D4D4);
  t.promptSelection = t.accent.lighter(160);
  t.toolChipFill = QColor(0x01, 0x83, 0xFF, 26);

  t.dialogBarrier = QColor(0, 0, 0, 138);
  t.dialogFrame = Qt::white;
  t.dialogCloseIcon = QColor(0xC9C9C9);
  t.dialogCloseHover = QColor(0, 0, 0, 14);
  t.dialogCancelBackground = QColor(0xEEF3FF);
  t.loginButton = Qt::black;
  t.loginButtonText = Qt::white;
  t.limitFrame = QColor(0xF8F9FA);
  t.limitText = QColor(0x404040);
  t.limitButton = QColor(0x0C0015);
  t.limitButtonText = QColor(0xF8F9FA);
  t.shareDivider = QColor(0xDCDCE1);
  t.shareLinkBorder = QColor(0xDCDCE1);
  t.forceUpdateShadow = QColor(128, 128, 128, 110);
  t.forceUpdateRing = QColor(255, 255, 255, 170);
  t.forceUpdateFrame = Qt::white;
  t.forceUpdateButton = Qt::white;
  t.forceUpdateButtonText = Qt::black;

  t.chatMuted = QColor(0xF3F4F6);
  t.cutOffNote = QColor(0xB3261E);
  t.chatActionIcon = QColor(0x515151);
  t.chatActionHover = QColor(0, 0, 0, 18);
  t.toEndBackground = QColor(0x515151);
  t.toEndIcon = Qt::white;
  t.cardText = QColor(0x1F1F1F);
  t.cardDetail = QColor(0x5F5F5F);
  t.sourceDetail = QColor(0x5F5F5F);
  t.cardBorder = QColor(0xDDDDDD);
  // The light theme's surface is the page's white: the box takes a light grey there.
  t.followUpBackground = QColor(0xF6F6F6);
  t.tabChip = QColor(0xF1F1F1);
  t.tabBorder = QColor(0xDDDDDD);
  t.faviconFallback = Qt::black;
  t.sourceCardFavicon = QColor(0, 0, 0, 221);
  t.tableBorder = QColor(0xBDBDBD);
  t.tableScrollTrack = QColor(128, 128, 128, 45);
  t.tableScrollThumb = QColor(128, 128, 128, 160);
  t.tablePlaceholder = QColor(0x9E9E9E);
  t.typingShimmerBase = QColor(0xE0E0E0);
  t.typingShimmerHighlight = QColor(0xF5F5F5);
  t.imageSpinner = QColor(0x1DA1F2);
  t.imageBrokenBackground = QColor(0xEEEEEE);
  t.imageBrokenIcon = QColor(0x757575);
  t.answerErrorBorder = QColor(0xF44336);
  t.answerErrorBackground = QColor(0xFFEBEE);
  t.answerErrorText = QColor(0xB71C1C);
  t.fieldBorder = QColor(0xDCDCE1);
  t.socialButton = QColor(0xF2F2F2);
  t.socialButtonText = QColor(0x5A5A5C);
  t.socialSeparator = QColor(0xDCDCE1);
  t.fieldErrorBorder = QColor(0xFF0000);
  t.fieldHint = QColor(0xABB0BC);
  t.fieldFill = QColor(0, 0, 0, 0x0A);
  t.accountLink = QColor(0xA2104B);
  t.passwordToggle = QColor(0xB4B4B4);
  t.strengthWeak = QColor(0xEB3E17);
  t.strengthMedium = QColor(0xE9970A);
  t.strengthStrong = QColor(0x4CAF50);
  t.strengthOff = QColor(0xF5F5F5);
  t.voiceStop = QColor(0xE53935);
  t.cashbackCard = Qt::white;
  t.cashbackCardBorder = QColor(0xE4E7EC);
  t.cashbackNote = QColor(0xF1F2F4);
  t.cashbackTableHeader = QColor(0xE8EDF7);
  t.cashbackRowOdd = Qt::white;
  t.cashbackRowEven = QColor(0xF5F7FB);
  t.cashbackPending = QColor(0xED933F);
  t.cashbackAvailable = QColor(0x18AE81);
  t.cashbackApproved = QColor(0x18AE81);
  t.cashbackDeclined = QColor(0xDC3545);
  t.cashbackOtherStatus = Qt::black;
  t.cashbackResend = QColor(0xDC3545);
  t.onCashbackResend = Qt::white;
  t.styleCard = QColor(0xF5F5F7);
  t.styleCardBorder = QColor(0xE2E2E6);
  t.styleChip = Qt::white;
  t.styleChipBorder = QColor(0xD6D6DC);
  t.styleChosen = QColor(0, 0, 0, 30);
  t.styleChosenBorder = Qt::black;
  t.strengthLabel = QColor(0x5A5B63);
  t.answerWidgets = AnswerWidgetColors::light();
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
  // Muted text and icons stay readable on the dark pages (the light theme's grey was 2.6:1 there).
  t.mutedIcon = QColor(0x9A9A9A);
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

  t.inverseText = Qt::black;
  t.hoverOverlay = QColor(255, 255, 255, 28);
  t.focusRing = QColor(255, 255, 255, 120);
  t.toastBackground = QColor(0x1E1F2B);
  t.toastBorder = QColor(0x34364A);
  t.toastText = QColor(0xF3F3F5);
  t.toastCloseIcon = QColor(0xB4B6C0);
  t.toastCloseHover = QColor(255, 255, 255, 30);
  t.toastShadow = QColor(0, 0, 0, 110);
  t.menuCardBackground = QColor(0x1E1F2B);
  t.popupItemHover = QColor(0xAF, 0xAF, 0xAF, 56);
  t.popupItemBorder = QColor(0x33333A);
  t.popupButtonHover = QColor(255, 255, 255, 28);
  t.iconButtonBackground = QColor(0x1A1A1A);
  t.iconButtonBorder = QColor(0x474747);
  t.buttonShadow = QColor(0, 0, 0, 120);
  t.switchOffTrack = QColor(0x8E8E93);
  t.switchFocusRing = QColor(255, 255, 255, 140);
  t.drawerText = Qt::white;
  t.drawerFocusRing = QColor(255, 255, 255, 120);
  t.promptCloseIcon = Qt::white;
  t.quickChipText = QColor(0xF3D8DA);
  t.previewBackground = Qt::black;
  t.previewInk = Qt::white;
  t.designPage = Qt::black;
  t.designText = QColor(0xF2F2F2);
  t.designBorder = QColor(0x3A3A3A);
  t.promptSpinner = Qt::white;
  t.promptCardBorder = QColor(0xE9ECEF);
  t.promptSelection = t.accent.lighter(80);
  t.toolChipFill = QColor(0x01, 0x83, 0xFF, 46);
  t.dialogFrame = QColor(0x515151);
  t.dialogCloseHover = QColor(255, 255, 255, 24);
  t.dialogCancelBackground = QColor(0x404040);
  t.loginButton = QColor(0x404040);
  t.limitFrame = QColor(0x171818);
  t.limitText = QColor(0xF8F9FA);
  t.limitButton = QColor(0xF8F9FA);
  t.limitButtonText = QColor(0x0C0015);
  t.shareDivider = QColor(0x3A3A3A);
  t.chatMuted = QColor(0x1E1A26);
  t.cutOffNote = QColor(0xC8C8C8);
  t.chatActionIcon = QColor(0xC8C8C8);
  t.chatActionHover = QColor(255, 255, 255, 28);
  t.toEndBackground = QColor(0xE9ECEF);
  t.toEndIcon = Qt::black;
  t.cardText = Qt::white;
  t.cardDetail = QColor(0xC8C8C8);
  t.sourceDetail = QColor(0xB8B8B8);
  t.cardBorder = QColor(0x3A3145);
  t.followUpBackground = t.surface;
  t.tabChip = QColor(0x0C0015);
  t.faviconFallback = Qt::white;
  t.sourceCardFavicon = Qt::white;
  t.imageBrokenBackground = QColor(0x212121);
  t.imageBrokenIcon = QColor(0xBDBDBD);
  t.fieldFill = QColor(255, 255, 255, 0x1A);
  t.cashbackCard = QColor(0x1E1A24);
  t.cashbackCardBorder = QColor(0x3A3145);
  t.cashbackNote = QColor(0x29232F);
  t.cashbackTableHeader = QColor(0x2E2739);
  t.cashbackRowOdd = QColor(0x15101B);
  t.cashbackRowEven = QColor(0x211A29);
  t.cashbackOtherStatus = Qt::white;
  t.styleCard = QColor(255, 255, 255, 20);
  t.styleCardBorder = QColor(255, 255, 255, 40);
  t.styleChip = QColor(255, 255, 255, 8);
  t.styleChipBorder = QColor(255, 255, 255, 60);
  t.styleChosen = QColor(255, 255, 255, 40);
  t.styleChosenBorder = Qt::white;
  t.answerWidgets = AnswerWidgetColors::dark();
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

QString AppTheme::css(const QColor& color) {
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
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
