#include "app/data/config/answer_widget_colors.h"

#include "app/data/config/theme_service.h"

AnswerWidgetColors AnswerWidgetColors::light() {
  AnswerWidgetColors c;
  c.text = Qt::black;
  c.mutedText = QColor(0x5F5F5F);
  c.cardBorder = QColor(0, 0, 0, 138);
  c.placeCardBackground = Qt::white;
  c.placeButtonFill = Qt::black;
  c.placeButtonText = Qt::white;
  c.mapBackground = QColor(0xE0E0E0);
  c.markerFill = QColor(0xF44336);
  c.markerBorder = Qt::white;
  c.markerText = Qt::white;
  c.switchThumb = Qt::black;
  c.switchTrack = Qt::white;
  c.switchSelectedText = Qt::white;
  c.switchText = Qt::black;
  c.tooltipBackground = Qt::black;
  c.collageBackground = Qt::white;
  c.collageBorder = QColor(0xDDDDDD);
  c.collageBorder.setAlphaF(0.4);
  c.productCard = QColor(0xF6F6F6);
  c.productText = QColor(0x1F1F1F);
  c.productButtonFill = QColor(0x0C0015);
  c.productButtonText = Qt::white;
  c.imageCard = Qt::white;
  c.shimmerBase = QColor(0x9E9E9E);
  c.shimmerHighlight = QColor(0x424242);
  c.errorIcon = QColor(0x9E9E9E);
  c.viewerBackground = Qt::black;
  c.viewerText = Qt::white;
  c.viewerSelection = QColor(0x2196F3);
  c.researchCardBorder = QColor(0x0C0015);
  c.panelBackground = Qt::white;
  c.panelBarrier = QColor(0, 0, 0, 138);
  c.editorFrame = QColor(0xECECEC);
  c.toolbarHover = QColor(0, 0, 0, 18);
  c.toolbarChecked = QColor(0, 0, 0, 36);
  c.focusRing = QColor(0x0183FF);
  return c;
}

AnswerWidgetColors AnswerWidgetColors::dark() {
  AnswerWidgetColors c = light();
  c.text = Qt::white;
  c.mutedText = QColor(0xB8B8B8);
  c.cardBorder = QColor(255, 255, 255, 138);
  c.placeCardBackground = QColor(255, 255, 255, 18);
  c.placeButtonFill = Qt::white;
  c.placeButtonText = Qt::black;
  c.switchThumb = Qt::white;
  c.switchTrack = Qt::black;
  c.switchSelectedText = Qt::black;
  c.switchText = Qt::white;
  c.collageBackground = Qt::black;
  c.collageBorder = QColor(0x3A3145);
  c.collageBorder.setAlphaF(0.4);
  c.productCard = QColor(0x121212);
  c.productText = Qt::white;
  c.productButtonFill = Qt::white;
  c.productButtonText = Qt::black;
  c.imageCard = QColor(0x0C0015);
  c.researchCardBorder = Qt::white;
  c.panelBackground = Qt::black;
  c.editorFrame = QColor(0x3A3145);
  c.toolbarHover = QColor(255, 255, 255, 28);
  c.toolbarChecked = QColor(255, 255, 255, 48);
  return c;
}

const AnswerWidgetColors& answerColors() { return appTheme().answerWidgets; }
