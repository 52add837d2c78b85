/*
 * Maps each space operation to one POST through the shared ApiClient. A public method flattens its
 * request with toMap, then names the path and the reply type; editing and deleting go out as JSON,
 * the rest as multipart forms. The client is given a parser for that reply type, which refuses
 * anything but a JSON object before decoding it. Nothing is caught on the way, so an error reaches
 * whoever awaits the task.
 */
#include "app/modules/space/repository/space_repository_impl.h"

#include "app/data/remote/api_service/api_client.h"
#include "app/modules/space/models/space_json.h"

namespace {

// Builds the reply record from a reply that must be a JSON object.
template <typename Reply>
std::function<Reply(const QJsonValue&)> parser(const char* record) {
  // The lambda keeps only the pointer and runs when the reply is there, so `record` must outlive
  // the call; the string literals passed below do. The name ends up in the error text when the
  // reply is, say, a list.
  return [record](const QJsonValue& reply) { return Reply::fromJson(space_json::replyObject(reply, record)); };
}

// A POST of the fields as a multipart form of text parts (the client adds the boundary).
template <typename Reply>
QCoro::Task<std::optional<Reply>> postForm(QString path, FormMap fields, const char* record) {
  ApiClient& client = ApiClient::instance();  // throws before anything is sent when not initialised
  // This header is all that sets the call apart from postJson: both build the same ApiBody from
  // the fields.
  HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
  co_return co_await client.post<Reply>(std::move(path), ApiBody(std::move(fields)), parser<Reply>(record),
                                        std::move(headers));
}

// A POST of the fields as one JSON object.
template <typename Reply>
QCoro::Task<std::optional<Reply>> postJson(QString path, FormMap fields, const char* record) {
  ApiClient& client = ApiClient::instance();
  co_return co_await client.post<Reply>(std::move(path), ApiBody(std::move(fields)), parser<Reply>(record));
}

}  // namespace

QCoro::Task<std::optional<GetSpacesResponse>> SpaceRepositoryImpl::getSpaces(GetSpacesRequest request) {
  // Not a coroutine itself: it hands on the helper's task. `request` dies when this method
  // returns, but by then the helper's coroutine owns its own copy of the fields, so nothing
  // dangles during the wait. The other methods work the same way.
  return postForm<GetSpacesResponse>(QStringLiteral("getSpaces"), request.toMap(), "GetSpacesResponse");
}

QCoro::Task<std::optional<CreateSpaceResponse>> SpaceRepositoryImpl::createSpace(CreateSpaceRequest request) {
  return postForm<CreateSpaceResponse>(QStringLiteral("createSpace"), request.toMap(), "CreateSpaceResponse");
}

QCoro::Task<std::optional<ViewSpaceResponse>> SpaceRepositoryImpl::viewSpace(ViewSpaceRequest request) {
  // The one path with an "app/" prefix.
  return postForm<ViewSpaceResponse>(QStringLiteral("app/viewSpace"), request.toMap(), "ViewSpaceResponse");
}

QCoro::Task<std::optional<CreateSpaceResponse>> SpaceRepositoryImpl::editSpace(EditSpaceRequest request) {
  return postJson<CreateSpaceResponse>(QStringLiteral("editSpaceDetails"), request.toMap(), "CreateSpaceResponse");
}

QCoro::Task<std::optional<CreateSpaceResponse>> SpaceRepositoryImpl::deleteSpaceDetails(DeleteSpaceRequest request) {
  return postJson<CreateSpaceResponse>(QStringLiteral("deleteSpaceDetails"), request.toMap(), "CreateSpaceResponse");
}

QCoro::Task<std::optional<ShareSpaceResponse>> SpaceRepositoryImpl::shareSpace(ShareSpaceRequest request) {
  return postForm<ShareSpaceResponse>(QStringLiteral("shareSpace"), request.toMap(), "ShareSpaceResponse");
}

QCoro::Task<std::optional<ShareActionPerformResponse>> SpaceRepositoryImpl::shareActionPerform(
    ShareActionPerformRequest request) {
  return postForm<ShareActionPerformResponse>(QStringLiteral("shareActionPerform"), request.toMap(),
                                              "ShareActionPerformResponse");
}

// This and the next two methods take the same request and give the same reply type. Only the path
// tells them apart, so the compiler won't notice if two are swapped.
QCoro::Task<std::optional<CreateSpaceResponse>> SpaceRepositoryImpl::shareSpaceChat(ShareSpaceChatRequest request) {
  return postForm<CreateSpaceResponse>(QStringLiteral("shareSpaceChat"), request.toMap(), "CreateSpaceResponse");
}

QCoro::Task<std::optional<CreateSpaceResponse>> SpaceRepositoryImpl::removeChatFromSpace(
    ShareSpaceChatRequest request) {
  return postForm<CreateSpaceResponse>(QStringLiteral("removeChatFromSpace"), request.toMap(), "CreateSpaceResponse");
}

QCoro::Task<std::optional<CreateSpaceResponse>> SpaceRepositoryImpl::makeChatPrivate(ShareSpaceChatRequest request) {
  return postForm<CreateSpaceResponse>(QStringLiteral("makeChatPrivate"), request.toMap(), "CreateSpaceResponse");
}
