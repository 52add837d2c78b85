// The application's modal dialogs: a yes/no confirmation and a frame for custom content. They
// open over the whole window without a nested event loop; the awaitable forms complete when the
// dialog closes.
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QMargins>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/data/config/app_themes.h"

class QVBoxLayout;
namespace widgets {
class ModalOverlay;
}

// The rounded card a dialog's content sits in.
class DialogFrame : public QWidget {
  Q_OBJECT
 public:
  DialogFrame(QWidget* content, const QColor& background, qreal radius, QWidget* parent = nullptr);
  void setBackground(const QColor& color);
  QColor background() const { return background_; }
  // The width the frame asks for (0: its content's).
  void setPreferredWidth(int width);
  QWidget* content() const { return content_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* content_;
  QColor background_{};
  qreal radius_;
  int preferredWidth_ = 0;
};

class AppDialogs {
 public:
  // How a dialog is framed and placed.
  // The least width of a dialog where the window has room for it.
  static constexpr int kDialogMinWidth = 300;

  struct Frame {
    std::optional<QColor> backgroundColor{};  // none: the theme's dialogFrame
    qreal radius = 12;
    bool barrierDismissible = true;  // a tap outside closes it
    bool backDismissible = true;     // the back action (Escape) closes it
    bool fillWidth = false;          // as wide as the insets allow
    int preferredWidth = 0;          // 0: the content's own width
    // Least distance from the window edges, given the window's size (none: 40 at the sides, 24
    // above and below).
    std::function<QMargins(const QSize&)> insets{};
    qreal backdropBlurSigma = 0;
    QColor barrierColor = AppThemes::lightTheme().dialogBarrier;
    int layer = 10;
  };

  // A yes/no question. Completes with true only when the confirm button was pressed; "Cancel",
  // the close icon and a tap outside give false.
  static QCoro::Task<bool> showConfirmationDialog(QString title, std::optional<QString> message = std::nullopt,
                                                  QString confirmButtonText = QStringLiteral("Confirm"),
                                                  QWidget* context = nullptr);
  // The same without awaiting: `onResult` receives the answer when the dialog closes.
  static widgets::ModalOverlay* openConfirmationDialog(const QString& title, const std::optional<QString>& message,
                                                       const QString& confirmButtonText = QStringLiteral("Confirm"),
                                                       std::function<void(bool)> onResult = {},
                                                       QWidget* context = nullptr);

  // `content` in the dialog frame; completes with the value the dialog was closed with (an
  // invalid QVariant when it was dismissed). The content closes it with closeDialog(this, value).
  static QCoro::Task<QVariant> showCustomDialog(QWidget* content, std::optional<QColor> backgroundColor = std::nullopt,
                                                bool barrierDismissible = true, QWidget* context = nullptr);
  static widgets::ModalOverlay* openCustomDialog(QWidget* content, std::optional<QColor> backgroundColor = std::nullopt,
                                                 bool barrierDismissible = true, QWidget* context = nullptr);

  // Opens `content` framed as `frame` says, on the window of `context` (none: the application window).
  static widgets::ModalOverlay* openDialog(QWidget* content, Frame frame, QWidget* context = nullptr);
  // Completes with the result `dialog` closes with.
  static QCoro::Task<QVariant> result(widgets::ModalOverlay* dialog);

  // Closes the dialog that `inside` lies in; false when it lies in none.
  static bool closeDialog(QWidget* inside, const QVariant& result = {});
  // Closes the topmost dialog of the application window; false when none is open.
  static bool closeTopDialog(const QVariant& result = {});

  static QColor frameColor();  // the theme's dialogFrame
};
