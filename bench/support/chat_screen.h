// What the benchmarks of the chat screen share: the client started as the application starts it
// (store, user, API client, fonts, theme), and the chat screen itself in a window of its own.
// Header only: bench_support does not link the application library.
#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QTemporaryDir>
#include <memory>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "app/utils/common_toast.h"
#include "bench/support/bench_support.h"
#include "platform/reactive/deps.h"

namespace bench {

// Before the application object: the platform (`fallback` unless QT_QPA_PLATFORM says), one
// wake-up and one sleep per turn of the event loop (BusyMeter), a data folder of the run's own.
inline void prepareChatEnvironment(const QTemporaryDir& data, const char* fallback = "offscreen") {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", fallback);
  qputenv("QT_NO_GLIB", "1");
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
}

// After it: what start-up does before the chat screen can show.
inline void startChatClient() {
  QLoggingCategory::setFilterRules(QStringLiteral("varnel.chat.debug=false"));
  AppSettings::reload();
  initLogger();
  QCoro::waitFor(_Store::init());
  UserProvider::loadUser();
  ApiClient::initialize({{"Accept", "application/json"}}, {});
  AppTextStyles::registerFonts();
  themeService();
  MyToast::setSink([](const QString&, int) {});
  setAppWindowWidthOverride(1000);
}

// The chat screen of the default tag, shown at a size, with its controller.
struct ChatScreen {
  std::unique_ptr<ChatView> view;
  ChatController* controller = nullptr;
  explicit ChatScreen(int width = 1000, int height = 800) {
    ChatBinding({});
    controller = reactive::Deps::find<ChatController>(QStringLiteral("default"));
    view = std::make_unique<ChatView>(QStringLiteral("default"));
    view->resize(width, height);
    view->show();
    idle(200);
  }
  ~ChatScreen() {
    pending.reset();
    view.reset();
    reactive::Deps::remove<ChatController>(QStringLiteral("default"), true);
    reactive::Deps::remove<ChatHistoryController>({}, true);
  }
  // Asks `question`, the replies coming from `manager`: the reply of the question (nullptr when no
  // request went out).
  FeedReply* ask(FeedManager& manager, const QString& question) {
    controller->streamingServices().setNetworkAccessManager(&manager);
    controller->promptController.set(question);
    controller->promptText.set(question);
    pending = std::make_unique<QCoro::Task<>>(controller->handleSubmit());
    waitUntil([&] { return manager.last != nullptr; }, 5000);
    return manager.last;
  }
  std::unique_ptr<QCoro::Task<>> pending;  // the question asked
  bool settled() const {
    for (auto* s : view->sections())
      if (!s->answerView()->isSettled()) return false;
    return true;
  }
};

}  // namespace bench
