/*
 * Builds the query strings for a saved thread and runs two backend calls on it: fetching its share
 * record and downloading a document of an answer. The queries take the user and the login state
 * from UserProvider at the moment of the call, so they should be built afresh for each request.
 * shareRecord() starts from threadQuery(), while downloadDocument() first has the backend make the
 * document and then fetches it by the name it got back.
 */
#include "app/data/services/thread_calls.h"

#include <QJsonValue>
#include <QUrl>
#include <exception>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/repository/document_repo.h"
#include "app/utils/common_toast.h"
#include "app/utils/error_text.h"
#include "app/utils/string_ext.h"

namespace thread_calls {

namespace {
// The encoded form is pure ASCII, so fromLatin1() loses nothing. A separator inside a value cannot
// split the query: "a&b" becomes "a%26b".
QString enc(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }
// Empty without a user or a uid; the queries then still carry the `uid` key, with no value.
QString uid() {
  const auto& user = UserProvider::user();
  return user && user->uid ? *user->uid : QString();
}
}  // namespace

QString threadQuery(const QString& chatId) {
  // The login state travels as an encrypted "1" or "0", which is percent-encoded only afterwards.
  const QString auth = StringExt::encrypted(UserProvider::isLoggedIn() ? QStringLiteral("1") : QStringLiteral("0"));
  return QStringLiteral("?&key=") + enc(GeneralProvider::encryptedIpAddress()) + QStringLiteral("&auth=") + enc(auth) +
         QStringLiteral("&share=&uid=") + enc(uid()) + QStringLiteral("&chatId=") + enc(chatId);
}

QString deleteQuery(const QString& chatId) {
  // The key is all lower case here, unlike `chatId` in threadQuery().
  return QStringLiteral("?uid=") + enc(uid()) + QStringLiteral("&chatid=") + enc(chatId);
}

QCoro::Task<std::optional<QJsonObject>> shareRecord(QString chatId) {
  try {
    const QString path =
        QStringLiteral("setSharedContent") + threadQuery(chatId) + QStringLiteral("&request_source=windows");
    const QJsonValue reply = co_await ApiClient::instance().get(path);
    if (reply.isUndefined() || reply.isNull()) {
      MyToast::myShowToast(QStringLiteral("Something went wrong"));
      co_return std::nullopt;
    }
    const QJsonValue status = reply.toObject().value(QLatin1String("status"));
    // A missing status is not a boolean either. The throw lands in the catch below and so ends in
    // the "Can't load this conversation" toast.
    if (!status.isBool()) throw std::runtime_error("the share reply's status is not a boolean");
    if (status.toBool()) co_return reply.toObject();
    const QString message = reply.toObject().value(QLatin1String("message")).toString();
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Something went wrong") : message);
    co_return std::nullopt;
  } catch (const std::exception& e) {
    logE(QStringLiteral("❌ Error in setSharedContentApi: ") + errorText(e), QStringLiteral("📍 Stacktrace: "));
  }
  // The view that waits for the record closes its overlay when this returns.
  MyToast::myShowToast(QStringLiteral("Can't load this conversation"));
  co_return std::nullopt;
}

QCoro::Task<> downloadDocument(QString answer, QString prompt, QString format) {
  // A named request: GCC's coroutines mishandle a braced temporary inside co_await.
  DownloadPromptReq request{prompt, answer, format};
  const std::optional<QString> name = co_await DocumentRepository::requestDocument(std::move(request));
  if (!name) {
    // Nothing to fetch: the user still hears that the download did not happen.
    MyToast::myShowToast(QStringLiteral("Cannot download the chat at the moment"), 2);
    co_return;
  }
  const QString path = DocumentRepository::downloadPath(*name);
  logD(QStringLiteral("url ") + path);
  // The save name keeps only the last part of the server's name: never a folder of its choosing.
  QString saveName = *name;
  // Backslashes are turned first so that one split serves both separators: "a\b/c.pdf" becomes
  // "a/b/c.pdf" and then "c.pdf". The fetch path above still uses the full name.
  saveName.replace(u'\\', u'/');
  saveName = saveName.section(u'/', -1);
  co_await ApiClient::instance().downloadAndSaveFile(path, saveName, format);
  logD(QStringLiteral("download response"));
}

}  // namespace thread_calls
