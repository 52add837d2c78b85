// The space API over the process-wide ApiClient. Stateless: every call builds its own reply record.
#pragma once

#include "app/modules/space/repository/space_repository.h"

// Carries out each space operation as a POST and decodes the reply into the record its signature
// names. A caller fills a request, awaits the task and tests the optional before reading it, since
// an empty reply body gives nothing. With no members of its own, one instance can serve several
// controllers and overlapping calls. Failures come out of the awaited task as exceptions.
class SpaceRepositoryImpl : public SpaceRepository {
 public:
  QCoro::Task<std::optional<GetSpacesResponse>> getSpaces(GetSpacesRequest request) override;
  QCoro::Task<std::optional<CreateSpaceResponse>> createSpace(CreateSpaceRequest request) override;
  QCoro::Task<std::optional<ViewSpaceResponse>> viewSpace(ViewSpaceRequest request) override;
  QCoro::Task<std::optional<CreateSpaceResponse>> editSpace(EditSpaceRequest request) override;
  QCoro::Task<std::optional<CreateSpaceResponse>> deleteSpaceDetails(DeleteSpaceRequest request) override;
  QCoro::Task<std::optional<ShareSpaceResponse>> shareSpace(ShareSpaceRequest request) override;
  QCoro::Task<std::optional<ShareActionPerformResponse>> shareActionPerform(ShareActionPerformRequest request) override;
  QCoro::Task<std::optional<CreateSpaceResponse>> shareSpaceChat(ShareSpaceChatRequest request) override;
  QCoro::Task<std::optional<CreateSpaceResponse>> removeChatFromSpace(ShareSpaceChatRequest request) override;
  QCoro::Task<std::optional<CreateSpaceResponse>> makeChatPrivate(ShareSpaceChatRequest request) override;
};
