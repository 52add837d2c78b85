// What every area of the devserver builds on: the request as a handler sees it, the JSON envelope,
// the router an area registers its routes with, the context the areas share (accounts and tokens,
// the session checks, the log, the stop signal) and the per-user map an area keeps its users'
// state in. One area is one class under areas/ (its header and its file): its handlers, its state
// and its routes(router). See README.md.
#pragma once

#include "devserver/src/connection.h"
#include "devserver/src/server.h"
#include "devserver/src/session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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

struct Expect;

// One request with what the handlers need beyond the public record.
struct Incoming {
  Request request;
  std::vector<httplib::MultipartFormData> parts;

  // The decoded form field `name` (url-encoded or multipart), or "" when absent.
  std::string field(const std::string& name) const;

  // The shape the route takes, when it is checked with the session (Expect::afterSession).
  mutable const Expect* expect = nullptr;
};

using Handler = std::function<void(const Incoming&, httplib::Response&)>;

// What a route takes, as the client is told to send it: the body's kind (and so its content type),
// the names of its fields (the members of a JSON object, the parts of a multipart form, the items
// of a url-encoded form or of a GET's query), their order where it is fixed, and the headers that
// must be there. A request that differs is answered with a 400 whose message names the difference
// (Expect::problem), before the handler runs.
struct Expect {
  enum class Body { none, form, multipart, json, anyJson };
  Body body = Body::none;
  std::vector<std::string> fields;  // in the order they are sent
  std::vector<std::string> query;   // the query's keys, in order; checked when `checkQuery`
  bool checkQuery = false;
  bool ordered = false;              // `fields` (and `query`) must come in this order
  std::set<std::string> optional;    // fields that may be left out
  std::set<std::string> extra;       // accepted besides: this server's own test conveniences
  std::vector<std::string> headers;  // lower-cased names of headers that must be present
  // Where the client is known to send the order otherwise for now: the order is not checked, and
  // README.md says so.
  bool lenientOrder = false;
  // The handler checks the session first (Context::requireSession or optionalSession), and the
  // shape right after it, so that a request without a valid session is refused as such.
  bool session = false;

  static Expect noBody() { return {}; }
  static Expect form(std::vector<std::string> names) { return withBody(Body::form, std::move(names)); }
  static Expect multipart(std::vector<std::string> names) { return withBody(Body::multipart, std::move(names)); }
  // A JSON object with "Content-Type: application/json".
  static Expect json(std::vector<std::string> names) { return withBody(Body::json, std::move(names)); }
  // A JSON object whatever the content type says (a call that names none).
  static Expect jsonAnyType(std::vector<std::string> names) { return withBody(Body::anyJson, std::move(names)); }
  // A GET (or a body-less POST) with these query keys.
  static Expect queryOf(std::vector<std::string> keys) {
    Expect e;
    e.query = std::move(keys);
    e.checkQuery = true;
    return e;
  }

  Expect& inOrder() { return ordered = true, *this; }
  Expect& afterSession() { return session = true, *this; }
  Expect& orderLeniently() { return lenientOrder = true, *this; }
  Expect& maybe(std::initializer_list<const char*> names) { return optional.insert(names.begin(), names.end()), *this; }
  Expect& also(std::initializer_list<const char*> names) { return extra.insert(names.begin(), names.end()), *this; }
  Expect& header(const char* name) { return headers.emplace_back(name), *this; }
  Expect& withQuery(std::vector<std::string> keys) { return query = std::move(keys), checkQuery = true, *this; }

  // Why `in` is not such a request, or "" when it is.
  std::string problem(const Incoming& in) const;

 private:
  static Expect withBody(Body body, std::vector<std::string> names) {
    Expect e;
    e.body = body;
    e.fields = std::move(names);
    return e;
  }
};

// The names of a JSON object's members in the order they are written; nothing when `text` is not
// one JSON object.
std::optional<std::vector<std::string>> jsonMemberNames(std::string_view text);

// Where an area puts its routes: `pattern` is a regular expression the whole path must match.
class Router {
 public:
  virtual ~Router() = default;
  virtual void on(const std::vector<std::string>& methods, const std::string& pattern, Handler handler) = 0;

  // A member handler of `area`.
  template <typename A>
  void on(const std::vector<std::string>& methods, const std::string& pattern, A* area,
          void (A::*member)(const Incoming&, httplib::Response&)) {
    on(methods, pattern, [area, member](const Incoming& in, httplib::Response& res) { (area->*member)(in, res); });
  }
  // The same, for requests of the shape `expect` only: another gets a 400 naming what differs.
  template <typename A>
  void on(const std::vector<std::string>& methods, const std::string& pattern, Expect expect, A* area,
          void (A::*member)(const Incoming&, httplib::Response&)) {
    on(methods, pattern, [expect = std::move(expect), area, member](const Incoming& in, httplib::Response& res) {
      if (expect.session) {
        in.expect = &expect;
      } else if (const std::string problem = expect.problem(in); !problem.empty()) {
        sendJson(res, 400, failure(problem));
        return;
      }
      (area->*member)(in, res);
    });
  }
};

// What the areas share: the options, the accounts and tokens, the log and the stop signal.
struct Context {
  explicit Context(ServerOptions o) : options(std::move(o)) {}

  ServerOptions options;
  StopSignal stopSignal;
  Sessions sessions;
  std::atomic<int> echoPort{0};  // the IP echo's port, 0 while stopped

  void logLine(const std::string& line);
  // Seconds since the epoch by options.clock (the system clock without one).
  long long now() const;

  // The check of an endpoint that needs a signed-in user. Answers the refusal itself and returns
  // nothing when the request does not pass. The user of the request is `userKey()` of the result.
  std::optional<SessionCheck> requireSession(const Incoming& in, httplib::Response& res);
  // A call a guest may make carries no authorization; one that does must pass the check. Answers
  // the refusal itself; `ok` is false then.
  std::optional<SessionCheck> optionalSession(const Incoming& in, httplib::Response& res, bool& ok);

 private:
  std::mutex printMutex_;
};

// What one area keeps for each user, keyed by SessionCheck::userKey(), under a lock of its own.
template <typename State>
class PerUser {
 public:
  // Runs `f(State&)` under the lock on the state of `userKey` (created empty on first use) and
  // returns what it returns. `f` must not call back into this map.
  template <typename F>
  decltype(auto) with(const std::string& userKey, F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(states_[userKey]);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, State> states_;
};

// One area: its handlers, its state and its routes. The server asks every area for the routes of
// the backend API and of the second port (the IP echo and the identity providers).
class Area {
 public:
  explicit Area(Context& context) : context(context), sessions(context.sessions) {}
  virtual ~Area() = default;
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  virtual void routes(Router& api) = 0;
  virtual void echoRoutes(Router& /*echo*/) {}

  std::optional<SessionCheck> requireSession(const Incoming& in, httplib::Response& res) {
    return context.requireSession(in, res);
  }
  std::optional<SessionCheck> optionalSession(const Incoming& in, httplib::Response& res, bool& ok) {
    return context.optionalSession(in, res, ok);
  }
  void logLine(const std::string& line) { context.logLine(line); }
  // Adds the renewed token as top-level "access_token" when the check issued one.
  static void addRenewal(QJsonObject& reply, const SessionCheck& check) {
    if (!check.renewedToken.empty()) reply.insert("access_token", qs(check.renewedToken));
  }

  Context& context;
  Sessions& sessions;
};

}  // namespace devserver
