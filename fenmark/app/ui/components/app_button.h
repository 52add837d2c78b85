// The module's button: raised, with fully rounded ends, its text centred in the given colours;
// grey and inert while disabled.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

namespace fenmark {

class AppButton : public QAbstractButton {
  Q_OBJECT
 public:
  // Colours not given follow the theme: the accent and the text on it.
  AppButton(const QString& text, std::function<void()> onTap, QWidget* parent = nullptr,
            std::optional<QColor> background = std::nullopt, std::optional<QColor> textColor = std::nullopt,
            QSize minimumSize = QSize(-1, 48), bool disabled = false);

  void setDisabledFlag(bool disabled);
  bool disabledFlag() const { return !isEnabled(); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> background_, textColor_;
  QSize minimum_;
};

}  // namespace fenmark
