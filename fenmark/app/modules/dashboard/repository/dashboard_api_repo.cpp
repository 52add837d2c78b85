/*
 * Builds a multipart form from the room photo and the chosen options, posts it, and sorts the
 * answer into a model or a toast. The helpers read the file and report a failure by throwing; the
 * coroutine catches that along with network and parsing exceptions, so each failing path ends in
 * one toast and an empty optional.
 */
#include "fenmark/app/modules/dashboard/repository/dashboard_api_repo.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <stdexcept>

#include "app/utils/common_toast.h"
#include "fenmark/app/data/local/local_store.h"
#include "fenmark/app/data/remote/api_service.h"
#include "fenmark/app/utils/logger.h"

namespace fenmark {
namespace {
constexpr int kErrorToast = 2;

QByteArray readAll(const QString& path) {
  QFile file(path);
  // An unreadable photo throws here, before anything is posted, and the catch in generateImage
  // turns it into the general failure toast.
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
  return file.readAll();
}

// The form of one design request, in the order the backend reads it.
FormMap designForm(const QString& photoPath, const QString& roomType, const std::optional<QString>& theme) {
  const QString fileName = QFileInfo(photoPath).fileName();
  const QString suffix = QFileInfo(photoPath).suffix();
  // The content type comes from the part after the last dot of the name: "room.png" is sent as
  // "image/png".
  MultipartFile photo{readAll(photoPath), fileName, QStringLiteral("image/") + suffix};
  const auto& user = UserProvider::user();
  FormMap form;
  form.append({QStringLiteral("imageFenmark"), QVariant::fromValue(photo)});
  form.append({QStringLiteral("room_type"), roomType});
  // The uid key is sent even when no user or uid is known, with an empty value; theme, in
  // contrast, is left out when not chosen.
  form.append({QStringLiteral("uid"), user && user->uid ? *user->uid : QString()});
  if (theme) form.append({QStringLiteral("theme"), *theme});
  return form;
}
}  // namespace

// The parameters are taken by value because the coroutine can suspend at the post, after the
// caller's own strings are gone.
QCoro::Task<std::optional<ImageDesignModel>> DashboardApiRepo::generateImage(QString photoPath, QString roomType,
                                                                             std::optional<QString> theme) {
  const QString failed = QString::fromLatin1(kFailedMessage);
  try {
    FormMap form = designForm(photoPath, roomType, theme);
    const QString path = QStringLiteral("app/redesign");
    const ApiResponse reply = co_await APIService::instance().post(std::move(form), path);
    if (isOk(reply)) {
      if (!reply.data.isObject() && !reply.data.isArray()) {
        // A text body: the backend's own words, or its answer for a picture it could not take.
        const QString text = QString::fromUtf8(reply.body).trimmed();
        MyToast::myShowToast(
            text == QLatin1String(kInvalidImageReply) ? QString::fromLatin1(kInvalidImageMessage) : text, kErrorToast);
        co_return std::nullopt;
      }
      const QJsonObject body = reply.data.toObject();
      // Only a JSON boolean true passes; a missing key, the number 1 or the string "true" falls
      // through to the failure toast, as does an array body, which toObject() turns into an empty
      // object.
      if (body.value(QStringLiteral("status")) == QJsonValue(true)) {
        ImageDesignModel model = ImageDesignModel::fromJson(body);
        // A success without an address has nothing to show.
        if (model.image && !model.image->trimmed().isEmpty()) co_return model;
      }
      MyToast::myShowToast(failed, kErrorToast);
      logE(failed);
      co_return std::nullopt;
    }
    const QJsonObject body = reply.data.toObject();
    // toString() yields an empty string for a missing or non-text value, so the wording falls from
    // "message" to "response" to the fixed text.
    QString message = body.value(QStringLiteral("message")).toString();
    if (message.isEmpty()) message = body.value(QStringLiteral("response")).toString();
    MyToast::myShowToast(message.isEmpty() ? failed : message, kErrorToast);
    co_return std::nullopt;
  } catch (const std::exception& e) {
    MyToast::myShowToast(failed, kErrorToast);
    logE(failed + QStringLiteral(" ") + QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}

}  // namespace fenmark
