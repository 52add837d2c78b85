// The settings screen: below 600 px a page (the e-mail, "General" and the rewards rows), from
// 600 px the dialog form with the four categories on the left and the chosen one's rows.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/modules/settings/main/models/settings_list_model.h"

class QVBoxLayout;
class SettingsController;
class CustomAppBar;

class SettingsView : public QWidget {
  Q_OBJECT
 public:
  // `controller` is the registered one (found when none is given).
  explicit SettingsView(SettingsController* controller = nullptr, QWidget* parent = nullptr);

  // The drawer's and the chat drawer's way in: a new controller, registered while the screen is
  // up, and the screen as a dialog that a tap outside does not close (a page at phone widths).
  static void openAsDialog();

  bool isPhoneLayout() const { return phone_; }
  CustomAppBar* appBar() const { return appBar_; }
  SettingsController* controller() const { return controller_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void _buildPhone();
  void _buildDesktopContent();
  QWidget* _buildSettingsList(const QList<SettingsListModel>& rows, bool isDesktop = false);
  QWidget* row(const SettingsListModel& model);
  QWidget* header(const QString& icon, const QString& title);
  void pushPage(QWidget* page, const QString& name);

  SettingsController* controller_;
  QVBoxLayout* root_;
  QWidget* body_ = nullptr;
  CustomAppBar* appBar_ = nullptr;
  bool phone_ = false;
  bool built_ = false;
};
