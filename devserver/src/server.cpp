// The devserver's plumbing: the request capture and log, the reply overrides, the session checks
// every area shares, start and stop, and configure(): the one table of every route. The handlers
// live in areas/, one file per area (see README.md).
#include "devserver/src/server.h"

#include "devserver/src/connection.h"
#include "devserver/src/http_util.h"
#include "devserver/src/server_impl.h"
#include "devserver/src/session.h"

#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <thread>

namespace devserver {

std::string Request::queryValue(const std::string& key) const {
  for (const auto& [k, v] : query) {
    if (k == key) return v;
  }
  return {};
}

std::string Request::header(const std::string& key) const {
  const auto it = headers.find(util::toLower(key));
  return it == headers.end() ? std::string() : it->second;
}

std::string Incoming::field(const std::string& name) const {
  const auto it = request.form.find(name);
  return it == request.form.end() ? std::string() : it->second;
}

void sendBody(httplib::Response& res, int status, const std::string& contentType, std::string body) {
  res.status = status;
  if (body.empty()) {
    if (!contentType.empty()) res.set_header("Content-Type", contentType);
    return;
  }
  auto shared = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(shared->size(), contentType,
                           [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, length);
                           });
}

bool isThreadId(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

std::string baseOf(const Request& request) {
  std::string host = request.header("host");
  host.erase(std::remove_if(host.begin(), host.end(),
                            [](char c) {
                              return !(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' ||
                                       c == '-' || c == '[' || c == ']');
                            }),
             host.end());
  return "http://" + host + "/";
}

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr std::size_t kMaxLoggedRequests = 10'000;
constexpr std::size_t kMaxPayloadBytes = 64 * 1024 * 1024;
// The override endpoints themselves are never overridden, so that a test can always clear.
constexpr const char* kOverridePath = "/test/override";

Incoming capture(const httplib::Request& req, std::string body, std::vector<httplib::MultipartFormData> parts) {
  Incoming in;
  Request& r = in.request;
  r.method = req.method;
  r.path = req.path;
  if (const auto mark = req.target.find('?'); mark != std::string::npos) {
    r.rawQuery = req.target.substr(mark + 1);
  }
  r.query = util::parseQuery(r.rawQuery);
  for (const auto& [key, value] : req.headers) {
    // httplib files the peer's address under these names; they were not sent by the client.
    if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT") continue;
    r.headers.emplace(util::toLower(key), value);
  }
  if (util::toLower(req.get_header_value("Content-Type")).find("application/x-www-form-urlencoded") !=
      std::string::npos) {
    for (auto& [key, value] : util::parseQuery(body)) r.form[key] = value;
  }
  for (const auto& part : parts) {
    if (part.filename.empty()) {
      r.form[part.name] = part.content;
    } else {
      r.files.emplace_back(part.name, part.filename);
    }
  }
  r.body = std::move(body);
  in.parts = std::move(parts);
  return in;
}

}  // namespace

// --- reply overrides ---

std::string ReplyOverrides::problem(const std::string& path, const ReplyOverride& reply) {
  if (path.empty() || path.front() != '/') return "path must start with /";
  if (path == kOverridePath) return "the override endpoint can't be overridden";
  if (reply.status < 200 || reply.status > 599) return "status must be a number from 200 to 599";
  if (reply.times == 0 || reply.times < -1) return "times must be -1 (until cleared) or at least 1";
  if (reply.delayMs < 0 || reply.delayMs > kMaxStallMs) return "delay must be 0 to 60000 ms";
  for (const std::string* line : {&reply.method, &reply.contentType, &reply.location}) {
    if (line->find_first_of("\r\n") != std::string::npos) return "method, type and location must be one line";
  }
  return {};
}

void ReplyOverrides::set(const std::string& path, ReplyOverride reply) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& e) { return e.first == path && e.second.method == reply.method; });
  entries_.emplace_back(path, std::move(reply));
}

void ReplyOverrides::clear(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (path.empty()) {
    entries_.clear();
  } else {
    std::erase_if(entries_, [&](const auto& e) { return e.first == path; });
  }
}

std::optional<ReplyOverride> ReplyOverrides::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  // One for this very method wins over one for any method.
  auto found = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first != path) continue;
    if (it->second.method == method) {
      found = it;
      break;
    }
    if (it->second.method.empty()) found = it;
  }
  if (found == entries_.end()) return std::nullopt;
  ReplyOverride reply = found->second;
  if (found->second.times > 0 && --found->second.times == 0) entries_.erase(found);
  return reply;
}

bool Server::Impl::answerOverride(const Request& request, httplib::Response& res) {
  if (request.path == kOverridePath) return false;
  const auto reply = overrides.take(request.method, request.path);
  if (!reply) return false;
  if (reply->delayMs > 0 && !stopSignal.sleepFor(reply->delayMs, &ConnectionServer::clientGone)) {
    res.status = 503;  // the server stops or the client left: nobody reads this
    return true;
  }
  if (!reply->location.empty()) res.set_header("Location", reply->location);
  const bool bodyless = reply->status == 204 || reply->status == 304;
  sendBody(res, reply->status, reply->contentType, bodyless ? std::string() : reply->body);
  return true;
}

// --- the plumbing ---

void Server::Impl::record(const Request& request) {
  std::lock_guard lock(logMutex);
  log.push_back(request);
  while (log.size() > kMaxLoggedRequests) log.pop_front();
}

void Server::Impl::logLine(const std::string& line) {
  if (!options.log) return;
  std::lock_guard lock(printMutex);
  options.log(line);
}

// Registers `handler` for `methods` on `pattern`. Every request is captured and logged first;
// bodies are read here so that the log holds them in full. A reply override of the path answers
// in place of the handler.
void Server::Impl::on(ConnectionServer& server, const std::vector<std::string>& methods, const std::string& pattern,
                      Handler handler) {
  auto finish = [this, handler](const httplib::Request& req, httplib::Response& res, std::string body,
                                std::vector<httplib::MultipartFormData> parts) {
    const Incoming in = capture(req, std::move(body), std::move(parts));
    record(in.request);
    if (!answerOverride(in.request, res)) handler(in, res);
    logLine(in.request.method + " " + in.request.path + " -> " + std::to_string(res.status));
  };
  const httplib::Server::Handler plain = [finish](const httplib::Request& req, httplib::Response& res) {
    finish(req, res, req.body, {});
  };
  const httplib::Server::HandlerWithContentReader reading =
      [this, finish](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        std::vector<httplib::MultipartFormData> parts;
        bool ok = false;
        if (req.is_multipart_form_data()) {
          ok = reader(
              [&parts](const httplib::MultipartFormData& part) {
                parts.push_back(part);
                return true;
              },
              [&parts](const char* data, size_t length) {
                if (!parts.empty()) parts.back().content.append(data, length);
                return true;
              });
        } else {
          ok = reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
          });
        }
        if (!ok) {
          sendJson(res, 400, failure("Malformed request body"));
          logLine(req.method + " " + req.path + " -> 400 (malformed body)");
          return;
        }
        finish(req, res, std::move(body), std::move(parts));
      };

  for (const auto& method : methods) {
    if (method == "GET") {
      server.Get(pattern, plain);
    } else if (method == "POST") {
      server.Post(pattern, plain);
      server.Post(pattern, reading);
    } else if (method == "PUT") {
      server.Put(pattern, plain);
      server.Put(pattern, reading);
    } else if (method == "PATCH") {
      server.Patch(pattern, plain);
      server.Patch(pattern, reading);
    } else if (method == "DELETE") {
      server.Delete(pattern, plain);
      server.Delete(pattern, reading);
    } else if (method == "OPTIONS") {
      server.Options(pattern, plain);
    }
  }
}

// The route table of both ports: the backend API and the IP echo. An area's routes go here, each
// with the handler of its file under areas/; ".*" last answers every other path with a JSON 404.
void Server::Impl::configure(ConnectionServer& server, bool backend) {
  static const std::vector<std::string> all = {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
  server.set_payload_max_length(kMaxPayloadBytes);
  server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
    std::string what = "unknown error";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    sendJson(res, 500, failure("devserver: internal error: " + what));
    logLine(req.method + " " + req.path + " -> 500 (" + what + ")");
  });

  auto handle = [this](void (Impl::*member)(const Incoming&, httplib::Response&)) {
    return [this, member](const Incoming& in, httplib::Response& res) { (this->*member)(in, res); };
  };

  // areas/ip_echo.cpp
  on(server, {"GET"}, "/ip", handle(&Impl::ipEcho));
  if (!backend) {
    on(server, {"GET"}, "/", handle(&Impl::ipEcho));
    // areas/identity_providers.cpp
    on(server, {"GET"}, "/google/auth", handle(&Impl::googleAuthorize));
    on(server, {"POST"}, "/google/token", handle(&Impl::googleToken));
    on(server, {"GET"}, "/google/certs", handle(&Impl::providerKeys));
    on(server, {"GET"}, "/ms/common/oauth2/v2.0/authorize", handle(&Impl::microsoftAuthorize));
    on(server, {"POST"}, "/ms/common/oauth2/v2.0/token", handle(&Impl::microsoftToken));
    on(server, {"GET"}, "/ms/common/discovery/v2.0/keys", handle(&Impl::providerKeys));
    on(server, {"POST"}, R"(/identitytoolkit/v1/accounts:signInWithIdp)", handle(&Impl::credentialSignIn));
    on(server, {"POST"}, "/test/provider-mode", handle(&Impl::setProviderModeRoute));
  } else {
    // areas/accounts.cpp
    on(server, {"POST"}, "/app/signin", handle(&Impl::signIn));
    on(server, {"POST"}, "/app/signup", handle(&Impl::signUp));
    on(server, {"POST"}, "/app/forgot-password", handle(&Impl::forgotPassword));
    on(server, {"POST"}, "/app/getUserInfoByEmail", handle(&Impl::userInfo));
    on(server, {"POST"}, "/app/signout", handle(&Impl::signOut));
    on(server, {"POST"}, "/app/social_register_user", handle(&Impl::socialRegister));
    // areas/chat_stream.cpp
    on(server, {"GET"}, "/search", handle(&Impl::search));
    // areas/multipart_search.cpp
    on(server, {"POST"}, "/app/search", handle(&Impl::multipartSearch));
    // areas/answer_actions.cpp
    on(server, {"POST"}, "/updateLikeDislikeStatus", handle(&Impl::answerFeedback));
    on(server, {"POST"}, "/getDocument", handle(&Impl::makeDocument));
    on(server, {"GET"}, "/document_download/([^/]*)", handle(&Impl::downloadDocument));
    // areas/chat_history.cpp
    on(server, {"GET"}, "/app/get_user_history/([0-9]+)", handle(&Impl::userHistory));
    // areas/library.cpp
    on(server, {"GET"}, "/library", handle(&Impl::libraryList));
    on(server, {"GET"}, "/delete_image", handle(&Impl::libraryDelete));
    on(server, {"GET"}, "/library_files/([^/]*)", handle(&Impl::libraryFile));
    // areas/saved_threads.cpp
    on(server, {"GET"}, "/app/getchatcontent", handle(&Impl::chatContent));
    on(server, {"GET"}, "/app/delete_user_chatid", handle(&Impl::deleteChat));
    on(server, {"GET"}, "/setSharedContent", handle(&Impl::sharedContent));
    on(server, {"POST"}, "/assignSessionChatToUser", handle(&Impl::assignSessionChat));
    // areas/leads.cpp
    on(server, {"POST"}, "/app/generate_lead", handle(&Impl::generateLead));
    // areas/media.cpp
    on(server, {"GET"}, R"(/tiles/.*)", handle(&Impl::mapTile));
    on(server, {"GET"}, R"(/pictures/.*)", handle(&Impl::namedPicture));
    // areas/design.cpp
    on(server, {"POST"}, "/app/redesign", handle(&Impl::redesign));
    on(server, {"GET"}, "/app/redesign/history", handle(&Impl::designHistory));
    on(server, {"GET"}, R"(/design/results/([^/]*))", handle(&Impl::designResult));
    on(server, {"GET"}, R"(/design/products/([^/]*))", handle(&Impl::designProduct));
    // areas/voice_mode.cpp (the client puts this path after the base address as it stands: "//app/...")
    on(server, {"POST"}, R"(/+app/get-prompt-response)", handle(&Impl::voicePrompt));
    // areas/style.cpp
    on(server, {"POST"}, "/app/redesignStyle", handle(&Impl::redesignStyle));
    // areas/spaces.cpp
    on(server, {"POST"}, "/getSpaces", handle(&Impl::getSpaces));
    on(server, {"POST"}, "/createSpace", handle(&Impl::createSpace));
    on(server, {"POST"}, "/app/viewSpace", handle(&Impl::viewSpace));
    on(server, {"POST"}, "/editSpaceDetails", handle(&Impl::editSpace));
    on(server, {"POST"}, "/deleteSpaceDetails", handle(&Impl::deleteSpace));
    on(server, {"POST"}, "/shareSpace", handle(&Impl::shareSpace));
    on(server, {"POST"}, "/shareActionPerform", handle(&Impl::shareActionPerform));
    on(server, {"POST"}, "/shareSpaceChat", handle(&Impl::shareSpaceChat));
    on(server, {"POST"}, "/removeChatFromSpace", handle(&Impl::removeChatFromSpace));
    on(server, {"POST"}, "/makeChatPrivate", handle(&Impl::makeChatPrivate));
    // areas/drive.cpp
    on(server, {"POST"}, "/varnelbox/drive/list", handle(&Impl::driveList));
    on(server, {"POST"}, "/varnelbox/trash/list", handle(&Impl::driveTrashList));
    on(server, {"POST"}, "/varnelbox/share/list", handle(&Impl::driveShareList));
    on(server, {"POST"}, "/varnelbox/used-storage", handle(&Impl::driveUsedStorage));
    on(server, {"POST"}, "/varnelbox/create-folder", handle(&Impl::driveCreateFolder));
    on(server, {"POST"}, "/varnelbox/remove-file", handle(&Impl::driveRemoveFile));
    on(server, {"POST"}, "/varnelbox/remove-folder", handle(&Impl::driveRemoveFolder));
    on(server, {"POST"}, "/varnelbox/trash/restore-file", handle(&Impl::driveRestoreFile));
    on(server, {"POST"}, "/varnelbox/trash/restore-folder", handle(&Impl::driveRestoreFolder));
    on(server, {"POST"}, "/varnelbox/shareFile", handle(&Impl::driveShare));
    on(server, {"POST"}, "/varnelbox/file/download", handle(&Impl::driveDownload));
    on(server, {"GET"}, "/varnelbox/files/([^/]+)/([^/]+)", handle(&Impl::driveFileContent));
    on(server, {"POST"}, "/varnelbox/upload", handle(&Impl::driveUpload));
    on(server, {"POST"}, "/varnelbox/upload/initiate", handle(&Impl::driveUploadInitiate));
    on(server, {"POST"}, "/varnelbox/upload/chunk", handle(&Impl::driveUploadChunk));
    on(server, {"POST"}, "/varnelbox/upload/complete", handle(&Impl::driveUploadComplete));
    // areas/user_data.cpp
    on(server, {"GET"}, "/app/delete_chat_history", handle(&Impl::deleteChatHistory));
    // areas/coins.cpp
    on(server, {"POST"}, "/app/get-available-coins", handle(&Impl::availableCoins));
    on(server, {"POST"}, "/app/get_coins_data", handle(&Impl::coinsData));
    on(server, {"GET"}, "/app/redeem_coins", handle(&Impl::redeemCoins));
    on(server, {"POST"}, "/app/generate_referral_link", handle(&Impl::referralLink));
    on(server, {"POST"}, "/app/send_invite_email", handle(&Impl::inviteFriend));
    on(server, {"POST"}, "/app/verify_referral_email", handle(&Impl::verifyReferralEmail));
    on(server, {"POST"}, "/app/verify_referral_otp", handle(&Impl::verifyReferralOtp));
    // areas/deals.cpp
    on(server, {"POST"}, "/app/dealsData(/[^/]*)?", handle(&Impl::dealsData));
    on(server, {"POST"}, "/app/store-exit-clicks", handle(&Impl::storeExitClicks));
    on(server, {"GET"}, "/shop/visit", handle(&Impl::shopVisit));
    // areas/cashback.cpp
    on(server, {"GET"}, "/app/withdrawMoney", handle(&Impl::withdrawMoney));
    on(server, {"POST"}, "/app/request-payout", handle(&Impl::requestPayout));
    on(server, {"POST"}, "/app/historyPayout", handle(&Impl::historyPayout));
    // areas/test_endpoints.cpp
    on(server, all, "/test/echo", handle(&Impl::echoRequest));
    on(server, {"GET", "POST"}, "/test/reply", handle(&Impl::replyAsAsked));
    on(server, {"GET", "POST"}, "/test/protected", handle(&Impl::protectedEndpoint));
    on(server, {"GET", "POST"}, "/test/stall", handle(&Impl::stall));
    on(server, {"POST"}, kOverridePath, handle(&Impl::setOverride));
    on(server, {"DELETE"}, kOverridePath, handle(&Impl::clearOverride));
  }
  on(server, all, ".*", handle(&Impl::notFound));
}

// --- session checks ---

// The session check of an endpoint that needs a signed-in user. Answers the refusal itself and
// returns nothing when the request does not pass.
std::optional<SessionCheck> Server::Impl::requireSession(const Incoming& in, httplib::Response& res) {
  std::optional<std::string> authorization;
  if (const auto it = in.request.headers.find("authorization"); it != in.request.headers.end()) {
    authorization = it->second;
  }
  SessionCheck check = sessions.check(authorization);
  switch (check.outcome) {
    case SessionCheck::Outcome::passed:
      return check;
    case SessionCheck::Outcome::expired:
      sendJson(res, 401, failure("Expired token"));
      break;
    case SessionCheck::Outcome::notFound:
      sendJson(res, 401, failure("Token not found"));
      break;
    case SessionCheck::Outcome::missing:
      sendJson(res, 401, failure("Authorization required: sign in first"));
      break;
  }
  return std::nullopt;
}

// A thread call of a guest carries no authorization; one that does must pass the session check.
// Answers the refusal itself; `ok` is false then.
std::optional<SessionCheck> Server::Impl::optionalSession(const Incoming& in, httplib::Response& res, bool& ok) {
  ok = true;
  if (in.request.headers.find("authorization") == in.request.headers.end()) return std::nullopt;
  auto session = requireSession(in, res);
  ok = session.has_value();
  return session;
}

void Server::Impl::addRenewal(QJsonObject& reply, const SessionCheck& check) {
  if (!check.renewedToken.empty()) reply.insert("access_token", qs(check.renewedToken));
}

// Starts `server` listening on its own thread and waits until it accepts.
bool Server::Impl::run(ConnectionServer& server, std::thread& thread) {
  thread = std::thread([&server] { server.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Server::Impl::shutdown() {
  stopSignal.trigger();
  for (ConnectionServer* server : {api.get(), echo.get()}) {
    if (server) server->closeConnections();
  }
  for (ConnectionServer* server : {api.get(), echo.get()}) {
    if (server) server->stop();
  }
  if (apiThread.joinable()) apiThread.join();
  if (echoThread.joinable()) echoThread.join();
  api.reset();
  echo.reset();
  apiPort = 0;
  echoPort = 0;
}

// --- the public interface ---
Server::Server(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() { stop(); }

bool Server::start() {
  std::lock_guard lock(d->lifecycle);
  if (d->running) return true;
  d->stopSignal.reset();
  d->api = std::make_unique<ConnectionServer>(d->stopSignal);
  d->echo = std::make_unique<ConnectionServer>(d->stopSignal);
  d->configure(*d->api, true);
  d->configure(*d->echo, false);

  int apiPort = -1;
  if (d->options.port > 0) {
    if (d->api->bind_to_port(kHost, d->options.port)) apiPort = d->options.port;
  } else {
    apiPort = d->api->bind_to_any_port(kHost);
  }
  const int echoPort = apiPort > 0 ? d->echo->bind_to_any_port(kHost) : -1;
  // A bound socket is only released by a running server's stop, so each bound server is run.
  const bool apiOk = apiPort > 0 && Impl::run(*d->api, d->apiThread);
  const bool echoOk = echoPort > 0 && Impl::run(*d->echo, d->echoThread);
  if (!apiOk || !echoOk) {
    d->shutdown();
    return false;
  }
  d->apiPort = apiPort;
  d->echoPort = echoPort;
  d->running = true;
  return true;
}

void Server::stop() {
  std::lock_guard lock(d->lifecycle);
  if (!d->running) return;
  d->shutdown();
  d->running = false;
}

int Server::port() const { return d->apiPort; }

std::string Server::baseUrl() const { return "http://127.0.0.1:" + std::to_string(d->apiPort) + "/"; }

std::string Server::ipEchoUrl() const { return "http://127.0.0.1:" + std::to_string(d->echoPort) + "/ip"; }

std::string Server::providersUrl() const { return d->providersBase() + "/"; }

bool Server::setProviderMode(const std::string& mode) {
  if (!Impl::isProviderMode(mode)) return false;
  std::lock_guard lock(d->providers.mutex);
  d->providers.mode = mode;
  return true;
}

void Server::setPublicIp(std::string ip) {
  std::lock_guard lock(d->ipMutex);
  d->publicIp = std::move(ip);
}

std::vector<Request> Server::requests() const {
  std::lock_guard lock(d->logMutex);
  return {d->log.begin(), d->log.end()};
}

std::vector<Request> Server::requestsTo(const std::string& path) const {
  std::lock_guard lock(d->logMutex);
  std::vector<Request> out;
  for (const auto& r : d->log) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

void Server::clearRequests() {
  std::lock_guard lock(d->logMutex);
  d->log.clear();
}

void Server::setTokenState(const std::string& token, TokenState state) { d->sessions.setTokenState(token, state); }

void Server::addUser(const std::string& email, const std::string& password, const std::string& uid,
                     const std::string& userId) {
  d->sessions.addUser(email, password, uid, userId);
}

bool Server::overrideReply(const std::string& path, ReplyOverride reply) {
  if (!ReplyOverrides::problem(path, reply).empty()) return false;
  d->overrides.set(path, std::move(reply));
  return true;
}

void Server::clearReplyOverride(const std::string& path) {
  if (!path.empty()) d->overrides.clear(path);
}

void Server::clearReplyOverrides() { d->overrides.clear({}); }

std::vector<std::string> Server::scenarioNames() const { return listScenarios(d->options.scenariosDir); }

}  // namespace devserver
