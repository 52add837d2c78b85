// The backend's space API as the space screens use it. Each operation sends its request and
// completes with the decoded reply, or with nothing when the reply body was empty. Nothing is
// caught or shown here: a transport error, an interceptor's error, a reply that is not a JSON
// object or a member of the wrong type fails the operation; a refusal ("success" false or absent)
// is returned as it came, and the caller decides what it means (see succeeded()).
#pragma once

#include <QCoroTask>
#include <optional>

#include "app/modules/space/models/space_requests.h"
#include "app/modules/space/models/space_responses.h"
#include "app/modules/space/space_detail/models/space_detail_requests.h"
#include "app/modules/space/space_detail/models/view_space_model.h"

class SpaceRepository {
 public:
  virtual ~SpaceRepository() = default;

  virtual QCoro::Task<std::optional<GetSpacesResponse>> getSpaces(GetSpacesRequest request) = 0;
  virtual QCoro::Task<std::optional<CreateSpaceResponse>> createSpace(CreateSpaceRequest request) = 0;
  virtual QCoro::Task<std::optional<ViewSpaceResponse>> viewSpace(ViewSpaceRequest request) = 0;
  virtual QCoro::Task<std::optional<CreateSpaceResponse>> editSpace(EditSpaceRequest request) = 0;
  virtual QCoro::Task<std::optional<CreateSpaceResponse>> deleteSpaceDetails(DeleteSpaceRequest request) = 0;
  virtual QCoro::Task<std::optional<ShareSpaceResponse>> shareSpace(ShareSpaceRequest request) = 0;
  virtual QCoro::Task<std::optional<ShareActionPerformResponse>> shareActionPerform(
      ShareActionPerformRequest request) = 0;
  virtual QCoro::Task<std::optional<CreateSpaceResponse>> shareSpaceChat(ShareSpaceChatRequest request) = 0;
  virtual QCoro::Task<std::optional<CreateSpaceResponse>> removeChatFromSpace(ShareSpaceChatRequest request) = 0;
  virtual QCoro::Task<std::optional<CreateSpaceResponse>> makeChatPrivate(ShareSpaceChatRequest request) = 0;
};

// A reply counts as a success only when there is one and its "success" is true.
template <typename Reply>
bool succeeded(const std::optional<Reply>& reply) {
  return reply && reply->success == true;
}
