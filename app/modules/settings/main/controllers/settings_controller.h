// The settings screen's state: the rows of its four categories, the Dark Mode switch, the
// category shown in the dialog and the title taps that open the log viewer.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <memory>

#include "app/modules/settings/main/models/settings_list_model.h"
#include "app/modules/settings/repository/settings_repository.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class ThemeService;

class SettingsController : public reactive::Controller {
  Q_OBJECT
 public:
  // `repository` (taken): the chats deletion call; none: the backend's.
  explicit SettingsController(std::unique_ptr<SettingsRepository> repository = {});
  ~SettingsController() override;

  int tapCount = 0;
  reactive::RxList<SettingsListModel> generalSettings;
  reactive::RxList<SettingsListModel> rewardsSettings;
  reactive::RxList<SettingsListModel> accountSettings;
  reactive::RxList<SettingsListModel> quickLinksSettings;
  reactive::Rx<bool> darkMode{false};
  reactive::Rx<bool> showCoinsHistory{true};
  reactive::Rx<int> selectedCategory{0};
  const QStringList categories{QStringLiteral("General"), rewardsTitle(), QStringLiteral("Account"),
                               QStringLiteral("Quick Links")};

  static QString rewardsTitle() { return QStringLiteral("Rewards"); }
  // The profile pages the quick links push.
  enum class Screen { about, terms, privacy, contact };
  Q_ENUM(Screen)

  void onInit() override;
  // The rows of selectedCategory (none for an index outside 0 to 3).
  QList<SettingsListModel> selectedSettings() const;

  // The Dark Mode switch was turned on or off: applies and stores the theme.
  void setDarkMode(bool on);
  // Asks first; then deletes every saved chat and says whether that worked.
  QCoro::Task<> deleteAllChats();
  // A tap on the phone page's title; the fifth opens the log viewer.
  void openLogViewer();

 signals:
  // A row opens a page on the root navigator: the dialog form closes first.
  void leaving();
  // The screen pushes the log viewer / a profile page.
  void logViewerRequested();
  void screenRequested(SettingsController::Screen screen);

 private:
  void _buildSettingsForDesktop();
  void openRoute(const QString& route);
  void openScreen(Screen screen);

  std::unique_ptr<SettingsRepository> repository_;
  ThemeService* themeService_;
};
