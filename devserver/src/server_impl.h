// What the handler files of the devserver share: the server's state, the JSON envelope, the session
// checks and the per-user state. One area (accounts, chat, saved threads, ...) is one file under
// areas/; its routes are listed in Server::Impl::configure() (server.cpp), its shared state is a
// member of Server::Impl below, and what belongs to one user hangs on UserState. See README.md.
#pragma once

#include "devserver/src/areas/cashback_state.h"
#include "devserver/src/connection.h"
#include "devserver/src/scenario.h"
#include "devserver/src/server.h"
#include "devserver/src/session.h"
#include "devserver/src/token_signer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace devserver {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";
inline constexpr long long kMaxStallMs = 60'000;  // /test/stall and the delay of a reply override

// --- the JSON envelope ---

inline QString qs(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string jsonText(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Writes a complete reply. The body goes out through a content provider of known length, which
// httplib sends as it stands (it would gzip a body it holds itself when the client accepts gzip).
// httplib always names a content type for a body; an empty `contentType` gives an empty one.
void sendBody(httplib::Response& res, int status, const std::string& contentType, std::string body);

inline void sendJson(httplib::Response& res, int status, const QJsonObject& object) {
  sendBody(res, status, kJsonType, jsonText(object));
}

// {"success": false, "message": MESSAGE}
inline QJsonObject failure(const std::string& message) {
  return QJsonObject{{"success", false}, {"message", qs(message)}};
}

// Letters, digits, '_' and '-', at most 64: the ids of saved threads.
bool isThreadId(const std::string& id);

// "http://HOST/": the server's address as the client reached it (the request's Host header, with
// anything but a host name and port left out).
std::string baseOf(const Request& request);

// A generated picture (a colour and a pattern from `name`) as PNG bytes (areas/media.cpp).
std::string namedPicturePng(const std::string& name, int width, int height);
// The same picture as WebP bytes; nothing when this Qt has no WebP writer (its image-formats
// plugin is missing).
std::optional<std::string> namedPictureWebp(const std::string& name, int width, int height);

// One request with what the handlers need beyond the public record.
struct Incoming {
  Request request;
  std::vector<httplib::MultipartFormData> parts;

  // The decoded form field `name` (url-encoded or multipart), or "" when absent.
  std::string field(const std::string& name) const;
};

// --- per-user state ---

// What one signed-in user owns on the server. An area that keeps something per user adds a member
// here (and says which routes use it); UserStates guards every member with one lock.
// areas/coins.cpp: one coin transaction, one referred friend.
struct CoinRow {
  std::string store;   // HTML: a link to the store, or plain text
  long long coins = 0;
  std::string status;  // "1" approved (earned), anything else redeemed
  std::string date;    // ISO 8601, UTC
};
struct ReferralRow {
  std::string email;
  std::string id;      // referred_user_id
  std::string status;  // "0" joined, e-mail not verified; "1" approved; "2" invited, not joined yet
  std::string date;
  bool otpSent = false;  // a code was mailed and not used up yet
  int otpAttempts = 0;   // wrong codes since it was mailed
};

struct UserState {
  // areas/coins.cpp: the coin balance (app/get-available-coins, app/get_coins_data; a redeem takes
  // from it, a verified referral adds to it), the transactions and the friends invited, seeded
  // once per account (the demo account with its demo rows).
  long long coins = 1500;
  bool coinsSeeded = false;
  std::vector<CoinRow> coinHistory;  // newest first
  std::vector<ReferralRow> referrals;  // newest first
  int nextReferral = 1;
  // areas/user_data.cpp: the times the whole history was deleted (app/delete_chat_history).
  int historyDeletions = 0;
  // areas/voice_mode.cpp: the latest questions asked aloud (app/get-prompt-response) and their count.
  std::vector<std::string> voicePrompts;
  int voicePromptCount = 0;
  // areas/deals.cpp: the store visits reported (app/store-exit-clicks), oldest first; the first
  // visit of each store credits coins to `coins`.
  struct StoreVisit {
    std::string merchant, redirectUrl, ip;
  };
  std::vector<StoreVisit> storeVisits;
  // areas/cashback.cpp: cashback purchases, payouts and the payout awaiting its code
  // (app/withdrawMoney, app/request-payout, app/historyPayout).
  CashbackState cashback;
  // areas/style.cpp: the answers of the user's latest style questionnaire (app/redesignStyle),
  // as sent (field name to value; the photo as its file name and size), and how many were sent.
  std::map<std::string, std::string> styleAnswers;
  int styleRequests = 0;
};

// The state of every user, keyed by SessionCheck::userKey().
class UserStates {
 public:
  // Runs `f(UserState&)` under the lock on the state of `userKey` (created empty on first use) and
  // returns what it returns. `f` must not call back into UserStates.
  template <typename F>
  decltype(auto) with(const std::string& userKey, F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(states_[userKey]);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, UserState> states_;
};

// --- state of the areas ---

// Saved threads (areas/chat_history.cpp, areas/saved_threads.cpp). A thread belongs to the user
// who asked its first question (a guest's thread to nobody until it is handed to an account);
// only its owner reads, shares or deletes it, a guest's thread is read by its id. The ids
// "thread-" + digits name a sample thread of two turns that anyone may read, for the tests of
// the chat, until it is deleted. Seeded with the demo account's history.
struct SavedTurn {
  std::string prompt;
  std::string response;  // the stored answer: the JSON text of {"ai_response": HTML}
  std::string feedback;  // "", "like" or "dislike"
  long long at = 0;      // seconds since the epoch, UTC
  bool deepResearch = false;
  bool canvas = false;
};
struct SavedThread {
  std::string id;
  std::string ownerKey;  // SessionCheck::userKey() of the owner; "" for a guest's thread
  std::string name;
  long long createdAt = 0, updatedAt = 0;
  std::vector<SavedTurn> turns;
};
struct ThreadStore {
  ThreadStore();
  std::mutex mutex;
  std::set<std::string> deleted;  // every id deleted so far
  std::map<std::string, SavedThread> byId;

  static bool isSampleId(const std::string& id);
  // The thread `id` as `userKey` ("" for a guest) may see it; nothing when it is unknown, deleted
  // or another user's. Call with the mutex held.
  std::optional<SavedThread> visible(const std::string& id, const std::string& userKey);
};

// Generated images of the library (areas/library.cpp), by owner (SessionCheck::userKey()).
// Seeded for the demo account; an image request of the chat (is_image=1) adds one.
struct LibraryImage {
  std::string id;
  std::string userId;  // the owner's user_id
  std::string chatId;
  std::string prompt;
  // The name under library_files/: NAME.png (PNG, image/png), NAME.webp (WebP, image/webp) or
  // NAME (PNG, no content type).
  std::string file;
  long long uploadedAt = 0;
};
struct LibraryStore {
  LibraryStore();
  std::mutex mutex;
  std::map<std::string, std::vector<LibraryImage>> byOwner;  // newest first
  long long nextId = 1;
};

// Documents generated by getDocument, the latest kMaxDocuments, for document_download.
struct DocumentStore {
  static constexpr std::size_t kMaxDocuments = 100;
  std::mutex mutex;
  std::map<std::string, std::string> byName;  // file name -> content
  std::deque<std::string> order;
  long long counter = 0;
};

// Leads of the contact form by their lower-cased work e-mail (the lead as JSON text).
struct LeadStore {
  std::mutex mutex;
  std::map<std::string, std::string> byEmail;
};

// Spaces: folders of threads, each owned by one user and shared with others by invitation. They
// are shared between users, so they live here rather than on UserState. Seeded for the demo
// account and the friend account (areas/spaces.cpp).
struct SpaceInvite {
  std::string shareId;
  std::string email;   // lower-cased
  std::string status;  // "pending", "accepted" or "declined"
};
struct SpaceThread {
  std::string chatId;
  std::string authorKey;  // SessionCheck::userKey() of who asked it
  std::string authorUserId;
  std::string prompt;
  std::string response;
  long long timestamp = 0;
  bool shared = false;  // shared with the members of the space
};
struct SpaceRecord {
  std::string id;       // the record id
  std::string spaceId;  // the public key, chosen by the client that created it
  std::string ownerKey;
  std::string ownerUserId;
  std::string title, description, instructions;
  std::string createdAt, updatedAt;  // "yyyy-MM-dd HH:mm:ss", UTC
  std::vector<SpaceInvite> invites;
  std::vector<SpaceThread> threads;
};
struct SpaceStore {
  SpaceStore();
  std::mutex mutex;
  std::vector<SpaceRecord> spaces;  // in creation order
  long long nextId = 101;
  long long nextShareId = 501;
};

// The drive (areas/drive.cpp): folders and files of each user under the root "root_user_" + the
// owner's user_id, a trash, and items shared with other accounts by e-mail. Shared items cross
// users, so the drive lives here rather than on UserState. Seeded for the demo account, with one
// folder the friend account shares with it.
struct DriveItem {
  std::string id;  // "fo-N" for a folder, "fi-N" for a file
  bool isFolder = false;
  std::string name;
  std::string parentId;  // a folder's id, or the owner's root
  std::string ownerKey;  // SessionCheck::userKey() of the owner
  std::string ownerEmail;
  std::string createdAt;             // "yyyy-MM-dd HH:mm:ss", UTC
  std::string trashedAt;             // "" when not in the trash
  std::string content;               // a file's bytes
  std::string key;                   // a file's download key (its download address needs no session)
  std::set<std::string> sharedWith;  // lower-cased e-mails
};
// A chunked upload between its initiation and its completion (varnelbox/upload/...).
struct PendingUpload {
  std::string ownerKey, ownerEmail, userId;
  std::string folderId;  // the folder the file goes into (the owner's root for none)
  std::string name;
  long long size = 0, chunkSize = 0, totalChunks = 0;
  std::vector<std::string> chunks;  // received in order; chunks.size() is the next index
};
struct DriveStore {
  DriveStore();
  std::mutex mutex;
  std::vector<DriveItem> items;  // in creation order
  long long nextId = 1;
  std::map<std::string, PendingUpload> uploads;  // by upload id
  static constexpr long long kMaxStorage = 1LL << 30;            // bytes per user
  static constexpr long long kSingleUploadMax = 5LL << 20;       // varnelbox/upload takes up to this
  static constexpr long long kChunkSize = 2LL << 20;             // what the initiation hands out
  static constexpr std::size_t kMaxPendingUploads = 16;          // per user; the oldest goes first
};

// The identity-provider stand-ins (areas/identity_providers.cpp): the test mode, the codes
// handed out and not yet exchanged, and the access tokens issued, by the user they stand for.
struct ProviderGrant {
  std::string provider, clientId, redirectUri, challenge;
};
struct ProviderUser {
  std::string provider, sub, email;
};
struct ProviderStore {
  std::mutex mutex;
  std::string mode = "ok";
  std::map<std::string, ProviderGrant> codes;
  std::map<std::string, ProviderUser> accessTokens;
  TokenSigner signer{"devserver-key-1"};
  TokenSigner rogue{"devserver-key-1"};  // the same key id, a key nobody publishes
};

// The interior-design module (areas/design.cpp): the redesigned pictures by their id (unguessable,
// so that the picture cache can fetch them without a session) and each user's designs, newest
// last. Seeded with one design of the demo account.
struct DesignRecord {
  std::string id;
  std::string ownerKey;  // SessionCheck::userKey() of who asked for it
  std::string roomType, theme;  // as sent (lower case); theme "" when none was chosen
  std::string fileName, contentType;  // of the uploaded photo, as sent
  std::string jpeg;                   // the redesigned picture
  long long createdAt = 0;            // seconds since the epoch, UTC
};
struct DesignStore {
  DesignStore();
  static constexpr std::size_t kMaxDesigns = 200;  // the oldest go first
  std::mutex mutex;
  std::map<std::string, DesignRecord> byId;
  std::deque<std::string> order;
};

// Replies that tests put in place of the real ones (Server::overrideReply).
struct ReplyOverrides {
  // Why `reply` can't be set for `path`, or "" when it can.
  static std::string problem(const std::string& path, const ReplyOverride& reply);

  void set(const std::string& path, ReplyOverride reply);
  void clear(const std::string& path);  // every method; "" clears all
  // The override for this request, counting one use; nothing when none applies.
  std::optional<ReplyOverride> take(const std::string& method, const std::string& path);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, ReplyOverride>> entries_;  // (path, reply)
};

struct Server::Impl {
  using Handler = std::function<void(const Incoming&, httplib::Response&)>;

  explicit Impl(Options o) : options(std::move(o)) {}

  Options options;
  StopSignal stopSignal;
  std::mutex lifecycle;
  bool running = false;
  std::unique_ptr<ConnectionServer> api;
  std::unique_ptr<ConnectionServer> echo;
  std::thread apiThread;
  std::thread echoThread;
  std::atomic<int> apiPort{0};
  std::atomic<int> echoPort{0};

  mutable std::mutex logMutex;
  std::deque<Request> log;
  std::mutex printMutex;
  ReplyOverrides overrides;

  Sessions sessions;
  UserStates users;
  mutable std::mutex ipMutex;
  std::string publicIp = "203.0.113.7";
  ThreadStore threads;
  LibraryStore library;
  DocumentStore documents;
  LeadStore leads;
  SpaceStore spaceStore;
  DriveStore drive;
  ProviderStore providers;
  DesignStore designs;

  // --- the route table and the plumbing (server.cpp) ---
  void configure(ConnectionServer& server, bool backend);
  void on(ConnectionServer& server, const std::vector<std::string>& methods, const std::string& pattern,
          Handler handler);
  void record(const Request& request);
  void logLine(const std::string& line);
  // Answers with the override of this request when a test set one; returns whether it did.
  bool answerOverride(const Request& request, httplib::Response& res);
  static bool run(ConnectionServer& server, std::thread& thread);
  void shutdown();

  // --- session checks (server.cpp) ---
  // The check of an endpoint that needs a signed-in user. Answers the refusal itself and returns
  // nothing when the request does not pass. The user of the request is `userKey()` of the result.
  std::optional<SessionCheck> requireSession(const Incoming& in, httplib::Response& res);
  // A call a guest may make carries no authorization; one that does must pass the check. Answers
  // the refusal itself; `ok` is false then.
  std::optional<SessionCheck> optionalSession(const Incoming& in, httplib::Response& res, bool& ok);
  // Adds the renewed token as top-level "access_token" when the check issued one.
  static void addRenewal(QJsonObject& reply, const SessionCheck& check);

  // --- areas/accounts.cpp ---
  QJsonObject accountReply(const std::string& message, const UserRecord& user);
  void signIn(const Incoming& in, httplib::Response& res);
  void signUp(const Incoming& in, httplib::Response& res);
  void forgotPassword(const Incoming& in, httplib::Response& res);
  void userInfo(const Incoming& in, httplib::Response& res);
  void signOut(const Incoming& in, httplib::Response& res);
  void socialRegister(const Incoming& in, httplib::Response& res);

  // --- areas/chat_stream.cpp ---
  void search(const Incoming& in, httplib::Response& res);
  // areas/multipart_search.cpp
  void multipartSearch(const Incoming& in, httplib::Response& res);
  bool play(const StreamPlan& plan, httplib::DataSink& sink);

  // --- areas/chat_history.cpp ---
  void userHistory(const Incoming& in, httplib::Response& res);
  // Files the question of a /search request under the account of its uid (a thread of its own,
  // or the next turn of the user's thread currentChatId), with the answer the plan will send.
  void recordQuestion(const Incoming& in, const std::string& threadId, const StreamPlan& plan);
  // A question and its answer, filed in the asker's thread (the streamed and the multipart path).
  struct AskedQuestion {
    std::string prompt, answerHtml, uid;
    bool deepResearch = false, canvas = false, image = false;
  };
  void fileQuestion(const AskedQuestion& question, const std::string& threadId);
  // Drops every thread of `userKey` (app/delete_chat_history).
  void forgetHistory(const std::string& userKey);

  // --- areas/library.cpp ---
  void libraryList(const Incoming& in, httplib::Response& res);
  void libraryDelete(const Incoming& in, httplib::Response& res);
  void libraryFile(const Incoming& in, httplib::Response& res);
  // Adds the picture of `prompt` to the library of `ownerKey` (an image request of the chat).
  void recordImage(const std::string& ownerKey, const std::string& userId, const std::string& chatId,
                   const std::string& prompt);

  // --- areas/saved_threads.cpp ---
  // A well-formed id that was not deleted (what a space may take in).
  bool threadExists(const std::string& id);
  void chatContent(const Incoming& in, httplib::Response& res);
  void deleteChat(const Incoming& in, httplib::Response& res);
  void sharedContent(const Incoming& in, httplib::Response& res);
  void assignSessionChat(const Incoming& in, httplib::Response& res);

  // --- areas/answer_actions.cpp ---
  void answerFeedback(const Incoming& in, httplib::Response& res);
  void makeDocument(const Incoming& in, httplib::Response& res);
  void downloadDocument(const Incoming& in, httplib::Response& res);

  // --- areas/leads.cpp ---
  void generateLead(const Incoming& in, httplib::Response& res);
  // --- areas/user_data.cpp ---
  void deleteChatHistory(const Incoming& in, httplib::Response& res);

  // --- areas/coins.cpp ---
  void availableCoins(const Incoming& in, httplib::Response& res);
  void coinsData(const Incoming& in, httplib::Response& res);
  void redeemCoins(const Incoming& in, httplib::Response& res);
  void referralLink(const Incoming& in, httplib::Response& res);
  void inviteFriend(const Incoming& in, httplib::Response& res);
  void verifyReferralEmail(const Incoming& in, httplib::Response& res);
  void verifyReferralOtp(const Incoming& in, httplib::Response& res);

  // --- areas/spaces.cpp ---
  void getSpaces(const Incoming& in, httplib::Response& res);
  void createSpace(const Incoming& in, httplib::Response& res);
  void viewSpace(const Incoming& in, httplib::Response& res);
  void editSpace(const Incoming& in, httplib::Response& res);
  void deleteSpace(const Incoming& in, httplib::Response& res);
  void shareSpace(const Incoming& in, httplib::Response& res);
  void shareActionPerform(const Incoming& in, httplib::Response& res);
  void shareSpaceChat(const Incoming& in, httplib::Response& res);
  void removeChatFromSpace(const Incoming& in, httplib::Response& res);
  void makeChatPrivate(const Incoming& in, httplib::Response& res);
  // A question streamed with a space's encrypted id by a member (named by the query's uid) puts
  // its thread into that space.
  // A thread shared into a space, for the owner or an accepted member of that space: the author's
  // saved thread, or the space's record of it. Nothing for anyone else or a thread not shared.
  std::optional<SavedThread> sharedThreadForMember(const std::string& chatId, const SessionCheck& session);
  void noteSpaceQuestion(const std::string& encryptedSpaceId, const std::string& uid, const std::string& chatId,
                         const std::string& prompt);

  // --- areas/drive.cpp ---
  // The check of every drive call: a signed-in user who names themself in `userId`. Answers the
  // refusal itself and returns false when the request does not pass; `email` is the account's
  // ("" for a token without an account).
  bool driveCaller(const Incoming& in, httplib::Response& res, const std::string& userId, SessionCheck& session,
                   std::string& email);
  enum class DriveListing { drive, trash, shared };
  void driveListing(const Incoming& in, httplib::Response& res, DriveListing which);
  // A removal or a restoration of a file or a folder of the caller's.
  void driveItemChange(const Incoming& in, httplib::Response& res, bool isFolder, bool restore);
  void driveList(const Incoming& in, httplib::Response& res);
  void driveTrashList(const Incoming& in, httplib::Response& res);
  void driveShareList(const Incoming& in, httplib::Response& res);
  void driveUsedStorage(const Incoming& in, httplib::Response& res);
  void driveCreateFolder(const Incoming& in, httplib::Response& res);
  void driveRemoveFile(const Incoming& in, httplib::Response& res);
  void driveRemoveFolder(const Incoming& in, httplib::Response& res);
  void driveRestoreFile(const Incoming& in, httplib::Response& res);
  void driveRestoreFolder(const Incoming& in, httplib::Response& res);
  void driveShare(const Incoming& in, httplib::Response& res);
  void driveDownload(const Incoming& in, httplib::Response& res);
  void driveFileContent(const Incoming& in, httplib::Response& res);
  void driveUpload(const Incoming& in, httplib::Response& res);
  void driveUploadInitiate(const Incoming& in, httplib::Response& res);
  void driveUploadChunk(const Incoming& in, httplib::Response& res);
  void driveUploadComplete(const Incoming& in, httplib::Response& res);

  // --- areas/cashback.cpp ---
  void withdrawMoney(const Incoming& in, httplib::Response& res);
  void requestPayout(const Incoming& in, httplib::Response& res);
  void historyPayout(const Incoming& in, httplib::Response& res);

  // --- areas/ip_echo.cpp ---
  void ipEcho(const Incoming& in, httplib::Response& res);

  // --- areas/media.cpp ---
  // GET tiles/Z/X/Y.png and GET pictures/NAME.png?w=&h=: generated PNG pictures.
  void mapTile(const Incoming& in, httplib::Response& res);
  void namedPicture(const Incoming& in, httplib::Response& res);
  // --- areas/design.cpp ---
  void redesign(const Incoming& in, httplib::Response& res);
  void designHistory(const Incoming& in, httplib::Response& res);
  void designResult(const Incoming& in, httplib::Response& res);
  void designProduct(const Incoming& in, httplib::Response& res);
  // --- areas/voice_mode.cpp ---
  void voicePrompt(const Incoming& in, httplib::Response& res);
  // --- areas/deals.cpp ---
  void dealsData(const Incoming& in, httplib::Response& res);
  void storeExitClicks(const Incoming& in, httplib::Response& res);
  void shopVisit(const Incoming& in, httplib::Response& res);
  // --- areas/style.cpp ---
  void redesignStyle(const Incoming& in, httplib::Response& res);

  // --- areas/identity_providers.cpp ---
  std::string providersBase() const;  // "http://127.0.0.1:PORT" of the providers' port
  std::string providerMode();
  static bool isProviderMode(const std::string& mode);
  void authorize(const Incoming& in, httplib::Response& res, const std::string& provider);
  void exchangeCode(const Incoming& in, httplib::Response& res, const std::string& provider);
  void googleAuthorize(const Incoming& in, httplib::Response& res);
  void googleToken(const Incoming& in, httplib::Response& res);
  void microsoftAuthorize(const Incoming& in, httplib::Response& res);
  void microsoftToken(const Incoming& in, httplib::Response& res);
  void providerKeys(const Incoming& in, httplib::Response& res);
  void credentialSignIn(const Incoming& in, httplib::Response& res);
  void setProviderModeRoute(const Incoming& in, httplib::Response& res);
  bool idTokenNames(const std::string& idToken, const std::string& id);

  // --- areas/test_endpoints.cpp ---
  void echoRequest(const Incoming& in, httplib::Response& res);
  void replyAsAsked(const Incoming& in, httplib::Response& res);
  void protectedEndpoint(const Incoming& in, httplib::Response& res);
  void stall(const Incoming& in, httplib::Response& res);
  void setOverride(const Incoming& in, httplib::Response& res);
  void clearOverride(const Incoming& in, httplib::Response& res);
  void notFound(const Incoming& in, httplib::Response& res);
};

}  // namespace devserver
