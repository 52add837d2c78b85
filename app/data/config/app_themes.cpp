/*
 * Both looks are built from one table of rows: a row ties a theme field to its light and its dark
 * value, and makeTheme copies one of the two columns into a fresh AppTheme. The finished themes
 * are kept as function-local statics, created on first request and handed out by const reference,
 * so every caller reads the same two objects. From such a theme, palette() and styleSheet() derive
 * what Qt widgets consume, and css() turns a single colour into style sheet text. Those three
 * store nothing: they compute their result anew on each call, so whoever calls them has to apply
 * it.
 */
#include "app/data/config/app_themes.h"

// The entry's name and its place in the theme, for a row of the table.
#define E(entry) #entry, &AppTheme::entry

// E turns one identifier into both a string and a member pointer, so a misspelt entry fails to
// compile. A new colour needs a field in AppTheme and a row here; the array sizes itself. The span
// points at a static array, so it stays valid after the return. Plain hex values are 0xRRGGBB
// without alpha; a translucent colour needs QColor with a fourth argument from 0 to 255, such as
// 38 for about 15 %. In promptSelection, lighter(160) on 0x0183FF gives a pale blue, while
// lighter(80), being below 100, darkens: its blue channel falls from 255 to 204.
std::span<const ThemeRow<AppTheme>> AppThemes::table() {
  // clang-format off
  static const ThemeRow<AppTheme> rows[] = {
    //  entry                   light                          dark
    {E(pageBackground),         Qt::white,                     0x0C0015},
    {E(appBarBackground),       Qt::white,                     0x0C0015},
    {E(appBarIcons),            Qt::black,                     Qt::white},
    {E(primary),                Qt::white,                     0x0C0015},
    {E(onPrimary),              Qt::white,                     Qt::black},
    {E(secondary),              0x03DAC6,                      0x03DAC6},
    {E(onSecondary),            Qt::black,                     Qt::black},
    {E(error),                  0xB00020,                      0xCF6679},
    {E(onError),                Qt::white,                     Qt::black},
    {E(surface),                Qt::white,                     0x121212},
    {E(onSurface),              Qt::black,                     Qt::white},
    {E(fabBackground),          Qt::white,                     0x0C0015},
    {E(menuHover),              0xE9ECEF,                      0xAFAFAF},
    {E(snackBarBackground),     0x1E1F2B,                      0x1E1F2B},
    {E(snackBarAction),         Qt::white,                     Qt::white},
    {E(icons),                  0x696D77,                      0x696D77},
    {E(popupBackground),        Qt::white,                     Qt::black},
    {E(textColor),              Qt::black,                     Qt::white},
    {E(plainButtonText),        Qt::white,                     0x0C0015},
    {E(textButtonForeground),   0x171818,                      0xD1CFCF},
    {E(raisedBackground),       0x0C0015,                      Qt::white},
    {E(raisedForeground),       Qt::white,                     Qt::black},
    {E(raisedDisabled),         0xA4A4A4,                      0xA4A4A4},
    {E(unselectedControl),      Qt::white,                     0x0C0015},
    {E(inputBorder),            Qt::black,                     Qt::black},
    {E(inputEnabled),           0x696D77,                      0x696D77},
    {E(inputFocused),           0x1DA1F2,                      0x1DA1F2},
    {E(inputError),             0xFF6188,                      0xFF6188},
    {E(prefixText),             0x696D77,                      0x696D77},
    // Forms and the profile pages.
    {E(formFill),               0xEEF3FF,                      0x5A5B63},
    {E(formBorder),             0xDCE7FF,                      QColor(0x0C, 0x00, 0x15, 0x4D)},
    {E(formLabel),              0xAFAFAF,                      Qt::white},
    {E(formText),               0x404040,                      Qt::white},
    {E(formRequired),           0xED933F,                      0xED933F},
    {E(formValid),              0x3AD365,                      0x3AD365},
    {E(formInvalid),            0xEB5252,                      0xEB5252},
    {E(fieldOutline),           Qt::black,                     0xAFAFAF},
    {E(infoPanel),              QColor(0x80, 0x80, 0x80, 38),  QColor(0x80, 0x80, 0x80, 38)},
    {E(coverCard),              Qt::white,                     0x1E1A24},
    {E(divider),                0xE0E0E0,                      0x3A3640},
    {E(closedIcon),             0xBDBDBD,                      0x8A8790},
    {E(openIcon),               Qt::black,                     Qt::white},
    {E(dropdownChevron),        Qt::gray,                      Qt::gray},
    {E(link),                   0x0183FF,                      0x0183FF},
    {E(successBadge),           Qt::black,                     Qt::black},
    {E(dialogSurface),          Qt::white,                     0x424242},
    // Navigation shell and settings.
    {E(brandStart),             0xFCA519,                      0xFCA519},
    {E(brandMiddle),            QColor(0xAF, 0x2C, 0x61, 148), QColor(0xAF, 0x2C, 0x61, 148)},
    {E(brandEnd),               0x7B2FEB,                      0x7B2FEB},
    {E(drawerHighlight),        0xCBCBCB,                      0xCBCBCB},
    {E(onDrawerHighlight),      Qt::black,                     Qt::black},
    // Muted text and icons stay readable on the dark pages (the light theme's grey was 2.6:1 there).
    {E(mutedIcon),              0x515151,                      0x9A9A9A},
    {E(badgeBackground),        Qt::black,                     Qt::white},
    {E(badgeText),              Qt::white,                     Qt::black},
    {E(destructive),            0xEB5252,                      0xEB5252},
    {E(destructiveButton),      0xDC3545,                      0xDC3545},
    {E(onDestructiveButton),    Qt::white,                     Qt::white},
    {E(secondaryText),          0x6C6C80,                      0x6C6C80},
    {E(trailingText),           0x676767,                      0x676767},
    {E(panelBackground),        0xF7F7F8,                      0x16101E},
    {E(shadow),                 QColor(0, 0, 0, 40),           QColor(0, 0, 0, 120)},
    {E(logBackground),          0x212121,                      0x212121},
    {E(logCard),                0x313131,                      0x313131},
    {E(logText),                Qt::white,                     Qt::white},
    // The gradients of the explore page's tool badges: the drive and the room design.
    {E(toolDriveStart),         0x8E2DE2,                      0x8E2DE2},
    {E(toolDriveEnd),           0x4A00E0,                      0x4A00E0},
    {E(toolDesignStart),        0xEC008C,                      0xEC008C},
    {E(toolDesignEnd),          0xB0127A,                      0xB0127A},
    {E(onToolBadge),            Qt::white,                     Qt::white},
    {E(viewerBackground),       Qt::black,                     Qt::black},
    {E(viewerForeground),       Qt::white,                     Qt::white},
    {E(pictureDim),             QColor(0, 0, 0, 128),          QColor(0, 0, 0, 128)},
    // Shared: the accent of links and focus rings, the inverse of the text.
    {E(accent),                 0x0183FF,                      0x0183FF},
    {E(inverseText),            Qt::white,                     Qt::black},
    {E(onAccent),               Qt::white,                     Qt::white},
    {E(brandMiddleOpaque),      0xAF2C61,                      0xAF2C61},
    {E(scrollThumb),            QColor(128, 128, 128, 140),    QColor(128, 128, 128, 140)},
    {E(hoverOverlay),           QColor(0, 0, 0, 18),           QColor(255, 255, 255, 28)},
    {E(focusRing),              QColor(0, 0, 0, 90),           QColor(255, 255, 255, 120)},
    // Kinds of messages and text styles that carry a state.
    {E(toastSuccess),           0x32BC32,                      0x32BC32},
    {E(toastError),             0xFF3A30,                      0xFF3A30},
    {E(toastInfo),              0x47AFFF,                      0x47AFFF},
    {E(positiveText),           0x18AE81,                      0x18AE81},
    {E(warningText),            0xED933F,                      0xED933F},
    {E(logRequest),             Qt::cyan,                      Qt::cyan},
    {E(logResponse),            Qt::green,                     Qt::green},
    {E(onWarning),              Qt::black,                     Qt::black},
    // Toast cards and the menu card.
    {E(toastBackground),        Qt::white,                     0x1E1F2B},
    {E(toastBorder),            0xE4E5EA,                      0x34364A},
    {E(toastText),              0x1E1F2B,                      0xF3F3F5},
    {E(toastCloseIcon),         0x696D77,                      0xB4B6C0},
    {E(toastCloseHover),        QColor(0, 0, 0, 18),           QColor(255, 255, 255, 30)},
    {E(toastShadow),            QColor(0, 0, 0, 55),           QColor(0, 0, 0, 110)},
    {E(menuCardBackground),     Qt::white,                     0x1E1F2B},
    {E(popupItemHover),         0xE9ECEF,                      QColor(0xAF, 0xAF, 0xAF, 56)},
    {E(popupItemBorder),        0xE6E6EA,                      0x33333A},
    {E(popupButtonHover),       QColor(0, 0, 0, 16),           QColor(255, 255, 255, 28)},
    // Buttons, switches, the app bar, the drawer button.
    {E(iconButtonBackground),   0xF1F1F1,                      0x1A1A1A},
    {E(iconButtonBorder),       0xDDDDDD,                      0x474747},
    {E(textOnLightFill),        Qt::black,                     Qt::black},
    {E(textOnDarkFill),         Qt::white,                     Qt::white},
    {E(buttonShadow),           QColor(0, 0, 0, 70),           QColor(0, 0, 0, 120)},
    {E(switchOnTrack),          0x3AD365,                      0x3AD365},
    {E(switchOffTrack),         0xE3E3E8,                      0x8E8E93},
    {E(switchOnThumb),          Qt::white,                     Qt::white},
    {E(switchOffThumb),         0x404040,                      0x404040},
    {E(switchThumbShadow),      QColor(0, 0, 0, 50),           QColor(0, 0, 0, 50)},
    {E(switchFocusRing),        QColor(0, 0, 0, 110),          QColor(255, 255, 255, 140)},
    {E(appBarDivider),          0xBDBDBD,                      0xBDBDBD},
    {E(drawerText),             0x191919,                      Qt::white},
    {E(drawerFocusRing),        QColor(0, 0, 0, 90),           QColor(255, 255, 255, 120)},
    {E(loaderText),             Qt::white,                     Qt::white},
    {E(loaderMask),             QColor(0, 0, 0, 128),          QColor(0, 0, 0, 128)},
    // The prompt field and its attachments.
    {E(promptBorder),           0xD4D4D4,                      0xD4D4D4},
    {E(promptHint),             0x6E757C,                      0x6E757C},
    {E(promptIconBackground),   0xE9ECEF,                      0xE9ECEF},
    {E(promptIcon),             0x515151,                      0x515151},
    {E(promptSubmit),           0x515151,                      0x515151},
    {E(promptCloseIcon),        0x515151,                      Qt::white},
    {E(quickChipOutline),       0xF3D8DA,                      0xF3D8DA},
    {E(quickChipText),          0x515151,                      0xF3D8DA},
    // Under a hovered pill's label: the dark look's pale label would not read on a light grey.
    {E(quickChipHover),         0xE9ECEF,                      QColor(255, 255, 255, 28)},
    {E(quickToolDivider),       0xF3D8DA,                      0xF3D8DA},
    {E(quickToolTitle),         0x7A7A7A,                      0x7A7A7A},
    {E(previewBackground),      Qt::white,                     Qt::black},
    {E(previewInk),             Qt::black,                     Qt::white},
    // The design dashboard.
    {E(designPage),             Qt::white,                     Qt::black},
    {E(designText),             0x1E1E1E,                      0xF2F2F2},
    {E(designAccent),           0xA2104B,                      0xA2104B},
    {E(designOnAccent),         Qt::white,                     Qt::white},
    {E(designDisabled),         0xA4A4A4,                      0xA4A4A4},
    {E(designBorder),           0xD9D9D9,                      0x3A3A3A},
    {E(designTint),             QColor(0xA2, 0x10, 0x4B, 31),  QColor(0xA2, 0x10, 0x4B, 31)},
    {E(designParticle),         Qt::white,                     Qt::white},
    {E(designLoaderMask),       QColor(0, 0, 0, 138),          QColor(0, 0, 0, 138)},  // black at 54 %
    {E(promptBadge),            QColor(0, 0, 0, 204),          QColor(0, 0, 0, 204)},
    {E(promptBadgeIcon),        Qt::white,                     Qt::white},
    {E(promptBrokenBackground), 0xE0E0E0,                      0xE0E0E0},
    {E(promptBrokenIcon),       0x696D77,                      0x696D77},
    {E(promptSpinner),          0x515151,                      Qt::white},
    {E(promptCardBorder),       0xD4D4D4,                      0xE9ECEF},
    {E(promptSelection),        QColor(0x0183FF).lighter(160), QColor(0x0183FF).lighter(80)},
    {E(toolChipFill),           QColor(0x01, 0x83, 0xFF, 26),  QColor(0x01, 0x83, 0xFF, 46)},
    // Paper is white in either look.
    {E(pdfPaper),               Qt::white,                     Qt::white},
    // Dialogs.
    {E(dialogBarrier),          QColor(0, 0, 0, 138),          QColor(0, 0, 0, 138)},
    {E(dialogFrame),            Qt::white,                     0x515151},
    {E(dialogCloseIcon),        0xC9C9C9,                      0xC9C9C9},
    {E(dialogCloseHover),       QColor(0, 0, 0, 14),           QColor(255, 255, 255, 24)},
    {E(dialogCancelBackground), 0xEEF3FF,                      0x404040},
    {E(loginButton),            Qt::black,                     0x404040},
    {E(loginButtonText),        Qt::white,                     Qt::white},
    {E(limitFrame),             0xF8F9FA,                      0x171818},
    {E(limitText),              0x404040,                      0xF8F9FA},
    {E(limitButton),            0x0C0015,                      0xF8F9FA},
    {E(limitButtonText),        0xF8F9FA,                      0x0C0015},
    {E(shareDivider),           0xDCDCE1,                      0x3A3A3A},
    {E(shareLinkBorder),        0xDCDCE1,                      0xDCDCE1},
    {E(forceUpdateShadow),      QColor(128, 128, 128, 110),    QColor(128, 128, 128, 110)},
    {E(forceUpdateRing),        QColor(255, 255, 255, 170),    QColor(255, 255, 255, 170)},
    {E(forceUpdateFrame),       Qt::white,                     Qt::white},
    {E(forceUpdateButton),      Qt::white,                     Qt::white},
    {E(forceUpdateButtonText),  Qt::black,                     Qt::black},
    // The chat: the page's muted fill, the answer's cards, tabs, sources, tables and pictures.
    {E(chatMuted),              0xF3F4F6,                      0x1E1A26},
    {E(chatActionIcon),         0x515151,                      0xC8C8C8},
    {E(chatActionHover),        QColor(0, 0, 0, 18),           QColor(255, 255, 255, 28)},
    {E(toEndBackground),        0x515151,                      0xE9ECEF},
    {E(toEndIcon),              Qt::white,                     Qt::black},
    {E(cutOffNote),             0xB3261E,                      0xC8C8C8},
    {E(cardText),               0x1F1F1F,                      Qt::white},
    {E(cardDetail),             0x5F5F5F,                      0xC8C8C8},
    {E(sourceDetail),           0x5F5F5F,                      0xB8B8B8},
    {E(cardBorder),             0xDDDDDD,                      0x3A3145},
    // The light theme's surface is the page's white: the box takes a light grey there; the dark
    // one takes the dark surface.
    {E(followUpBackground),     0xF6F6F6,                      0x121212},
    {E(tabChip),                0xF1F1F1,                      0x0C0015},
    {E(tabBorder),              0xDDDDDD,                      0xDDDDDD},
    {E(faviconFallback),        Qt::black,                     Qt::white},
    {E(sourceCardFavicon),      QColor(0, 0, 0, 221),          Qt::white},
    {E(tableBorder),            0xBDBDBD,                      0xBDBDBD},
    {E(tableScrollTrack),       QColor(128, 128, 128, 45),     QColor(128, 128, 128, 45)},
    {E(tableScrollThumb),       QColor(128, 128, 128, 160),    QColor(128, 128, 128, 160)},
    {E(imageSpinner),           0x1DA1F2,                      0x1DA1F2},
    {E(imageBrokenBackground),  0xEEEEEE,                      0x212121},
    {E(imageBrokenIcon),        0x757575,                      0xBDBDBD},
    {E(tablePlaceholder),       0x9E9E9E,                      0x9E9E9E},
    {E(typingShimmerBase),      0xE0E0E0,                      0xE0E0E0},
    {E(typingShimmerHighlight), 0xF5F5F5,                      0xF5F5F5},
    {E(answerErrorBorder),      0xF44336,                      0xF44336},
    {E(answerErrorBackground),  0xFFEBEE,                      0xFFEBEE},
    {E(answerErrorText),        0xB71C1C,                      0xB71C1C},
    // The account pages: form fields, links, the password strength meter.
    {E(socialButton),           0xF2F2F2,                      0xF2F2F2},
    {E(socialButtonText),       0x5A5A5C,                      0x5A5A5C},
    {E(socialSeparator),        0xDCDCE1,                      0xDCDCE1},
    {E(fieldBorder),            0xDCDCE1,                      0xDCDCE1},
    {E(fieldErrorBorder),       0xFF0000,                      0xFF0000},
    {E(fieldHint),              0xABB0BC,                      0xABB0BC},
    {E(fieldFill),              QColor(0, 0, 0, 0x0A),         QColor(255, 255, 255, 0x1A)},
    {E(accountLink),            0xA2104B,                      0xA2104B},
    // " Sign Up" keeps its given colour; the " Login" links are lighter in the dark look, to read on its page.
    {E(loginLink),              0xA2104B,                      0xE0528A},
    {E(passwordToggle),         0xB4B4B4,                      0xB4B4B4},
    {E(strengthWeak),           0xEB3E17,                      0xEB3E17},
    {E(strengthMedium),         0xE9970A,                      0xE9970A},
    {E(strengthStrong),         0x4CAF50,                      0x4CAF50},
    {E(strengthOff),            0xF5F5F5,                      0xF5F5F5},
    {E(strengthLabel),          0x5A5B63,                      0x5A5B63},
    // Voice mode.
    {E(voiceStop),              0xE53935,                      0xE53935},
    // Cashback: the withdraw and the history & payout pages.
    {E(cashbackCard),           Qt::white,                     0x1E1A24},
    {E(cashbackCardBorder),     0xE4E7EC,                      0x3A3145},
    {E(cashbackNote),           0xF1F2F4,                      0x29232F},
    {E(cashbackTableHeader),    0xE8EDF7,                      0x2E2739},
    {E(cashbackRowOdd),         Qt::white,                     0x15101B},
    {E(cashbackRowEven),        0xF5F7FB,                      0x211A29},
    {E(cashbackPending),        0xED933F,                      0xED933F},
    {E(cashbackAvailable),      0x18AE81,                      0x18AE81},
    {E(cashbackApproved),       0x18AE81,                      0x18AE81},
    {E(cashbackDeclined),       0xDC3545,                      0xDC3545},
    {E(cashbackOtherStatus),    Qt::black,                     Qt::white},
    {E(cashbackResend),         0xDC3545,                      0xDC3545},
    {E(onCashbackResend),       Qt::white,                     Qt::white},
    // The style questionnaire: the question cards, the choice chips and cards, a chosen one.
    {E(styleCard),              0xF5F5F7,                      QColor(255, 255, 255, 20)},
    {E(styleCardBorder),        0xE2E2E6,                      QColor(255, 255, 255, 40)},
    {E(styleChip),              Qt::white,                     QColor(255, 255, 255, 8)},
    {E(styleChipBorder),        0xD6D6DC,                      QColor(255, 255, 255, 60)},
    {E(styleChosen),            QColor(0, 0, 0, 30),           QColor(255, 255, 255, 40)},
    {E(styleChosenBorder),      Qt::black,                     Qt::white},
  };
  // clang-format on
  return rows;
}

#undef E

namespace {
// Builds a complete theme for one look. The colour fields start as invalid QColors and get their
// values here only through the table, so a field that has no row would stay invalid, and
// QColor::name() writes an invalid colour as #000000. The radii are not touched: both looks keep
// the defaults from the struct (12, 8, 100 and 8), so a radius that should differ by look would
// have to be set in this function.
AppTheme makeTheme(bool dark) {
  AppTheme t;
  // The theme records its own look, so code that holds only an AppTheme can still tell which one
  // it has. The same flag picks the table column and the widget colours below; the three have to
  // agree.
  t.dark = dark;
  // Only the family name is stored. Neither palette() nor styleSheet() passes it on, so the font
  // has to be applied separately, and Qt substitutes another family when this one is not
  // available.
  t.fontFamily = QStringLiteral("ProductSans");
  // Takes one column for the whole theme. With dark false, pageBackground becomes white and
  // textColor black; with dark true they become 0x0C0015 and white. Entries that look the same in
  // both themes still carry two values in their row, so changing only one of them makes the looks
  // differ.
  applyThemeRows(t, AppThemes::table(), dark);
  // The answer widgets' colours form a nested struct with its own light and dark sets, which the
  // rows above do not list. They are copied in as a whole; without this line they would keep the
  // struct's defaults in both looks.
  t.answerWidgets = dark ? AnswerWidgetColors::dark() : AnswerWidgetColors::light();
  return t;
}
}  // namespace

// The static is built on the first call, and C++ guarantees that this happens once even if several
// threads arrive together. Later calls return the same object, so the reference can be kept
// without copying the large struct. A kept reference stays with the light look, however: after a
// switch the caller has to fetch the other theme, since nothing here changes an existing one in
// place.
const AppTheme& AppThemes::lightTheme() {
  static const AppTheme t = makeTheme(false);
  return t;
}
// Has a static of its own, separate from the light one, so both themes can exist side by side and
// a widget can draw in either look at the same time. The dark theme is not built until something
// asks for it.
const AppTheme& AppThemes::darkTheme() {
  static const AppTheme t = makeTheme(true);
  return t;
}

// Keeps the alpha of a colour, which the plain hex form would lose. The light menuHover gives
// "#e9ecef", while scrollThumb, with alpha 140, gives "rgba(128, 128, 128, 140)". The alpha is
// written on Qt's scale of 0 to 255, not as the fraction from 0 to 1 used in web CSS, so the text
// is meant for Qt style sheets.
QString AppTheme::css(const QColor& color) {
  // HexRgb writes only red, green and blue, so this short form is limited to fully opaque colours.
  // Even alpha 254 takes the rgba branch.
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  // Each arg() call fills the lowest marker still left, so the calls must stay in the order red,
  // green, blue, alpha. The inserted values are plain integers and can't introduce new markers for
  // the calls that follow.
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

// Maps the theme's entries onto Qt's colour roles, for controls and parts that the style sheet
// does not colour. The three-step order matters: start from a default palette, set the general
// colours, then override the disabled ones. A fresh palette is returned each time, and changing it
// does not affect the theme.
QPalette AppTheme::palette() const {
  // Roles that are not set below, such as the bevel shades Light, Mid and Dark, keep whatever a
  // default-constructed QPalette provides.
  QPalette p;
  // setColor without a group writes the role for the active, inactive and disabled states alike. A
  // window that loses focus therefore keeps its colours.
  p.setColor(QPalette::Window, pageBackground);
  p.setColor(QPalette::WindowText, textColor);
  p.setColor(QPalette::Base, pageBackground);
  // Alternate rows in item views use this role. In the light look surface and pageBackground are
  // both white, so the stripes can't be seen; in the dark look 0x121212 stands against 0x0C0015.
  p.setColor(QPalette::AlternateBase, surface);
  p.setColor(QPalette::Text, textColor);
  p.setColor(QPalette::Button, pageBackground);
  p.setColor(QPalette::ButtonText, textColor);
  // Tooltips get the same two entries in the style sheet's QToolTip rule. Change both places
  // together, or the result depends on which of them a tooltip follows.
  p.setColor(QPalette::ToolTipBase, popupBackground);
  p.setColor(QPalette::ToolTipText, textColor);
  p.setColor(QPalette::PlaceholderText, icons);
  // Selected text is white on 0x1DA1F2 in both looks. The white below is fixed rather than taken
  // from the table, so a new inputFocused value has to stay dark enough for white text.
  p.setColor(QPalette::Highlight, inputFocused);
  p.setColor(QPalette::HighlightedText, Qt::white);
  // The role takes the focus colour, 0x1DA1F2, and not the theme's link entry, 0x0183FF. Editing
  // the link row therefore leaves links drawn from the palette unchanged.
  p.setColor(QPalette::Link, inputFocused);
  p.setColor(QPalette::BrightText, onError);
  // These three lines must come after the general ones: a later setColor without a group would
  // overwrite the disabled state again. Text, WindowText and ButtonText cover input fields, labels
  // and buttons, so all of them fade to the same grey, 0xA4A4A4 in either look.
  p.setColor(QPalette::Disabled, QPalette::Text, raisedDisabled);
  p.setColor(QPalette::Disabled, QPalette::WindowText, raisedDisabled);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, raisedDisabled);
  return p;
}

// Fills a template with this theme's colours and radii. Raised buttons are matched by a dynamic
// property: a QPushButton needs "raised" set to true, and if that changes after the widget was
// styled, it has to be polished again. Their 24px radius is half the 48px minimum height, which
// gives fully round ends; the theme's raisedRadius is not used here. Input fields have a
// transparent background, so they show what lies behind them. The 30px minimum keeps a scroll
// bar's thumb large enough to grab on very long pages.
QString AppTheme::styleSheet() const {
  // Drops the alpha, which is harmless for the entries passed to it because their rows are opaque
  // in both looks. If one of them becomes translucent, it has to go through css() instead, as
  // scrollThumb does; here that one would turn into a solid #808080.
  auto c = [](const QColor& col) { return col.name(QColor::HexRgb); };
  // The first arg() call fills %1 to %9 in one pass, replacing every occurrence, so %2 (textColor)
  // reaches menus, fields and tooltips. That leaves %10 and %11 as the lowest markers for the
  // second call: raisedDisabled and scrollThumb. Arguments are matched by position, so a new value
  // should be %12 and come last in the second call. In the light look the text begins "QMenu {
  // background: #ffffff; color: #000000; border-radius: 12px". A percent sign followed by a digit
  // anywhere in the rules would be taken for a marker.
  return QStringLiteral(
             "QMenu { background: %1; color: %2; border-radius: %3px; padding: 4px; }"
             "QMenu::item:selected { background: %4; }"
             "QLineEdit, QTextEdit, QPlainTextEdit { border: 1px solid %5; border-radius: %6px; background: "
             "transparent; color: %2; }"
             "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border-color: %7; }"
             "QPushButton[raised=\"true\"] { background: %8; color: %9; border: none; border-radius: 24px; min-width: "
             "50px; min-height: 48px; padding: 0 16px; }"
             "QPushButton[raised=\"true\"]:disabled { background: %10; }"
             "QToolTip { background: %1; color: %2; }"
             // Thin bars without arrows, in the look's own thumb colour, wherever a page scrolls.
             "QScrollBar:vertical { width: 8px; background: transparent; margin: 0px; }"
             "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0px; }"
             "QScrollBar::handle { background: %11; border-radius: 4px; }"
             "QScrollBar::handle:vertical { min-height: 30px; } QScrollBar::handle:horizontal { min-width: 30px; }"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; }"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
      .arg(c(popupBackground), c(textColor), QString::number(popupRadius), c(menuHover), c(inputEnabled),
           QString::number(inputRadius), c(inputFocused), c(raisedBackground), c(raisedForeground))
      .arg(c(raisedDisabled), css(scrollThumb));
}
