// The page "/explore-gpt": the built-in tools as cards, the drive (ZUR Uzire) and the room
// design (Fenmark). The drive card opens a small dialog with four ways into the drive; the
// Fenmark card opens the design dashboard above this page.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/data/config/app_enums.h"

class QAbstractButton;
class QBoxLayout;
class ExploreGptController;
namespace widgets {
class ModalOverlay;
}

class ExploreGptView : public QWidget {
  Q_OBJECT
 public:
  explicit ExploreGptView(QWidget* parent = nullptr);
  QAbstractButton* driveCard() const { return driveCard_; }
  QAbstractButton* fenmarkCard() const { return fenmarkCard_; }

  // The drive dialog, on this page's window.
  widgets::ModalOverlay* openDriveDialog();
  // Closes the drive dialog, opens the drive on `type`'s tab in place of this page.
  void onIconTap(DriveType type);

  // The gradient badge with a white icon.
  static QWidget* _buildIcon(const QString& iconAsset, const QList<QColor>& colors, QWidget* parent);
  // The side margin of the drive dialog for a window of `size` (-1: the dialog's own margins).
  static int driveDialogMargin(const QSize& size);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QAbstractButton* _buildCard(const QList<QColor>& colors, const QString& description, const QString& iconAsset,
                              const QString& title);
  QBoxLayout* cardsLayout_ = nullptr;
  QAbstractButton* driveCard_;
  QAbstractButton* fenmarkCard_;
  QPointer<widgets::ModalOverlay> dialog_;
};
