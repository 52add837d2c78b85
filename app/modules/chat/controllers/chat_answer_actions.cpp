#include "app/modules/chat/controllers/chat_answer_actions.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/utils/common_toast.h"

namespace ChatAnswerActions {

QCoro::Task<bool> callLikeDislikeApi(QString answer, QString threadId, QString feedbackType, int position,
                                     QString prompt) {
  try {
    const QString url = ApiUrl::baseUrl() + QStringLiteral("updateLikeDislikeStatus");
    qDebug().noquote() << "URL: " + url;
    const auto& user = UserProvider::user();
    // A JSON text with the keys in this order.
    auto quoted = [](const QString& v) {
      return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    const QString body = QStringLiteral("{\"feedbackType\":%1,\"uid\":%2,\"answer\":%3,\"id\":%4,\"prompt\":%5,\"countNumber\":%6}")
                             .arg(quoted(feedbackType), user && user->uid ? quoted(*user->uid) : QStringLiteral("null"),
                                  quoted(answer), quoted(threadId), quoted(prompt), QString::number(position));
    HttpRequest request;
    request.method = QStringLiteral("POST");
    request.url = QUrl(url);
    request.body = body.toUtf8();
    HttpResponse response = co_await ApiClient::instance().send(std::move(request));
    if (response.statusCode != 200) {
      MyToast::myShowToast(QStringLiteral("Something went wrong, please try again"));
      co_return false;
    }
    const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
    qDebug().noquote() << "response " + QString::fromUtf8(response.body);
    const QJsonValue status = reply.value("status");
    const QString message = reply.value("message").toString();
    if (status == QJsonValue("success") || status == QJsonValue(true)) {
      MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Thank you for your feedback") : message);
      qDebug() << "feedback success";
      co_return true;
    }
    if (message == QLatin1String("User is not logged in")) {
      MyToast::myShowToast(QStringLiteral("Log in to share your feedback with us."));
      co_return false;
    }
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Something went wrong, please try again") : message);
    co_return false;
  } catch (const std::exception& e) {
    qDebug() << "Error in callLikeDislikeApi" << e.what();
  }
  MyToast::myShowToast(QStringLiteral("An error occurred while submitting feedback."));
  co_return false;
}

}  // namespace ChatAnswerActions
