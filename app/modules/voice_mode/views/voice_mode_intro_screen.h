// The introduction to voice mode: what it does, the small print and "Continue", which replaces
// this page with the voice page on the main navigator. The close button goes one step back.
#pragma once

#include <QWidget>

class QAbstractButton;
class QBoxLayout;

class VoiceModeIntroScreen : public QWidget {
  Q_OBJECT
 public:
  explicit VoiceModeIntroScreen(QWidget* parent = nullptr);

  QAbstractButton* closeButton() const { return close_; }
  QAbstractButton* continueButton() const { return continue_; }
  // The side margin the column has at the current width.
  int sideMargin() const;

  // Opens the introduction on the main navigator (the page name is only for its stack).
  static void open();
  static inline const QString kPageName = QStringLiteral("/voice-mode-intro");

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _applyTheme();
  QAbstractButton* close_ = nullptr;
  QAbstractButton* continue_ = nullptr;
  QBoxLayout* outer_ = nullptr;
};
