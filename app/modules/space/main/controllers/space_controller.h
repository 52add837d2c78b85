// The app-wide holder of the user's space list, and the creation of a space.
#pragma once

#include <QCoroTask>
#include <QDateTime>

#include "app/modules/space/models/space_responses.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class SpaceRepository;

class SpaceController : public reactive::Controller {
  Q_OBJECT
 public:
  explicit SpaceController(SpaceRepository* repository) : repository_(repository) {}

  // The user's spaces; an empty response until they are fetched, and after a failed fetch.
  reactive::Rx<GetSpacesResponse> spacesResponse;
  // The last fetch failed (its list is empty): the lists say so, with a retry, instead of
  // showing no spaces.
  reactive::Rx<bool> loadFailed{false};

  // Starts the first fetch for a signed-in user; a guest gets no request and an empty list.
  void onInit() override;

  // Replaces the list by the backend's; any failure leaves an empty list. Never throws. When
  // fetches overlap, the one started last decides: an older reply that arrives after it is
  // dropped, so a list fetched before a change never hides the change.
  QCoro::Task<> fetchSpaces();
  // Creates a space from the dialog's trimmed texts behind the blocking loader. On success the
  // dialog closes, the backend's message shows and the list is fetched again; a refusal or an
  // error says so and leaves the dialog open with what was typed.
  QCoro::Task<> createSpace(QString title, QString description, QString instructions);

  // The key a new space is created under: the title as typed, "-", then milliseconds since the epoch.
  static QString newSpaceKey(const QString& title, const QDateTime& now = QDateTime::currentDateTimeUtc());
  SpaceRepository* repository() const { return repository_; }

 private:
  SpaceRepository* repository_;
  LatestRequest fetches_;  // only the fetch started last sets the list
};
