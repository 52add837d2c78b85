// What the drive's painted cards and its card widgets share: the face of a card, and the compact
// button of a card or of a listing's state.
#pragma once

#include <QPainterPath>
#include <QSize>
#include <QString>
#include <functional>

class AppButton;
class QPainter;
class QWidget;

namespace zur_uzire {

// Fills `outline` (rounded by 10) in the theme's card colour and strokes it in the divider's;
// returns the outline, for clipping what is drawn inside.
QPainterPath paintCardFace(QPainter* p, const QRectF& outline);

// A button as wide as its text, at least `minimumSize`, named `name`.
AppButton* compactButton(const QString& text, std::function<void()> onTap, QSize minimumSize, const QString& name,
                         QWidget* parent);

}  // namespace zur_uzire
