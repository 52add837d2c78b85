/*
 * Splits a check box or radio button into its bare indicator and a word-wrapping label, side by
 * side in a new row. A left click on the label becomes button->click(), so the checked state and
 * signals stay with the button, which keeps a pointer to its label in a dynamic property.
 */
#include "app/ui/components/form/wrapped_choice.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "app/data/config/app_themes.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

namespace {
class ChoiceLabel : public QLabel {
 public:
  ChoiceLabel(const QString& text, QAbstractButton* button) : QLabel(text), button_(button) {
    setWordWrap(true);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release must fall inside the label, so dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && button_ && rect().contains(event->position().toPoint())) button_->click();
    QLabel::mouseReleaseEvent(event);
  }

 private:
  QPointer<QAbstractButton> button_;
};
}  // namespace

void applyChoiceLook(QAbstractButton* button) {
  const AppTheme& t = currentTheme();
  QPalette p = button->palette();
  p.setColor(QPalette::Base, t.formFill);
  p.setColor(QPalette::Window, t.pageBackground);
  p.setColor(QPalette::Text, t.textColor);
  p.setColor(QPalette::WindowText, t.textColor);
  p.setColor(QPalette::ButtonText, t.textColor);
  button->setPalette(p);
}

QWidget* wrappedChoice(QAbstractButton* button, const QString& text, const TextStyle& style) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  button->setText(QString());
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  auto* label = new ChoiceLabel(text, button);
  label->setFont(style.font());
  button->setProperty("choiceLabel", QVariant::fromValue<QObject*>(label));
  layout->addWidget(button, 0, Qt::AlignTop);
  layout->addWidget(label, 1);
  applyChoiceLook(button);
  // The palette holds copies of the theme's colours, so a theme change needs them filled in again.
  followTheme(button, [button] { applyChoiceLook(button); });
  return row;
}

// Gives nullptr for a button that has not been through wrappedChoice, as the property is then
// unset.
QLabel* choiceLabel(QAbstractButton* button) {
  return qobject_cast<QLabel*>(button->property("choiceLabel").value<QObject*>());
}
