// The devserver's plumbing: the request capture and log, the reply overrides, the session checks
// every area shares, start and stop, and the list of areas, each of which registers its own routes
// (areas/, one header and one file per area; see README.md).
#include "devserver/src/server.h"

#include "devserver/src/areas/accounts.h"
#include "devserver/src/areas/answer_actions.h"
#include "devserver/src/areas/cashback.h"
#include "devserver/src/areas/chat_history.h"
#include "devserver/src/areas/chat_stream.h"
#include "devserver/src/areas/coins.h"
#include "devserver/src/areas/deals.h"
#include "devserver/src/areas/design.h"
#include "devserver/src/areas/drive.h"
#include "devserver/src/areas/identity_providers.h"
#include "devserver/src/areas/ip_echo.h"
#include "devserver/src/areas/leads.h"
#include "devserver/src/areas/library.h"
#include "devserver/src/areas/media.h"
#include "devserver/src/areas/multipart_search.h"
#include "devserver/src/areas/saved_threads.h"
#include "devserver/src/areas/spaces.h"
#include "devserver/src/areas/style.h"
#include "devserver/src/areas/test_endpoints.h"
#include "devserver/src/areas/user_data.h"
#include "devserver/src/areas/voice_mode.h"
#include "devserver/src/connection.h"
#include "devserver/src/http_util.h"
#include "devserver/src/scenario.h"
#include "devserver/src/server_impl.h"
#include "devserver/src/session.h"

#include <QDateTime>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <thread>

namespace devserver {

// For a repeated key the first value wins. A missing key and an empty value look the same to the
// caller.
std::string Request::queryValue(const std::string& key) const {
  for (const auto& [k, v] : query) {
    if (k == key) return v;
  }
  return {};
}

// capture stores the names in lower case, so lowering `key` makes the lookup ignore case.
std::string Request::header(const std::string& key) const {
  const auto it = headers.find(util::toLower(key));
  return it == headers.end() ? std::string() : it->second;
}

// Unlike queryValue, a repeated field yields its last value, because capture overwrites earlier
// ones. Uploaded files are not found here.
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
  // httplib calls the provider after this function has returned, so the lambda shares ownership of
  // the text and keeps it alive until the reply is written.
  auto shared = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(shared->size(), contentType,
                           [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, length);
                           });
}

bool isThreadId(const std::string& id) {
  // The cast matters: std::isalnum is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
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

// Builds the form in which a request is logged and handed to handlers. Body and parts are taken by
// value and moved into the result once the parsing that reads them is done.
Incoming capture(const httplib::Request& req, std::string body, std::vector<httplib::MultipartFormData> parts) {
  Incoming in;
  Request& r = in.request;
  r.method = req.method;
  r.path = req.path;
  if (const auto mark = req.target.find('?'); mark != std::string::npos) {
    // The query is kept as sent, still encoded, next to its decoded pairs: "/a?x=%41" gives the
    // raw "x=%41" and the pair (x, A).
    r.rawQuery = req.target.substr(mark + 1);
  }
  r.query = util::parseQuery(r.rawQuery);
  for (const auto& [key, value] : req.headers) {
    // httplib files the peer's address under these names; they were not sent by the client.
    if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT") continue;
    r.headers.emplace(util::toLower(key), value);
  }
  // A search rather than a comparison, since the header may go on with a charset parameter.
  if (util::toLower(req.get_header_value("Content-Type")).find("application/x-www-form-urlencoded") !=
      std::string::npos) {
    for (auto& [key, value] : util::parseQuery(body)) r.form[key] = value;
  }
  for (const auto& part : parts) {
    // A part without a file name is a plain form field. For a file the request notes just field
    // and file name; its content stays in `parts`.
    if (part.filename.empty()) {
      r.form[part.name] = part.content;
    } else {
      r.files.emplace_back(part.name, part.filename);
    }
  }
  // Moved last, because the form parsing above still reads `body`.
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
  // 0 is refused because take counts down positive values alone, so an entry with 0 would never
  // run out.
  if (reply.times == 0 || reply.times < -1) return "times must be -1 (until cleared) or at least 1";
  if (reply.delayMs < 0 || reply.delayMs > kMaxStallMs) return "delay must be 0 to 60000 ms";
  for (const std::string* line : {&reply.method, &reply.contentType, &reply.location}) {
    // These texts are matched against the request or sent as header values, where a line break
    // would end the header early.
    if (line->find_first_of("\r\n") != std::string::npos) return "method, type and location must be one line";
  }
  return {};
}

void ReplyOverrides::set(const std::string& path, ReplyOverride reply) {
  std::lock_guard lock(mutex_);
  // Keeps at most one entry for a path and method. An entry for GET and one for any method (empty
  // text) can stand side by side on the same path.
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

// Lookup and countdown happen under one lock, so two requests at the same moment can't both use up
// an override meant for one. Paths are compared as exact text, not as patterns.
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
    // The search goes on after this match, since an entry for the exact method may come later in
    // the list.
    if (it->second.method.empty()) found = it;
  }
  if (found == entries_.end()) return std::nullopt;
  // Copied before the countdown, because the entry may be erased. With times 2, the first use
  // leaves 1 and the second removes the entry; -1 is not counted down.
  ReplyOverride reply = found->second;
  if (found->second.times > 0 && --found->second.times == 0) entries_.erase(found);
  return reply;
}

// Returns true when the reply has been set and the handler must not run. The override endpoint is
// let through before take, so calls to it don't use up anything.
bool Server::Impl::answerOverride(const Request& request, httplib::Response& res) {
  if (request.path == kOverridePath) return false;
  // This counts the use at once, even if the client leaves during the delay that follows.
  const auto reply = overrides.take(request.method, request.path);
  if (!reply) return false;
  if (reply->delayMs > 0 && !context.stopSignal.sleepFor(reply->delayMs, &ConnectionServer::clientGone)) {
    res.status = 503;  // the server stops or the client left: nobody reads this
    return true;
  }
  if (reply->drop) {
    // The status line and headers go out, then the connection closes before the promised byte.
    res.status = reply->status;
    res.set_content_provider(1, reply->contentType, [](size_t, size_t, httplib::DataSink&) { return false; });
    return true;
  }
  if (!reply->location.empty()) res.set_header("Location", reply->location);
  // HTTP allows no body with 204 and 304, so a body given for them is left out; the content type
  // is still sent.
  const bool bodyless = reply->status == 204 || reply->status == 304;
  sendBody(res, reply->status, reply->contentType, bodyless ? std::string() : reply->body);
  return true;
}

// --- the plumbing ---

void Server::Impl::record(const Request& request) {
  std::lock_guard lock(logMutex);
  // The log keeps the newest requests: at the limit, the oldest one is removed for each new one.
  log.push_back(request);
  while (log.size() > kMaxLoggedRequests) log.pop_front();
}

// Seconds since the epoch. A clock set in the options replaces the system time and must count in
// the same unit.
long long Context::now() const { return options.clock ? options.clock() : QDateTime::currentSecsSinceEpoch(); }

void Context::logLine(const std::string& line) {
  if (!options.log) return;
  // Requests are handled on several threads; the lock lets the log callback run for one line at a
  // time.
  std::lock_guard lock(printMutex_);
  options.log(line);
}

// Registers `handler` for `methods` on `pattern`. Every request is captured and logged first;
// bodies are read here so that the log holds them in full. A reply override of the path answers
// in place of the handler.
void Server::Impl::on(ConnectionServer& server, const std::vector<std::string>& methods, const std::string& pattern,
                      Handler handler) {
  // The handler is copied into the lambda, which outlives this call. `this` is captured as a bare
  // pointer, which holds because shutdown joins the listening threads and destroys the servers
  // while the Impl still exists.
  auto finish = [this, handler](const httplib::Request& req, httplib::Response& res, std::string body,
                                std::vector<httplib::MultipartFormData> parts) {
    const Incoming in = capture(req, std::move(body), std::move(parts));
    // Recorded before the override is looked up, so requests answered by an override show up in
    // the log too.
    record(in.request);
    if (!answerOverride(in.request, res)) handler(in, res);
    // Reached when the handler returns normally. If it throws, the exception handler set in
    // configure writes the log line instead.
    context.logLine(in.request.method + " " + in.request.path + " -> " + std::to_string(res.status));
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
                // httplib announces a part first and then delivers its content in pieces, so the
                // data belongs to the part added last.
                if (!parts.empty()) parts.back().content.append(data, length);
                return true;
              });
        } else {
          ok = reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
          });
        }
        // A body that can't be read is answered here: the request is not recorded, and no override
        // is used up for it.
        if (!ok) {
          sendJson(res, 400, failure("Malformed request body"));
          context.logLine(req.method + " " + req.path + " -> 400 (malformed body)");
          return;
        }
        finish(req, res, std::move(body), std::move(parts));
      };

  // Methods that may carry a body are registered in both forms, and both end in `finish`, so
  // capture, override and logging are the same either way. A method name not listed here registers
  // nothing.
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

namespace {

// The routes of one port, as the areas register them.
class PortRouter : public Router {
 public:
  PortRouter(Server::Impl& impl, ConnectionServer& server) : impl_(impl), server_(server) {}
  // Passes each registration on with this port's server. What gets registered refers to the Impl
  // and not to the router, so the router may go away once the areas have added their routes. The
  // using declaration keeps base overloads of `on` from being hidden by this one.
  void on(const std::vector<std::string>& methods, const std::string& pattern, Handler handler) override {
    impl_.on(server_, methods, pattern, std::move(handler));
  }
  using Router::on;

 private:
  Server::Impl& impl_;
  ConnectionServer& server_;
};

}  // namespace

// The areas, built so that each gets the areas it files into or reads from, and listed in the
// order of their routes.
Server::Impl::Impl(Options o) : context(std::move(o)) {
  // Areas take references to one another, so one must be built before those that use it: library
  // before history, history before spaces. Moving the unique_ptrs into the list later leaves the
  // objects where they are, so these references stay valid.
  auto ipEchoArea = std::make_unique<IpEchoArea>(context);
  auto providersArea = std::make_unique<IdentityProvidersArea>(context);
  auto accounts = std::make_unique<AccountsArea>(context, *providersArea);
  auto library = std::make_unique<LibraryArea>(context);
  auto history = std::make_unique<ChatHistoryArea>(context, *library);
  auto spaces = std::make_unique<SpacesArea>(context, *history);
  auto chatStream = std::make_unique<ChatStreamArea>(context, *history, *spaces);
  auto multipartSearch = std::make_unique<MultipartSearchArea>(context, *history, *spaces);
  auto answerActions = std::make_unique<AnswerActionsArea>(context);
  auto savedThreads = std::make_unique<SavedThreadsArea>(context, *history, *spaces, *answerActions);
  auto userData = std::make_unique<UserDataArea>(context, *history);
  auto coins = std::make_unique<CoinsArea>(context);
  auto deals = std::make_unique<DealsArea>(context, *coins);
  auto cashbackArea = std::make_unique<CashbackArea>(context);
  // Taken before the pointers are moved away. `areas` owns the objects, so these plain pointers
  // last as long as the list does.
  ipEcho = ipEchoArea.get();
  providers = providersArea.get();
  cashback = cashbackArea.get();

  // httplib uses the first pattern that matches, so this order decides between areas whose
  // patterns overlap. It is separate from the building order above.
  areas.push_back(std::move(ipEchoArea));
  areas.push_back(std::move(providersArea));
  areas.push_back(std::move(accounts));
  areas.push_back(std::move(chatStream));
  areas.push_back(std::move(multipartSearch));
  areas.push_back(std::move(answerActions));
  areas.push_back(std::move(history));
  areas.push_back(std::move(library));
  areas.push_back(std::move(savedThreads));
  areas.push_back(std::make_unique<LeadsArea>(context));
  areas.push_back(std::make_unique<MediaArea>(context));
  areas.push_back(std::make_unique<DesignArea>(context));
  areas.push_back(std::make_unique<VoiceModeArea>(context));
  areas.push_back(std::make_unique<StyleArea>(context));
  areas.push_back(std::move(spaces));
  areas.push_back(std::make_unique<DriveArea>(context));
  areas.push_back(std::move(userData));
  areas.push_back(std::move(coins));
  areas.push_back(std::move(deals));
  areas.push_back(std::move(cashbackArea));
  areas.push_back(std::make_unique<TestEndpointsArea>(context, overrides));
}

Server::Impl::~Impl() = default;

// `backend` selects the API port's routes or the echo port's. Start calls this for newly made
// servers, while the areas, the log and the overrides stay the same and are shared by both ports.
void Server::Impl::configure(ConnectionServer& server, bool backend) {
  static const std::vector<std::string> all = {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
  server.set_payload_max_length(kMaxPayloadBytes);
  server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
    std::string what = "unknown error";
    // Rethrowing is how the message is got out of an exception_ptr; anything not derived from
    // std::exception keeps the text "unknown error".
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    sendJson(res, 500, failure("devserver: internal error: " + what));
    context.logLine(req.method + " " + req.path + " -> 500 (" + what + ")");
  });

  PortRouter router(*this, server);
  for (const auto& area : areas) {
    if (backend)
      area->routes(router);
    else
      area->echoRoutes(router);
  }
  // Must be registered last, since it matches any path and would hide routes added after it. As it
  // goes through the same `on`, unknown paths are recorded too and can be given a reply override.
  router.on(all, ".*", [](const Incoming& in, httplib::Response& res) {
    sendJson(res, 404, failure("Not found: " + in.request.method + " " + in.request.path));
  });
}

// --- session checks ---

// The session check of an endpoint that needs a signed-in user. Answers the refusal itself and
// returns nothing when the request does not pass.
std::optional<SessionCheck> Context::requireSession(const Incoming& in, httplib::Response& res) {
  // Kept optional so that the session check can tell a missing header from an empty one.
  std::optional<std::string> authorization;
  if (const auto it = in.request.headers.find("authorization"); it != in.request.headers.end()) {
    authorization = it->second;
  }
  SessionCheck check = sessions.check(authorization);
  switch (check.outcome) {
    case SessionCheck::Outcome::passed:
      // The request's own expectations are tested after the session has passed, so a bad token is
      // answered with 401 even when the fields are wrong as well.
      if (in.expect) {
        if (const std::string problem = in.expect->problem(in); !problem.empty()) {
          sendJson(res, 400, failure(problem));
          return std::nullopt;
        }
      }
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
std::optional<SessionCheck> Context::optionalSession(const Incoming& in, httplib::Response& res, bool& ok) {
  // Nothing returned with `ok` true means a guest; nothing with `ok` false means the refusal is
  // already in `res`. Callers have to look at `ok` before they take the request for a guest's.
  ok = true;
  if (in.request.headers.find("authorization") == in.request.headers.end()) {
    // Guests skip requireSession, so the expectations it would test are tested here.
    if (in.expect) {
      if (const std::string problem = in.expect->problem(in); !problem.empty()) {
        sendJson(res, 400, failure(problem));
        ok = false;
      }
    }
    return std::nullopt;
  }
  auto session = requireSession(in, res);
  ok = session.has_value();
  return session;
}

// Starts `server` listening on its own thread and waits until it accepts.
bool Server::Impl::run(ConnectionServer& server, std::thread& thread) {
  // listen_after_bind blocks until the server is stopped, hence the thread. The lambda refers to
  // `server`, so the thread must be joined before the server is destroyed.
  thread = std::thread([&server] { server.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running()) {
    // Returning false leaves the thread running; start then calls shutdown, which stops and joins
    // it.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Server::Impl::shutdown() {
  // Comes first to wake handlers that sleep in a delay; otherwise the joins below would have to
  // wait for them. Connections are closed next, then the servers stop, and they are destroyed
  // after both threads have ended.
  context.stopSignal.trigger();
  for (ConnectionServer* server : {api.get(), echo.get()}) {
    if (server) server->closeConnections();
  }
  for (ConnectionServer* server : {api.get(), echo.get()}) {
    if (server) server->stop();
  }
  // A server that was never run, for instance because its port was taken, has no thread to join.
  if (apiThread.joinable()) apiThread.join();
  if (echoThread.joinable()) echoThread.join();
  api.reset();
  echo.reset();
  apiPort = 0;
  context.echoPort = 0;
}

// --- the public interface ---
Server::Server(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

// Needed because destroying a std::thread that is still joinable terminates the program.
Server::~Server() { stop(); }

bool Server::start() {
  // Held for the whole call, so start and stop can't overlap. A second start while running changes
  // nothing and reports success.
  std::lock_guard lock(d->lifecycle);
  if (d->running) return true;
  // An earlier shutdown left the signal triggered; without the reset, delays in the new run would
  // be cut short at once.
  d->context.stopSignal.reset();
  d->api = std::make_unique<ConnectionServer>(d->context.stopSignal);
  d->echo = std::make_unique<ConnectionServer>(d->context.stopSignal);
  d->configure(*d->api, true);
  d->configure(*d->echo, false);

  // -1 stands for a failed bind. A port above 0 in the options is used as given or start fails;
  // otherwise the system picks a free one.
  int apiPort = -1;
  if (d->context.options.port > 0) {
    if (d->api->bind_to_port(kHost, d->context.options.port)) apiPort = d->context.options.port;
  } else {
    apiPort = d->api->bind_to_any_port(kHost);
  }
  const int echoPort = apiPort > 0 ? d->echo->bind_to_any_port(kHost) : -1;
  // A bound socket is only released by a running server's stop, so each bound server is run.
  const bool apiOk = apiPort > 0 && Impl::run(*d->api, d->apiThread);
  const bool echoOk = echoPort > 0 && Impl::run(*d->echo, d->echoThread);
  if (!apiOk || !echoOk) {
    // Called directly, since stop returns early while `running` is still false.
    d->shutdown();
    return false;
  }
  // The ports are published once both servers accept connections; shutdown sets them back to 0.
  d->apiPort = apiPort;
  d->context.echoPort = echoPort;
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

std::string Server::ipEchoUrl() const { return "http://127.0.0.1:" + std::to_string(d->context.echoPort) + "/ip"; }

std::string Server::providersUrl() const { return d->providers->providersBase() + "/"; }

bool Server::setProviderMode(const std::string& mode) { return d->providers->setProviderMode(mode); }

void Server::setPublicIp(std::string ip) { d->ipEcho->setPublicIp(std::move(ip)); }

// Returns copies made under the lock, so the caller can go through them while new requests arrive.
std::vector<Request> Server::requests() const {
  std::lock_guard lock(d->logMutex);
  return {d->log.begin(), d->log.end()};
}

std::vector<Request> Server::requestsTo(const std::string& path) const {
  std::lock_guard lock(d->logMutex);
  std::vector<Request> out;
  for (const auto& r : d->log) {
    // Compared with the path alone, without the query: "/a?x=1" is found under "/a".
    if (r.path == path) out.push_back(r);
  }
  return out;
}

void Server::clearRequests() {
  std::lock_guard lock(d->logMutex);
  d->log.clear();
}

// Tokens and users live in the context and not in the servers, so they outlast a stop and a new
// start.
void Server::setTokenState(const std::string& token, TokenState state) {
  d->context.sessions.setTokenState(token, state);
}

void Server::addUser(const std::string& email, const std::string& password, const std::string& uid,
                     const std::string& userId) {
  d->context.sessions.addUser(email, password, uid, userId);
}

// Returns false and leaves existing overrides alone when the reply is not acceptable.
bool Server::overrideReply(const std::string& path, ReplyOverride reply) {
  if (!ReplyOverrides::problem(path, reply).empty()) return false;
  d->overrides.set(path, std::move(reply));
  return true;
}

void Server::clearReplyOverride(const std::string& path) {
  // An empty path is ignored here, because ReplyOverrides::clear would take it to mean all paths.
  if (!path.empty()) d->overrides.clear(path);
}

void Server::clearReplyOverrides() { d->overrides.clear({}); }

std::string Server::payoutCode(const std::string& email) { return d->cashback->payoutCode(email); }

std::vector<std::string> Server::scenarioNames() const { return listScenarios(d->context.options.scenariosDir); }

}  // namespace devserver
