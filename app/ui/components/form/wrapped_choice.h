// A check box or radio button whose text wraps: the indicator and, beside it, a label that runs
// onto as many lines as the width needs (a plain button's text never wraps). A tap on the label
// works as a tap on the button.
#pragma once

#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;
struct TextStyle;

// The row of `button` (given no text; its accessible name becomes `text`) and its label.
QWidget* wrappedChoice(QAbstractButton* button, const QString& text, const TextStyle& style);
// The label of a row made by wrappedChoice.
QLabel* choiceLabel(QAbstractButton* button);
// Colours of the indicator that stand out on the page in either theme.
void applyChoiceLook(QAbstractButton* button);
