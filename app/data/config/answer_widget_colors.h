// The colours of the answer's widgets (places, offers, image results, research and canvas cards),
// one set per theme, held by AppTheme (answerWidgets) like its other named entries. Views take them
// from the current theme and never write colours of their own.
#pragma once

#include <QColor>

#include "app/data/config/theme_row.h"

struct AnswerWidgetColors {
  QColor text;        // texts on the page
  QColor mutedText;   // secondary texts
  QColor cardBorder;  // the border of a place card and of the research card
  QColor placeCardBackground;
  QColor placeButtonFill, placeButtonText;  // "Direction", "Website", "Call"
  QColor mapBackground;                     // behind the tiles while they load
  QColor markerFill, markerBorder, markerText;
  QColor switchThumb, switchTrack, switchSelectedText, switchText;
  QColor tooltipBackground;
  QColor collageBackground, collageBorder;
  QColor productCard, productText, productButtonFill, productButtonText;
  QColor imageCard;                      // behind a picture of the Images tab
  QColor shimmerBase, shimmerHighlight;  // a picture that is loading
  QColor errorIcon;
  QColor viewerBackground, viewerText, viewerSelection;  // the full-screen viewer
  QColor researchCardBorder;                             // the research and canvas card
  QColor panelBackground, panelBarrier, editorFrame, toolbarHover, toolbarChecked;
  QColor focusRing;

  static AnswerWidgetColors light();
  static AnswerWidgetColors dark();
  // Every entry with its light and its dark value.
  static std::span<const ThemeRow<AnswerWidgetColors>> table();
};

// The set of the theme applied now.
const AnswerWidgetColors& answerColors();
