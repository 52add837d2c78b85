// The two looks of the application: palettes, colours and the style sheet that carries the
// per-control settings (buttons, menus, fields). The colours are one table, AppThemes::table(),
// that gives each entry its light and its dark value in one row (app_themes.cpp).
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/theme_row.h"

struct AppTheme {
  bool dark = false;
  QString fontFamily;
  QColor pageBackground, appBarBackground, appBarIcons;
  QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface;
  QColor fabBackground, menuHover, snackBarBackground, snackBarAction, icons;
  QColor popupBackground, textColor, plainButtonText, textButtonForeground;
  QColor raisedBackground, raisedForeground, raisedDisabled, unselectedControl;
  QColor inputBorder, inputEnabled, inputFocused, inputError, prefixText;
  int popupRadius = 12, plainButtonRadius = 8, raisedRadius = 100, inputRadius = 8;

  // Forms and the profile pages.
  QColor formFill;         // compact fields and dropdowns
  QColor formBorder;       // their outline
  QColor formLabel;        // floating labels and placeholders
  QColor formText;         // the text of payment fields and chosen dropdown items
  QColor formRequired;     // the pending state: orange border and tick
  QColor formValid;        // the valid state: green border
  QColor formInvalid;      // the invalid state: red border
  QColor fieldOutline;     // the outlined fields of the account-deletion page
  QColor infoPanel;        // the grey panels of the about page
  QColor coverCard;        // the cards on those panels
  QColor divider;          // the FAQ's light grey lines
  QColor closedIcon;       // the FAQ's plus icon
  QColor openIcon;         // the FAQ's minus icon
  QColor dropdownChevron;  // the dropdowns' arrow
  QColor link;             // links in running text
  QColor successBadge;     // the circle of the thank-you dialog
  QColor dialogSurface;    // the thank-you dialog
  // Navigation shell and settings.
  QColor brandStart, brandMiddle, brandEnd;  // the title's gradient
  QColor drawerHighlight;                    // a selected or hovered drawer entry
  QColor onDrawerHighlight;                  // icon and label on that highlight
  QColor mutedIcon;                          // unselected phone tabs and space entries
  QColor badgeBackground, badgeText;         // the coin balance pill
  QColor destructive;                        // "Delete" menu entries
  QColor destructiveButton;                  // the "Delete All" button
  QColor onDestructiveButton;                // its label
  QColor secondaryText;                      // unselected settings categories
  QColor trailingText;                       // the e-mail in the settings rows
  QColor panelBackground;                    // the hover panel
  QColor shadow;                             // the phone bar's and the coin button's shadow
  QColor logBackground, logCard, logText;    // the log viewer (dark in both looks)
  // The gradients of the explore page's tool badges: the drive and the room design.
  QColor toolDriveStart, toolDriveEnd, toolDesignStart, toolDesignEnd;
  QColor onToolBadge;                         // the icon on those gradients
  QColor viewerBackground, viewerForeground;  // the library's full-screen viewer (dark in both looks)
  QColor pictureDim;                          // over a dimmed library picture

  // Named colours of the screens.
  // Shared: the accent of links and focus rings, the inverse of the text.
  QColor accent, inverseText, onAccent;
  QColor brandMiddleOpaque;  // the chat title's gradient, without the shell title's fade
  QColor scrollThumb, hoverOverlay, focusRing;
  // Kinds of messages and text styles that carry a state.
  QColor toastSuccess, toastError, toastInfo, positiveText, warningText, logRequest, logResponse;
  QColor onWarning;  // a label on the warning orange (the "Verify Email" button)
  // Toast cards and the menu card.
  QColor toastBackground, toastBorder, toastText, toastCloseIcon, toastCloseHover, toastShadow;
  QColor menuCardBackground, popupItemHover, popupItemBorder, popupButtonHover;
  // Buttons, switches, the app bar, the drawer button.
  QColor iconButtonBackground, iconButtonBorder, textOnLightFill, textOnDarkFill, buttonShadow;
  QColor switchOnTrack, switchOffTrack, switchOnThumb, switchOffThumb, switchThumbShadow, switchFocusRing;
  QColor appBarDivider, drawerText, drawerFocusRing, loaderText, loaderMask;
  // The prompt field and its attachments.
  QColor promptBorder, promptHint, promptIconBackground, promptIcon, promptSubmit, promptCloseIcon;
  QColor quickChipOutline, quickChipText, quickChipHover;  // the welcome screen's quick-tool pills
  QColor quickToolDivider, quickToolTitle;  // the quick tool's suggestion list: its lines and the grey title
  QColor previewBackground, previewInk;     // the full-window image preview and its buttons
  // The design dashboard: its page and texts, the accent of a selected card and of its filled
  // buttons, a disabled button, the cards' thin border, a selected type pill, the reveal particles.
  QColor designPage, designText, designAccent, designOnAccent, designDisabled, designBorder, designTint, designParticle,
      designLoaderMask;
  QColor promptBadge, promptBadgeIcon, promptBrokenBackground, promptBrokenIcon, promptSpinner, promptCardBorder;
  QColor promptSelection, toolChipFill;
  QColor pdfPaper;  // under a PDF's first page: what the page leaves unpainted
  // Dialogs.
  QColor dialogBarrier, dialogFrame, dialogCloseIcon, dialogCloseHover, dialogCancelBackground;
  QColor loginButton, loginButtonText, limitFrame, limitText, limitButton, limitButtonText;
  QColor shareDivider, shareLinkBorder, forceUpdateShadow, forceUpdateRing, forceUpdateFrame, forceUpdateButton,
      forceUpdateButtonText;
  // The chat: the page's muted fill, the answer's cards, tabs, sources, tables and pictures.
  QColor chatMuted, chatActionIcon, chatActionHover, toEndBackground, toEndIcon, cutOffNote;
  QColor cardText, cardDetail, sourceDetail, cardBorder, followUpBackground, tabChip, tabBorder, faviconFallback,
      sourceCardFavicon;
  QColor tableBorder, tableScrollTrack, tableScrollThumb, imageSpinner, imageBrokenBackground, imageBrokenIcon;
  QColor tablePlaceholder;                           // "Generating table..." before the table shows
  QColor typingShimmerBase, typingShimmerHighlight;  // the bars while the answer is on its way
  QColor answerErrorBorder, answerErrorBackground, answerErrorText;
  // The account pages: form fields, links, the password strength meter.
  QColor socialButton, socialButtonText, socialSeparator;  // the Continue with ... buttons and their "or"
  QColor fieldBorder, fieldErrorBorder, fieldHint, fieldFill, accountLink, passwordToggle;
  QColor loginLink;  // the " Login" links of the sign-up and reset pages (accountLink: " Sign Up")
  QColor strengthWeak, strengthMedium, strengthStrong, strengthOff, strengthLabel;
  // Voice mode.
  QColor voiceStop;  // the stop button while the answer is read out
  // Cashback (the withdraw and the history & payout pages): the balance cards, the grey note box,
  // the tables' header and alternating rows, the amounts and the purchase states.
  QColor cashbackCard, cashbackCardBorder, cashbackNote, cashbackTableHeader, cashbackRowOdd, cashbackRowEven;
  QColor cashbackPending, cashbackAvailable, cashbackApproved, cashbackDeclined, cashbackOtherStatus;
  QColor cashbackResend, onCashbackResend;  // the "Resend Otp" button and its label
  // The style questionnaire: the question cards, the choice chips and cards, a chosen one.
  QColor styleCard, styleCardBorder, styleChip, styleChipBorder, styleChosen, styleChosenBorder;
  // The answer's widgets (places, offers, image results, the viewer); their values are set in
  // answer_widget_colors.cpp, the theme's file for them.
  AnswerWidgetColors answerWidgets;

  QPalette palette() const;
  QString styleSheet() const;
  // A colour as a style sheet value: "#rrggbb", or "rgba(r, g, b, a)" when it is not opaque.
  static QString css(const QColor& color);
};

// The quick tools' own accents (their icons' tint), the same in both looks.
namespace QuickToolAccents {
constexpr QRgb yellow = 0xFFE2C541;
constexpr QRgb blue = 0xFF76D0EB;
constexpr QRgb indigo = 0xFF6C71FF;
constexpr QRgb pink = 0xFFCB8BD0;
constexpr QRgb orange = 0xFFEA8444;
}  // namespace QuickToolAccents

class AppThemes {
 public:
  static const AppTheme& lightTheme();
  static const AppTheme& darkTheme();
  // The dark or the light one: for widgets whose owner hands them the look to draw in.
  static const AppTheme& of(bool dark) { return dark ? darkTheme() : lightTheme(); }
  // Every colour entry with its light and its dark value (the answer's widgets have a table of
  // their own, AnswerWidgetColors::table).
  static std::span<const ThemeRow<AppTheme>> table();
};
