// Spaces: folders of threads with their own instructions. The owner invites other users by
// e-mail; an invited user sees the space with a pending invitation until accepting or declining
// it; members share threads into the space. Every route needs a signed-in user. The list, the
// create, the invitation routes and the thread routes read multipart or url-encoded forms; edit
// and delete read a JSON object.
#include "devserver/src/areas/spaces.h"

#include "devserver/src/areas/chat_history.h"
#include "devserver/src/http_util.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace devserver {

namespace {

// Keeps the spaces in memory and answers every space route from them. A request passes through
// answer(), which checks the session, takes the lock of the spaces, runs the handler's lambda and
// sends its reply after the lock is released; threadRoute() adds the checks shared by the routes
// that name a thread. Handlers find a space by record id or by public key, then test the reader
// with canSee(), isMember() or isOwner(). Two entry points serve other areas and take the lock
// themselves: sharedThreadForMember() and noteSpaceQuestion(). Where both locks are held, that of
// the spaces is taken before that of the saved threads.
std::string nowText() { return QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss").toStdString(); }

// The id is computed afresh from the record, not stored, so noteSpaceQuestion() can find a space
// by computing it again and comparing. For id "1" and space id "sp-demo-trip" the text
// "1:sp-demo-trip" gives "es-MTpzcC1kZW1vLXRyaXA". Changing either part or the separator changes
// the id that clients already hold.
std::string encryptedIdOf(const SpaceRecord& space) {
  return "es-" + QByteArray::fromStdString(space.id + ":" + space.spaceId)
                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                     .toStdString();
}

// The comparison is exact, and shareSpace() stores addresses trimmed and in lower case. An empty
// address matches no invitation. The pointer leads into space.invites, so callers can change the
// status through it, but adding an invitation may invalidate it.
SpaceInvite* inviteOf(SpaceRecord& space, const std::string& email) {
  for (auto& invite : space.invites) {
    if (!email.empty() && invite.email == email) return &invite;
  }
  return nullptr;
}

bool isOwner(const SpaceRecord& space, const std::string& userKey) { return space.ownerKey == userKey; }

// The owner, or an invited user whose invitation is not declined (a pending one may look at the
// space to accept it).
bool canSee(SpaceRecord& space, const SessionCheck& session) {
  // The owner is let through before the invitations are read, as an owner has no invitation to
  // their own space.
  if (isOwner(space, session.userKey())) return true;
  const SpaceInvite* invite = inviteOf(space, session.email);
  return invite && invite->status != "declined";
}

// The owner or an accepted member.
bool isMember(SpaceRecord& space, const SessionCheck& session) {
  if (isOwner(space, session.userKey())) return true;
  const SpaceInvite* invite = inviteOf(space, session.email);
  // A pending invitation is enough for canSee() but not here, so an invited user must accept
  // before adding, removing or reading shared threads.
  return invite && invite->status == "accepted";
}

// "0" for a space nobody else was invited to.
std::string publicFlag(const SpaceRecord& space) {
  // Pending invitations count as sharing and declined ones do not: a space whose sole invitation
  // was declined goes back to "0".
  const bool shared = std::any_of(space.invites.begin(), space.invites.end(),
                                  [](const SpaceInvite& i) { return i.status != "declined"; });
  return shared ? "1" : "0";
}

// The record as this reader sees it. Anyone but the owner gets "1" for is_public without a count,
// since they reach the space through an invitation that still stands.
QJsonObject listEntry(SpaceRecord& space, const SessionCheck& session) {
  QJsonObject o{{"title", qs(space.title)},
                {"description", qs(space.description)},
                {"instructions", qs(space.instructions)},
                {"is_public", isOwner(space, session.userKey()) ? qs(publicFlag(space)) : QString("1")},
                {"space_id", qs(space.spaceId)},
                {"updated_at", qs(space.updatedAt)},
                {"id", qs(space.id)},
                {"owner_id", qs(space.ownerUserId)}};
  // The owner gets no share_user_status; for an invited user it tells a pending invitation from an
  // accepted one.
  if (const SpaceInvite* invite = inviteOf(space, session.email); invite && !isOwner(space, session.userKey())) {
    // The backend's word for an accepted invitation is "approved".
    o.insert("share_user_status", qs(invite->status == "accepted" ? std::string("approved") : invite->status));
  }
  return o;
}

// The age of a thread as people say it ("just now", "5 minutes ago", "2 days ago").
std::string humanised(long long timestamp) {
  // A timestamp ahead of the clock would give a negative age; it counts as 0 and reads "just now".
  const long long age = std::max(0LL, QDateTime::currentSecsSinceEpoch() - timestamp);
  auto ago = [](long long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
  };
  // The first limit that fits decides, and the division drops the remainder: 3599 seconds are "59
  // minutes ago", 7200 are "2 hours ago". A month counts as 30 days and a year as 365, so 100 days
  // are "3 months ago" and 364 days are "12 months ago".
  if (age < 60) return "just now";
  if (age < 3600) return ago(age / 60, "minute");
  if (age < 86400) return ago(age / 3600, "hour");
  if (age < 30 * 86400) return ago(age / 86400, "day");
  if (age < 365 * 86400) return ago(age / (30 * 86400), "month");
  return ago(age / (365 * 86400), "year");
}

QJsonObject threadEntry(const SpaceThread& t) {
  return QJsonObject{{"prompt", qs(t.prompt)},
                     {"timestamp", t.timestamp},
                     {"response", qs(t.response)},
                     {"chat_id", qs(t.chatId)},
                     {"humanised", qs(humanised(t.timestamp))}};
}

// Builds the whole page of one space for one reader. `all` is the store's own list, read here
// without a copy, so the caller must hold the lock of the spaces.
QJsonObject fullRecord(SpaceRecord& space, const SessionCheck& session, const std::vector<SpaceRecord>& all) {
  const bool owner = isOwner(space, session.userKey());
  QJsonArray emails, spaceData, threads, sharedThreads, sharedChats, userSpaces;
  for (const auto& invite : space.invites) {
    if (invite.status != "declined") emails.append(qs(invite.email));
  }
  for (const auto& t : space.threads) {
    // Each thread is listed here by id and author, but its question and answer go out just through
    // the two lists below: to its author, or to all readers once it is shared.
    spaceData.append(QJsonObject{{"chat_id", qs(t.chatId)}, {"user_id", qs(t.authorUserId)}});
    // A thread of the reader that is also shared lands in both thread_data and shared_thread_data.
    if (t.authorKey == session.userKey()) threads.append(threadEntry(t));
    // Every shared thread, the reader's own included (it can be made private from that list).
    if (t.shared) {
      sharedChats.append(qs(t.chatId));
      QJsonObject o = threadEntry(t);
      o.insert("chat_user_id", qs(t.authorUserId));
      o.insert("space_name", qs(space.title));
      sharedThreads.append(o);
    }
  }
  // These are the spaces the reader owns, whoever owns the one being viewed; spaces they were
  // merely invited to are left out.
  for (const auto& other : all) {
    if (other.ownerKey != session.userKey()) continue;
    userSpaces.append(QJsonObject{{"id", qs(other.id)},
                                  {"title", qs(other.title)},
                                  {"description", qs(other.description)},
                                  {"instructions", qs(other.instructions)},
                                  {"owner_id", qs(other.ownerUserId)},
                                  {"is_public", qs(publicFlag(other))},
                                  {"space_id", qs(other.spaceId)},
                                  {"created_at", qs(other.createdAt)},
                                  {"updated_at", qs(other.updatedAt)},
                                  {"deleted_at", QJsonValue::Null}});
  }
  QJsonObject o{{"id", qs(space.id)},
                {"title", qs(space.title)},
                {"description", qs(space.description)},
                {"instructions", qs(space.instructions)},
                {"is_public", owner ? qs(publicFlag(space)) : QString("1")},
                {"space_id", qs(space.spaceId)},
                {"is_owner", owner ? 1 : 0},
                {"share_emails", emails},
                {"rkey", qs("rk-" + space.id)},
                {"encrypted_space_id", qs(encryptedIdOf(space))},
                {"space_data", spaceData},
                {"thread_data", threads},
                {"shared_thread_data", sharedThreads},
                {"shared_chats", sharedChats},
                {"share_user", qs(owner ? std::string() : session.email)},
                {"user_spaces", userSpaces}};
  if (const SpaceInvite* invite = inviteOf(space, session.email); invite && !owner) {
    // The backend's word for an accepted invitation is "approved".
    o.insert("share_user_status", qs(invite->status == "accepted" ? std::string("approved") : invite->status));
    // shareActionPerform() expects this value back as share_id, together with the record id of the
    // space as space_master_id.
    o.insert("share_req_id", qs(invite->shareId));
  }
  return o;
}

// The members of a JSON object body as texts ("" for what is absent or not a text), with the form
// fields as the fallback of a body that is not JSON.
struct Fields {
  // A reference, not a copy: a Fields object must not outlive the request it was made from.
  const Incoming& in;
  QJsonObject json;
  bool isJson = false;

  static Fields jsonBody(const Incoming& in) {
    Fields f{in, {}, false};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body), &error);
    // A body that parses but is not an object, such as an array, is treated like one that is not
    // JSON, and the form fields are read instead.
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
      f.json = doc.object();
      f.isJson = true;
    }
    return f;
  }
  std::string operator()(const char* key) const {
    // toString() gives an empty text for a value of another type, so {"id": 5} reads as a missing
    // id and the request is refused with 400. Once the body is a JSON object, the form fields are
    // no longer consulted.
    if (isJson) return json.value(QLatin1String(key)).toString().toStdString();
    return in.field(key);
  }
};

// Looks up the record id, which the server counts up, as opposed to the key looked up by
// byPublicKey(). The pointer leads into the vector and is lost when a space is added or erased.
SpaceRecord* byId(std::vector<SpaceRecord>& spaces, const std::string& id) {
  for (auto& s : spaces) {
    if (!id.empty() && s.id == id) return &s;
  }
  return nullptr;
}

// Looks up the key the client chose when creating the space. The first match wins, which is why
// createSpace() refuses a key already in use.
SpaceRecord* byPublicKey(std::vector<SpaceRecord>& spaces, const std::string& spaceId) {
  for (auto& s : spaces) {
    if (!spaceId.empty() && s.spaceId == spaceId) return &s;
  }
  return nullptr;
}

// Builds a space without threads or invitations, both for the demo data and for createSpace(). The
// number becomes the record id as text.
SpaceRecord seeded(long long id, std::string spaceId, std::string ownerKey, std::string ownerUserId, std::string title,
                   std::string description, std::string instructions, std::string updatedAt) {
  SpaceRecord s;
  s.id = std::to_string(id);
  s.spaceId = std::move(spaceId);
  s.ownerKey = std::move(ownerKey);
  s.ownerUserId = std::move(ownerUserId);
  s.title = std::move(title);
  s.description = std::move(description);
  s.instructions = std::move(instructions);
  // The copy has to come before the next line, which moves the text out of updatedAt.
  s.createdAt = updatedAt;
  s.updatedAt = std::move(updatedAt);
  return s;
}

constexpr const char* kSpaceNotFound = "Space not found";
constexpr const char* kNotMember = "You are not a member of this space";
constexpr const char* kNotOwner = "Only the owner of the space can do that";

}  // namespace

// The demo account owns a private space with two threads and a space shared with the friend
// account; the friend account owns one to which the demo account is invited.
SpaceStore::SpaceStore() {
  // The e-mail addresses serve as owner and author keys below; they are later compared with
  // userKey() of the session.
  const std::string demo = Sessions::demoEmail;
  const std::string buddy = Sessions::friendEmail;
  SpaceRecord trip = seeded(nextId++, "sp-demo-trip", demo, "1001", "Trip to Lisbon", "Plans for the spring trip",
                            "Answer briefly; prices in euros.", "2026-12-10 09:30:00");
  // The last value is the shared flag: both threads of this space are private, so they show up
  // just in the author's own thread list.
  trip.threads.push_back({"space-thread-1001", demo, "1001", "Where should we stay in Lisbon?",
                          "Alfama and Baixa are central and walkable.", 1765359000, false});
  trip.threads.push_back({"space-thread-1002", demo, "1001", "Best day trips from Lisbon?",
                          "Sintra, Cascais and Évora are easy by train.", 1765359600, false});
  spaces.push_back(std::move(trip));

  SpaceRecord reading = seeded(nextId++, "sp-demo-reading", demo, "1001", "Reading group", "Books we read together", "",
                               "2026-12-12 18:00:00");
  // Already accepted, so the friend account is a member from the start and may have a thread of
  // its own in this space.
  reading.invites.push_back({std::to_string(nextShareId++), buddy, "accepted"});
  reading.threads.push_back({"space-thread-1003", demo, "1001", "Summarise the first chapter of Middlemarch",
                             "It introduces Dorothea Brooke and her wish for a purposeful life.", 1765562400, true});
  reading.threads.push_back({"space-thread-1004", buddy, "1002", "Who narrates Middlemarch?",
                             "An omniscient narrator who comments on the characters.", 1765566000, true});
  spaces.push_back(std::move(reading));

  SpaceRecord garden = seeded(nextId++, "sp-friend-garden", buddy, "1002", "Garden plans", "What to plant next year",
                              "Assume a small balcony.", "2026-12-14 08:15:00");
  // Left pending, so the demo account sees this space in its list with an invitation still to
  // answer.
  garden.invites.push_back({std::to_string(nextShareId++), demo, "pending"});
  spaces.push_back(std::move(garden));
}

namespace {

// The frame of every space route: the session check, then `f(session, status)` under the lock of
// the spaces gives the reply, which goes out with a renewed token when one is due.
template <typename F>
void answer(SpacesArea& impl, const Incoming& in, httplib::Response& res, F&& f) {
  // Without a session `f` does not run, and nothing further is sent from here.
  const auto session = impl.requireSession(in, res);
  if (!session) return;
  // Stays 200 unless `f` changes it through refuse(). A lambda that returns failure() directly
  // therefore sends an error text with status 200.
  int status = 200;
  QJsonObject reply;
  {
    // Held while `f` runs, so pointers into the spaces stay good against other requests. `f` must
    // not call sharedThreadForMember() or noteSpaceQuestion(), which take the same lock. The block
    // ends before the reply is sent, so a slow client does not hold up other space requests.
    std::lock_guard lock(impl.spaceStore.mutex);
    reply = f(*session, status);
  }
  Area::addRenewal(reply, *session);
  sendJson(res, status, reply);
}

// Sets the status and builds the error reply in one expression, so a check in a lambda can end
// with a single return.
QJsonObject refuse(int& status, int code, const std::string& message) {
  status = code;
  return failure(message);
}

// The pointer leads into space.threads; adding or erasing a thread there may invalidate it.
SpaceThread* threadOf(SpaceRecord& space, const std::string& chatId) {
  for (auto& t : space.threads) {
    if (t.chatId == chatId) return &t;
  }
  return nullptr;
}

// Whether `userKey` may put the saved thread `chatId` into a space: a thread of their own, a
// guest's thread or a sample thread (what the user can read by its id).
bool readableBy(SpacesArea& impl, const std::string& chatId, const std::string& userKey) {
  // shareSpaceChat() gets here with the lock of the spaces already held. Code that takes the two
  // locks in the opposite order could deadlock with it.
  std::lock_guard lock(impl.history.threads.mutex);
  return impl.history.threads.visible(chatId, userKey).has_value();
}

// The thread routes name the space by its record id ("space_id" holds the "id" of the space) and
// are for its members. `f(space, session, status)` runs once the request passed those checks.
template <typename F>
void threadRoute(SpacesArea& impl, const Incoming& in, httplib::Response& res, F&& f) {
  // The checks run from the form to the space to the reader: missing fields or a malformed thread
  // id give 400, an unknown space 404, and a reader who is not a member 403. `f` can thus rely on
  // a valid space and membership, but must check the thread itself.
  answer(impl, in, res, [&](const SessionCheck& session, int& status) -> QJsonObject {
    if (in.field("space_id").empty() || in.field("chat_id").empty()) {
      return refuse(status, 400, "space_id and chat_id are required");
    }
    if (!isThreadId(in.field("chat_id"))) return refuse(status, 400, "Chat not found");
    SpaceRecord* space = byId(impl.spaceStore.spaces, in.field("space_id"));
    if (!space) return refuse(status, 404, kSpaceNotFound);
    if (!isMember(*space, session)) return refuse(status, 403, kNotMember);
    return f(*space, session, status);
  });
}

}  // namespace

void SpacesArea::routes(Router& api) {
  // Every request's fields go out in the order of its record.
  auto form = [](std::vector<std::string> names) {
    return Expect::multipart(std::move(names)).inOrder().afterSession();
  };
  // The routes name a space in two ways: viewSpace and shareSpace use its public key, while edit,
  // delete, the answer to an invitation and the thread routes use the record id.
  api.on({"POST"}, "/getSpaces", form({"uid", "user_id"}), this, &SpacesArea::getSpaces);
  api.on({"POST"}, "/createSpace", form({"uid", "spaceTitle", "user_id", "space_id", "spaceDesc", "spaceInstructions"}),
         this, &SpacesArea::createSpace);
  api.on({"POST"}, "/app/viewSpace", form({"uid", "user_id", "space_id", "email"}), this, &SpacesArea::viewSpace);
  api.on({"POST"}, "/editSpaceDetails",
         Expect::json({"id", "title", "description", "instructions"}).inOrder().afterSession(), this,
         &SpacesArea::editSpace);
  api.on({"POST"}, "/deleteSpaceDetails", Expect::json({"id"}).afterSession(), this, &SpacesArea::deleteSpace);
  api.on({"POST"}, "/shareSpace", form({"user_id", "spaceid", "sharespaceemail", "requested_from"}), this,
         &SpacesArea::shareSpace);
  api.on({"POST"}, "/shareActionPerform", form({"share_id", "space_master_id", "email", "action"}), this,
         &SpacesArea::shareActionPerform);
  const Expect chat = form({"space_id", "chat_id", "user_id"});
  api.on({"POST"}, "/shareSpaceChat", chat, this, &SpacesArea::shareSpaceChat);
  api.on({"POST"}, "/removeChatFromSpace", chat, this, &SpacesArea::removeChatFromSpace);
  api.on({"POST"}, "/makeChatPrivate", chat, this, &SpacesArea::makeChatPrivate);
}

void SpacesArea::getSpaces(const Incoming& in, httplib::Response& res) {
  answer(*this, in, res, [&](const SessionCheck& session, int& status) -> QJsonObject {
    // Both ids must be present, but what the reader may see is decided by the session alone.
    if (in.field("uid").empty() || in.field("user_id").empty()) {
      return refuse(status, 400, "uid and user_id are required");
    }
    QJsonArray list;
    for (auto& space : spaceStore.spaces) {
      // canSee() lets pending invitations through, so an invited user finds the space in the list
      // before accepting; after declining it is gone.
      if (canSee(space, session)) list.append(listEntry(space, session));
    }
    return QJsonObject{{"success", true}, {"message", "Spaces fetched successfully"}, {"data", list}};
  });
}

void SpacesArea::createSpace(const Incoming& in, httplib::Response& res) {
  answer(*this, in, res, [&](const SessionCheck& session, int& status) -> QJsonObject {
    // Trimmed before the check, so a title of blanks counts as missing.
    const std::string title = util::trim(in.field("spaceTitle"));
    const std::string spaceId = in.field("space_id");
    if (title.empty() || spaceId.empty() || in.field("uid").empty() || in.field("user_id").empty()) {
      return refuse(status, 400, "uid, spaceTitle, user_id and space_id are required");
    }
    if (byPublicKey(spaceStore.spaces, spaceId)) return refuse(status, 409, "A space with this id already exists");
    // nextId goes up with each new space and is not lowered on deletion, so a record id is not
    // given out twice. Adding may move the vector, so the reply below takes the new space from
    // back().
    spaceStore.spaces.push_back(seeded(spaceStore.nextId++, spaceId, session.userKey(), in.field("user_id"), title,
                                       in.field("spaceDesc"), in.field("spaceInstructions"), nowText()));
    return QJsonObject{{"success", true},
                       {"message", "Space created successfully"},
                       {"data", listEntry(spaceStore.spaces.back(), session)}};
  });
}

void SpacesArea::viewSpace(const Incoming& in, httplib::Response& res) {
  answer(*this, in, res, [&](const SessionCheck& session, int& status) -> QJsonObject {
    if (in.field("space_id").empty()) return refuse(status, 400, "space_id is required");
    SpaceRecord* space = byPublicKey(spaceStore.spaces, in.field("space_id"));
    if (!space) return refuse(status, 404, kSpaceNotFound);
    // An unknown key gives 404 and a space closed to this reader 403. Someone with a pending
    // invitation gets the full record too.
    if (!canSee(*space, session)) return refuse(status, 403, kNotMember);
    return QJsonObject{{"success", true},
                       {"message", "Space fetched successfully"},
                       {"data", fullRecord(*space, session, spaceStore.spaces)}};
  });
}

void SpacesArea::editSpace(const Incoming& in, httplib::Response& res) {
  // The body is parsed before answer() takes the lock, which keeps that work out of the locked
  // part.
  const Fields f = Fields::jsonBody(in);
  answer(*this, in, res, [&](const SessionCheck& session, int& status) -> QJsonObject {
    const std::string title = util::trim(f("title"));
    if (f("id").empty() || title.empty()) return refuse(status, 400, "id and title are required");
    SpaceRecord* space = byId(spaceStore.spaces, f("id"));
    if (!space) return refuse(status, 404, kSpaceNotFound);
    if (!isOwner(*space, session.userKey())) return refuse(status, 403, kNotOwner);
    // An edit replaces all three texts: a description or instructions absent from the body read as
    // empty and clear the stored ones. Just the title is required.
    space->title = title;
    space->description = f("description");
    space->instructions = f("instructions");
    space->updatedAt = nowText();
    QJsonObject data = listEntry(*space, session);
    data.insert("message", "Space updated successfully");
    return QJsonObject{{"success", true}, {"message", "Space updated successfully"}, {"data", data}};
  });
}

void SpacesArea::deleteSpace(const Incoming& in, httplib::Response& res) {
  const Fields f = Fields::jsonBody(in);
  answer(*this, in, res, [&](const SessionCheck& session, int& status) -> QJsonObject {
    const std::string id = f("id");
    if (id.empty()) return refuse(status, 400, "id is required");
    SpaceRecord* space = byId(spaceStore.spaces, id);
    if (!space) return refuse(status, 404, kSpaceNotFound);
    if (!isOwner(*space, session.userKey())) return refuse(status, 403, kNotOwner);
    // The space goes with its invitations and thread records, while the saved threads in the chat
    // history stay. `space` points at the erased element and must not be used after this.
    std::erase_if(spaceStore.spaces, [&](const SpaceRecord& s) { return s.id == id; });
    return QJsonObject{{"success", true}, {"message", "Space deleted successfully"}};
  });
}

// The invited address is trimmed and compared without regard to case.
void SpacesArea::shareSpace(const Incoming& in, httplib::Response& res) {
  answer(*this, in, res, [&](const SessionCheck& session, int& status) -> QJsonObject {
    const std::string email = util::toLower(util::trim(in.field("sharespaceemail")));
    if (in.field("spaceid").empty() || email.empty()) {
      return refuse(status, 400, "spaceid and sharespaceemail are required");
    }
    // A rough test: an "@" with something on both sides. "a@b" passes, "@b" and "a@" do not.
    if (email.find('@') == std::string::npos || email.front() == '@' || email.back() == '@') {
      return refuse(status, 400, "Please enter a valid email address");
    }
    SpaceRecord* space = byPublicKey(spaceStore.spaces, in.field("spaceid"));
    if (!space) return refuse(status, 404, kSpaceNotFound);
    if (!isOwner(*space, session.userKey())) return refuse(status, 403, kNotOwner);
    // This refusal and the next one are answered with status 200 and a failure body, unlike the
    // checks above.
    if (email == session.email) return failure("You can't invite yourself");
    SpaceInvite* invite = inviteOf(*space, email);
    if (invite && invite->status != "declined") return failure("This space is already shared with " + email);
    if (invite) {
      // A declined invitation is reopened in place and keeps its share id, so each address has at
      // most one entry and inviteOf() has a single one to find.
      invite->status = "pending";
    } else {
      space->invites.push_back({std::to_string(spaceStore.nextShareId++), email, "pending"});
    }
    space->updatedAt = nowText();
    return QJsonObject{{"success", true},
                       {"message", "Invitation sent"},
                       {"data", QJsonObject{{"email", qs(email)}, {"space_id", qs(space->spaceId)}}}};
  });
}

// Accepts or declines the signed-in user's own invitation (the e-mail of the form is not trusted).
void SpacesArea::shareActionPerform(const Incoming& in, httplib::Response& res) {
  answer(*this, in, res, [&](const SessionCheck& session, int& status) -> QJsonObject {
    const std::string action = in.field("action");
    if (in.field("share_id").empty() || in.field("space_master_id").empty() || action.empty()) {
      return refuse(status, 400, "share_id, space_master_id and action are required");
    }
    if (action != "accept" && action != "decline") return refuse(status, 400, "action must be accept or decline");
    SpaceRecord* space = byId(spaceStore.spaces, in.field("space_master_id"));
    if (!space) return refuse(status, 404, kSpaceNotFound);
    SpaceInvite* invite = inviteOf(*space, session.email);
    // The invitation is looked up by the session's address, and its share id must match as well.
    // Both failures give the same reply, so the id of someone else's invitation looks like an
    // unknown one.
    if (!invite || invite->shareId != in.field("share_id")) return refuse(status, 404, "Invitation not found");
    // Each invitation is answered once. After declining, a user can answer again when the owner
    // invites them anew, which sets the status back to pending.
    if (invite->status != "pending") return failure("This invitation was already answered");
    invite->status = action == "accept" ? "accepted" : "declined";
    const char* message = action == "accept" ? "Invitation accepted" : "Invitation declined";
    return QJsonObject{
        {"success", true}, {"message", message}, {"data", QJsonObject{{"status", true}, {"message", message}}}};
  });
}

void SpacesArea::shareSpaceChat(const Incoming& in, httplib::Response& res) {
  // Looked up before threadRoute() takes the lock of the spaces. The result is used inside the
  // lambda, so a bad form or missing membership is reported first.
  const bool exists = history.threadExists(in.field("chat_id"));  // a deleted thread can't be shared
  threadRoute(*this, in, res, [&](SpaceRecord& space, const SessionCheck& session, int& status) -> QJsonObject {
    if (!exists) return refuse(status, 404, "Chat not found");
    const std::string chatId = in.field("chat_id");
    SpaceThread* thread = threadOf(space, chatId);
    // Only the author shares a thread: sharing makes it readable by every member.
    if (thread && thread->authorKey != session.userKey()) {
      return refuse(status, 403, "Only its author can share this thread");
    }
    // Needed just for a thread new to the space; one already there has passed the author check
    // above.
    if (!thread && !readableBy(*this, chatId, session.userKey())) return refuse(status, 404, "Chat not found");
    if (!thread) {
      space.threads.push_back({chatId, session.userKey(), in.field("user_id"), "What is a saved thread?",
                               "A saved answer.", QDateTime::currentSecsSinceEpoch(), false});
      // Taken after the insertion, since adding may move the elements. The new entry starts
      // unshared, so it passes the next check and is marked shared like an existing one.
      thread = &space.threads.back();
    }
    if (thread->shared) return failure("This thread is already shared with the space");
    thread->shared = true;
    return QJsonObject{{"success", true}, {"message", "Thread shared with the space"}};
  });
}

void SpacesArea::removeChatFromSpace(const Incoming& in, httplib::Response& res) {
  threadRoute(*this, in, res, [&](SpaceRecord& space, const SessionCheck& session, int& status) -> QJsonObject {
    const std::string chatId = in.field("chat_id");
    SpaceThread* thread = threadOf(space, chatId);
    if (!thread) return refuse(status, 404, "This thread is not in the space");
    // The owner of the space may remove anyone's thread, other members just their own.
    if (thread->authorKey != session.userKey() && !isOwner(space, session.userKey())) {
      return refuse(status, 403, "Only its author or the owner of the space can remove this thread");
    }
    // Erases the space's record of the thread, not the saved thread in the chat history. `thread`
    // is no longer valid after this.
    std::erase_if(space.threads, [&](const SpaceThread& t) { return t.chatId == chatId; });
    return QJsonObject{{"success", true}, {"message", "Thread removed from the space"}};
  });
}

void SpacesArea::makeChatPrivate(const Incoming& in, httplib::Response& res) {
  threadRoute(*this, in, res, [&](SpaceRecord& space, const SessionCheck& session, int& status) -> QJsonObject {
    SpaceThread* thread = threadOf(space, in.field("chat_id"));
    // A thread that is absent and one by another author get the same reply. Owning the space does
    // not help here, unlike in removeChatFromSpace().
    if (!thread || thread->authorKey != session.userKey()) {
      return refuse(status, 404, "This thread is not yours in the space");
    }
    // The thread stays in the space for its author. Repeating the request on a private thread
    // changes nothing and succeeds again.
    thread->shared = false;
    return QJsonObject{{"success", true}, {"message", "Thread is now private"}};
  });
}

// The fallback of SavedThreadsArea::chatContent() for a signed-in reader to whom the chat history
// does not show the thread. It returns a copy, so the caller needs no lock to read it.
std::optional<SavedThread> SpacesArea::sharedThreadForMember(const std::string& chatId, const SessionCheck& session) {
  std::optional<SpaceThread> shared;
  {
    std::lock_guard lock(spaceStore.mutex);
    for (auto& space : spaceStore.spaces) {
      const SpaceThread* thread = threadOf(space, chatId);
      // The search goes on past a space where the thread is private or the reader is not a member,
      // because another space may share the same thread with them.
      if (thread && thread->shared && isMember(space, session)) {
        // Copied so that the lock of the spaces can be released before the history's lock is
        // taken; the two are not held together here.
        shared = *thread;
        break;
      }
    }
  }
  if (!shared) return std::nullopt;
  {
    std::lock_guard lock(history.threads.mutex);
    // Deletion wins over sharing: the space may still hold its record of the thread, but the
    // content is no longer given out.
    if (history.threads.deleted.count(chatId)) return std::nullopt;
    // The saved thread is preferred, as it holds all turns, while the space's record has one
    // question and one answer.
    if (const auto it = history.threads.byId.find(chatId); it != history.threads.byId.end()) return it->second;
  }
  // A thread the space knows only by its record (the seeded ones): its question and answer.
  SavedThread t;
  t.id = chatId;
  t.ownerKey = shared->authorKey;
  t.name = shared->prompt.substr(0, 120);
  t.createdAt = t.updatedAt = shared->timestamp;
  SavedTurn turn;
  turn.prompt = shared->prompt;
  // Wrapped as {"ai_response": ...}, a form that cardOf() in saved_threads.cpp also unpacks.
  turn.response =
      QJsonDocument(QJsonObject{{"ai_response", qs(shared->response)}}).toJson(QJsonDocument::Compact).toStdString();
  turn.at = shared->timestamp;
  t.turns.push_back(std::move(turn));
  return t;
}

// Files a question asked in a space, on behalf of the chat routes. There is no reply to fill, so
// whatever does not fit (no space, a bad thread id, an unknown user, no membership) ends without a
// change.
void SpacesArea::noteSpaceQuestion(const std::string& encryptedSpaceId, const std::string& uid,
                                   const std::string& chatId, const std::string& prompt) {
  if (encryptedSpaceId.empty() || !isThreadId(chatId)) return;
  const auto user = sessions.findByUid(uid);
  if (!user) return;
  // There is no session check at this point, so one is built from the user's address, which gives
  // isMember() the e-mail and key it compares.
  SessionCheck asker;
  asker.outcome = SessionCheck::Outcome::passed;
  asker.email = user->email;
  std::lock_guard lock(spaceStore.mutex);
  for (auto& space : spaceStore.spaces) {
    if (encryptedIdOf(space) != encryptedSpaceId) continue;
    // A thread already in the space is left as it is: follow-up questions add no second entry, and
    // the record keeps the first question and its time.
    if (!isMember(space, asker) || threadOf(space, chatId)) return;
    // Filed as private: other members cannot read it until its author shares it through
    // shareSpaceChat(). The question is escaped because it is placed inside HTML.
    space.threads.push_back(
        {chatId, asker.userKey(), user->userId, prompt,
         "<p>Here is a short overview of <strong>" + qs(prompt).toHtmlEscaped().toStdString() + "</strong>.</p>",
         QDateTime::currentSecsSinceEpoch(), false});
    space.updatedAt = nowText();
    return;
  }
}

}  // namespace devserver
