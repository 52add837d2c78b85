#include "devserver/src/server.h"

#include "devserver/src/connection.h"
#include "devserver/src/http_util.h"
#include "devserver/src/scenario.h"
#include "devserver/src/session.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <map>
#include <set>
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

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr std::size_t kMaxLoggedRequests = 10'000;
constexpr long long kMaxStallMs = 60'000;             // /test/stall
constexpr long long kMaxStreamStallMs = 10 * 60'000;  // a stalled scenario
constexpr std::size_t kMaxPayloadBytes = 64 * 1024 * 1024;
constexpr std::size_t kMaxDocuments = 100;  // getDocument keeps the latest ones

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string jsonText(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Writes a complete reply. The body goes out through a content provider of known length, which
// httplib sends as it stands (it would gzip a body it holds itself when the client accepts gzip).
// httplib always names a content type for a body; an empty `contentType` gives an empty one.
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

void sendJson(httplib::Response& res, int status, const QJsonObject& object) {
  sendBody(res, status, kJsonType, jsonText(object));
}

QJsonObject failure(const std::string& message) { return QJsonObject{{"success", false}, {"message", qs(message)}}; }

QJsonObject userJson(const UserRecord& user) {
  return QJsonObject{{"user_id", qs(user.userId)},       {"uid", qs(user.uid)}, {"email", qs(user.email)},
                     {"phone_number", QJsonValue::Null}, {"logged_in", true},   {"is_new_user", user.isNewUser}};
}

bool looksLikeEmail(const std::string& email) {
  const auto at = email.find('@');
  return at != std::string::npos && at > 0 && at + 1 < email.size() && email.find('@', at + 1) == std::string::npos &&
         email.find_first_of(" \t\r\n") == std::string::npos;
}

std::size_t utf8Length(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isThreadId(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// One request with what the handlers need beyond the public record.
struct Incoming {
  Request request;
  std::vector<httplib::MultipartFormData> parts;
};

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
  mutable std::mutex ipMutex;
  std::string publicIp = "203.0.113.7";
  Sessions sessions;
  std::mutex threadMutex;
  std::set<std::string> deletedThreads;
  std::map<std::string, std::string> documents;  // file name -> content, the latest kMaxDocuments
  std::deque<std::string> documentOrder;
  long long documentCounter = 0;

  void record(const Request& request) {
    std::lock_guard lock(logMutex);
    log.push_back(request);
    while (log.size() > kMaxLoggedRequests) log.pop_front();
  }

  void logLine(const std::string& line) {
    if (!options.log) return;
    std::lock_guard lock(printMutex);
    options.log(line);
  }

  // Registers `handler` for `methods` on `pattern`. Every request is captured and logged first;
  // bodies are read here so that the log holds them in full.
  void on(ConnectionServer& server, const std::vector<std::string>& methods, const std::string& pattern,
          Handler handler) {
    auto finish = [this, handler](const httplib::Request& req, httplib::Response& res, std::string body,
                                  std::vector<httplib::MultipartFormData> parts) {
      const Incoming in = capture(req, std::move(body), std::move(parts));
      record(in.request);
      handler(in, res);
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

  void configure(ConnectionServer& server, bool backend) {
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

    on(server, {"GET"}, "/ip", handle(&Impl::ipEcho));
    if (!backend) {
      on(server, {"GET"}, "/", handle(&Impl::ipEcho));
    } else {
      on(server, {"POST"}, "/app/signin", handle(&Impl::signIn));
      on(server, {"POST"}, "/app/signup", handle(&Impl::signUp));
      on(server, {"POST"}, "/app/forgot-password", handle(&Impl::forgotPassword));
      on(server, {"POST"}, "/app/getUserInfoByEmail", handle(&Impl::userInfo));
      on(server, {"POST"}, "/app/signout", handle(&Impl::signOut));
      on(server, {"POST"}, "/app/social_register_user", handle(&Impl::socialRegister));
      on(server, {"GET"}, "/search", handle(&Impl::search));
      on(server, {"POST"}, "/updateLikeDislikeStatus", handle(&Impl::answerFeedback));
      on(server, {"GET"}, "/app/getchatcontent", handle(&Impl::chatContent));
      on(server, {"GET"}, "/app/delete_user_chatid", handle(&Impl::deleteChat));
      on(server, {"GET"}, "/setSharedContent", handle(&Impl::sharedContent));
      on(server, {"POST"}, "/getDocument", handle(&Impl::makeDocument));
      on(server, {"GET"}, "/document_download/([^/]*)", handle(&Impl::downloadDocument));
      on(server, {"POST"}, "/assignSessionChatToUser", handle(&Impl::assignSessionChat));
      on(server, all, "/test/echo", handle(&Impl::echoRequest));
      on(server, {"GET", "POST"}, "/test/reply", handle(&Impl::replyAsAsked));
      on(server, {"GET", "POST"}, "/test/protected", handle(&Impl::protectedEndpoint));
      on(server, {"GET", "POST"}, "/test/stall", handle(&Impl::stall));
    }
    on(server, all, ".*", handle(&Impl::notFound));
  }

  // --- session ---

  // The session check of an endpoint that needs a signed-in user. Answers the refusal itself and
  // returns nothing when the request does not pass.
  std::optional<SessionCheck> requireSession(const Incoming& in, httplib::Response& res) {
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

  static void addRenewal(QJsonObject& reply, const SessionCheck& check) {
    if (!check.renewedToken.empty()) reply.insert("access_token", qs(check.renewedToken));
  }

  QJsonObject accountReply(const std::string& message, const UserRecord& user) {
    const IssuedTokens tokens = sessions.issue(user.email);
    QJsonObject data = userJson(user);
    data.insert("access_token", qs(tokens.accessToken));
    data.insert("refresh_token", qs(tokens.refreshToken));
    return QJsonObject{{"success", true}, {"message", qs(message)}, {"data", data}};
  }

  static std::string field(const Incoming& in, const std::string& name) {
    const auto it = in.request.form.find(name);
    return it == in.request.form.end() ? std::string() : it->second;
  }

  // --- endpoints ---

  void ipEcho(const Incoming& in, httplib::Response& res) {
    std::string ip;
    {
      std::lock_guard lock(ipMutex);
      ip = publicIp;
    }
    if (in.request.queryValue("format") == "json") {
      sendJson(res, 200, QJsonObject{{"ip", qs(ip)}});
    } else {
      sendBody(res, 200, "text/plain; charset=utf-8", ip);
    }
  }

  void signIn(const Incoming& in, httplib::Response& res) {
    const std::string email = util::trim(field(in, "email"));
    const std::string password = field(in, "password");
    if (email.empty() || password.empty()) {
      sendJson(res, 400, failure("Email and password are required"));
      return;
    }
    const auto user = sessions.signIn(email, password);
    if (!user) {
      sendJson(res, 401, failure("Invalid email or password"));
      return;
    }
    sendJson(res, 200, accountReply("Login successful", *user));
  }

  void signUp(const Incoming& in, httplib::Response& res) {
    const std::string email = util::trim(field(in, "email"));
    const std::string password = field(in, "password");
    if (!looksLikeEmail(email)) {
      sendJson(res, 400, failure("Please enter a valid email address"));
      return;
    }
    if (utf8Length(password) < 8) {
      sendJson(res, 400, failure("Password must be at least 8 characters long"));
      return;
    }
    const auto user = sessions.signUp(email, password);
    if (!user) {
      sendJson(res, 409, failure("An account with this email already exists"));
      return;
    }
    sendJson(res, 200, accountReply("Account created successfully", *user));
  }

  void forgotPassword(const Incoming& in, httplib::Response& res) {
    // The same answer whether or not an account exists, so that the endpoint tells nobody which
    // addresses have one.
    if (!looksLikeEmail(util::trim(field(in, "email")))) {
      sendJson(res, 400, QJsonObject{{"status", false}, {"message", "Please enter a valid email address"}});
      return;
    }
    sendJson(res, 200,
             QJsonObject{{"status", true},
                         {"message",
                          "If an account exists for this email, we have sent instructions to reset your password."}});
  }

  void userInfo(const Incoming& in, httplib::Response& res) {
    const auto session = requireSession(in, res);
    if (!session) return;
    std::string email = util::toLower(util::trim(field(in, "email")));
    if (email.empty()) email = session->email;
    QJsonObject reply;
    int status = 200;
    if (!session->email.empty() && email != session->email) {
      status = 403;
      reply = failure("You can only read your own account");
    } else if (const auto user = sessions.findByEmail(email)) {
      reply = QJsonObject{{"success", true}, {"message", "User info fetched"}, {"data", userJson(*user)}};
    } else {
      status = 404;
      reply = failure("User not found");
    }
    addRenewal(reply, *session);
    sendJson(res, status, reply);
  }

  void signOut(const Incoming& in, httplib::Response& res) {
    const auto session = requireSession(in, res);
    if (!session) return;
    // A session that ends gets no renewed token; the one presented is forgotten.
    sessions.revoke(session->token);
    if (!session->renewedToken.empty()) sessions.revoke(session->renewedToken);
    sendJson(res, 200, QJsonObject{{"success", true}, {"message", "Logged out successfully"}});
  }

  void socialRegister(const Incoming& in, httplib::Response& res) {
    static const std::vector<std::pair<std::string, std::string>> providers = {
        {"google_id", "google"}, {"ms_id", "microsoft"}, {"fb_id", "facebook"}, {"app_id", "apple"}};
    const std::string email = util::trim(field(in, "email"));
    if (!looksLikeEmail(email)) {
      sendJson(res, 400, failure("A valid email is required"));
      return;
    }
    for (const auto& [key, provider] : providers) {
      const std::string id = util::trim(field(in, key));
      if (id.empty()) continue;
      const UserRecord user = sessions.socialSignIn(provider, id, email);
      sendJson(res, 200, accountReply(user.isNewUser ? "Account created successfully" : "Login successful", user));
      return;
    }
    sendJson(res, 400, failure("A social account id is required"));
  }

  void echoRequest(const Incoming& in, httplib::Response& res) {
    const Request& r = in.request;
    QJsonArray query;
    for (const auto& [key, value] : r.query) query.append(QJsonObject{{"key", qs(key)}, {"value", qs(value)}});
    QJsonObject headers;
    for (const auto& [key, value] : r.headers) {
      const QString k = qs(key);
      headers.insert(k, headers.contains(k) ? headers.value(k).toString() + ", " + qs(value) : qs(value));
    }
    QJsonObject form;
    for (const auto& [key, value] : r.form) form.insert(qs(key), qs(value));
    QJsonArray files;
    for (const auto& part : in.parts) {
      if (part.filename.empty()) continue;
      files.append(QJsonObject{{"name", qs(part.name)},
                               {"filename", qs(part.filename)},
                               {"content_type", qs(part.content_type)},
                               {"size", static_cast<qint64>(part.content.size())}});
    }
    const QByteArray body = QByteArray::fromStdString(r.body);
    sendJson(res, 200,
             QJsonObject{{"method", qs(r.method)},
                         {"path", qs(r.path)},
                         {"raw_query", qs(r.rawQuery)},
                         {"query", query},
                         {"headers", headers},
                         {"content_type", qs(r.header("content-type"))},
                         {"body", QString::fromUtf8(body)},
                         {"body_base64", QString::fromLatin1(body.toBase64())},
                         {"form", form},
                         {"files", files}});
  }

  void replyAsAsked(const Incoming& in, httplib::Response& res) {
    const Request& r = in.request;
    const std::string statusText = r.queryValue("status");
    const long long status = statusText.empty() ? 200 : util::parseNonNegative(statusText, -1);
    if (status < 200 || status > 599) {
      sendJson(res, 400, failure("status must be a number from 200 to 599"));
      return;
    }
    const std::string type = r.queryValue("type");
    if (type.find_first_of("\r\n") != std::string::npos) {
      sendJson(res, 400, failure("type must be one line"));
      return;
    }
    std::string body = r.queryValue("body");
    if (status == 204 || status == 304) body.clear();  // these never carry a body
    sendBody(res, static_cast<int>(status), type, std::move(body));
  }

  void protectedEndpoint(const Incoming& in, httplib::Response& res) {
    const auto session = requireSession(in, res);
    if (!session) return;
    QJsonObject data{{"method", qs(in.request.method)},
                     {"email", session->email.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(qs(session->email))}};
    QJsonObject reply{{"success", true}, {"message", "ok"}, {"data", data}};
    addRenewal(reply, *session);
    sendJson(res, 200, reply);
  }

  void stall(const Incoming& in, httplib::Response& res) {
    const long long ms = std::min(util::parseNonNegative(in.request.queryValue("ms"), 0), kMaxStallMs);
    if (!stopSignal.sleepFor(ms, &ConnectionServer::clientGone)) {
      res.status = 503;  // the server stops or the client left: nobody reads this
      return;
    }
    sendJson(res, 200, QJsonObject{{"success", true}, {"message", "ok"}, {"data", QJsonObject{{"waited_ms", ms}}}});
  }

  // Like or dislike of one answer: a JSON body with feedbackType "like" or "dislike" and the
  // user's uid (null for a guest, whom the backend turns away).
  void answerFeedback(const Incoming& in, httplib::Response& res) {
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body)).object();
    const QString type = body.value("feedbackType").toString();
    if (type != "like" && type != "dislike") {
      sendJson(res, 400, QJsonObject{{"status", false}, {"message", "feedbackType must be like or dislike"}});
      return;
    }
    if (!body.value("uid").isString() || body.value("uid").toString().isEmpty()) {
      sendJson(res, 200, QJsonObject{{"status", false}, {"message", "User is not logged in"}});
      return;
    }
    sendJson(res, 200, QJsonObject{{"status", true}, {"message", "Thank you for your feedback"}});
  }

  // --- saved threads ---

  // A thread call of a guest carries no authorization; one that does must pass the session check.
  // Answers the refusal itself; `ok` is false then.
  std::optional<SessionCheck> optionalSession(const Incoming& in, httplib::Response& res, bool& ok) {
    ok = true;
    if (in.request.headers.find("authorization") == in.request.headers.end()) return std::nullopt;
    auto session = requireSession(in, res);
    ok = session.has_value();
    return session;
  }

  bool threadExists(const std::string& id) {
    std::lock_guard lock(threadMutex);
    return isThreadId(id) && !deletedThreads.count(id);
  }

  // Any well-formed thread id names a thread of two turns, until it is deleted.
  void chatContent(const Incoming& in, httplib::Response& res) {
    bool ok = false;
    const auto session = optionalSession(in, res, ok);
    if (!ok) return;
    const std::string id = in.request.queryValue("chatId");
    if (!threadExists(id)) {
      sendJson(res, 200, QJsonObject{{"success", false}, {"status", "error"}, {"message", "Chat not found"}});
      return;
    }
    const QString answer =
        QJsonDocument(QJsonObject{{"ai_response", "<p>A saved answer.</p>"}}).toJson(QJsonDocument::Compact);
    QJsonArray rows{QJsonObject{{"search", "What is a saved thread?"},
                                {"response", answer},
                                {"action", "search"},
                                {"timestamp", "2026-01-02T10:00:00Z"},
                                {"feedback_type", ""},
                                {"images", QJsonArray{}},
                                {"map_data", QJsonArray{}},
                                {"is_deepResearch", false},
                                {"is_canvas", false}},
                    QJsonObject{{"search", "And a second question?"},
                                {"response", QJsonObject{{"ai_response", "<p>A second answer.</p>"}}},
                                {"action", "search"},
                                {"timestamp", "2026-01-02T10:01:00Z"},
                                {"feedback_type", "like"},
                                {"images", QJsonArray{}},
                                {"map_data", QJsonArray{}},
                                {"is_deepResearch", "False"},
                                {"is_canvas", "True"},
                                {"canvas_title", "Canvas"},
                                {"canvas_description", "A canvas answer"}}};
    QJsonObject reply{{"success", true},
                      {"status", "success"},
                      {"message", "ok"},
                      {"chatInfo", QJsonObject{{"id", qs(id)},
                                               {"name", "What is a saved thread?"},
                                               {"created_at", "2026-01-02T10:00:00Z"},
                                               {"updated_at", "2026-01-02T10:01:00Z"},
                                               {"message_count", 2}}},
                      {"datalist", rows}};
    if (session) addRenewal(reply, *session);
    sendJson(res, 200, reply);
  }

  void deleteChat(const Incoming& in, httplib::Response& res) {
    const auto session = requireSession(in, res);
    if (!session) return;
    const std::string id = in.request.queryValue("chatid");
    QJsonObject reply;
    {
      std::lock_guard lock(threadMutex);
      if (isThreadId(id) && deletedThreads.insert(id).second) {
        reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "Chat deleted successfully"}};
      } else {
        reply = QJsonObject{{"success", false}, {"status", "error"}, {"message", "Chat not found"}};
      }
    }
    addRenewal(reply, *session);
    sendJson(res, 200, reply);
  }

  // The share record: the public id of the thread (the thread id itself here).
  void sharedContent(const Incoming& in, httplib::Response& res) {
    bool ok = false;
    const auto session = optionalSession(in, res, ok);
    if (!ok) return;
    const std::string id = in.request.queryValue("chatId");
    QJsonObject reply = threadExists(id) ? QJsonObject{{"status", true}, {"message", "Shared"}, {"chatId", qs(id)}}
                                         : QJsonObject{{"status", false}, {"message", "Chat not found"}};
    if (session) addRenewal(reply, *session);
    sendJson(res, 200, reply);
  }

  // A JSON body {prompt, response, format}: a small document of that format is generated and kept
  // for document_download under the name returned.
  void makeDocument(const Incoming& in, httplib::Response& res) {
    bool ok = false;
    const auto session = optionalSession(in, res, ok);
    if (!ok) return;
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body)).object();
    const std::string format = body.value("format").toString().toStdString();
    if (format != "pdf" && format != "doc" && format != "txt") {
      sendJson(res, 400, QJsonObject{{"success", false}, {"message", "format must be pdf, doc or txt"}});
      return;
    }
    const std::string text =
        (body.value("prompt").toString() + "\n\n" + body.value("response").toString()).toStdString();
    std::string name;
    {
      std::lock_guard lock(threadMutex);
      name = "answer-" + std::to_string(++documentCounter) + "." + format;
      documents[name] = format == "pdf" ? pdfOf(text) : text;
      documentOrder.push_back(name);
      while (documentOrder.size() > kMaxDocuments) {
        documents.erase(documentOrder.front());
        documentOrder.pop_front();
      }
    }
    QJsonObject reply{{"success", true}, {"status", "success"}, {"message", "ok"}, {"filename", qs(name)}};
    if (session) addRenewal(reply, *session);
    sendJson(res, 200, reply);
  }

  // A one-page PDF showing the printable ASCII of the first line of `text`.
  static std::string pdfOf(const std::string& text) {
    std::string line;
    for (char c : text) {
      if (c == '\n') break;
      if (c >= 32 && c < 127 && c != '(' && c != ')' && c != '\\') line += c;
      if (line.size() >= 80) break;
    }
    const std::string content = "BT /F1 12 Tf 72 720 Td (" + line + ") Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        ">>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
      out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

  // Only a name getDocument handed out is served; anything else, a path above all, is not found.
  void downloadDocument(const Incoming& in, httplib::Response& res) {
    const std::string prefix = "/document_download/";
    const std::string name = in.request.path.substr(std::min(in.request.path.size(), prefix.size()));
    const bool wellFormed =
        !name.empty() && name.size() <= 64 && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
        });
    std::optional<std::string> content;
    if (wellFormed) {
      std::lock_guard lock(threadMutex);
      if (const auto it = documents.find(name); it != documents.end()) content = it->second;
    }
    if (!content) {
      sendJson(res, 404, failure("Document not found"));
      return;
    }
    const std::string ext = name.substr(name.rfind('.') + 1);
    const std::string type = ext == "pdf"   ? "application/pdf"
                             : ext == "doc" ? "application/msword"
                                            : "text/plain; charset=utf-8";
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    sendBody(res, 200, type, std::move(*content));
  }

  // A multipart form with uid, sessionChatId and temp_sess_id, from a signed-in user.
  void assignSessionChat(const Incoming& in, httplib::Response& res) {
    const auto session = requireSession(in, res);
    if (!session) return;
    auto field = [&in](const char* key) {
      const auto it = in.request.form.find(key);
      return it == in.request.form.end() ? std::string() : it->second;
    };
    QJsonObject reply;
    if (field("uid").empty() || !isThreadId(field("sessionChatId")) || field("temp_sess_id").empty()) {
      reply = QJsonObject{{"success", false}, {"message", "uid, sessionChatId and temp_sess_id are required"}};
    } else {
      reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "Chat saved to your account"}};
    }
    addRenewal(reply, *session);
    sendJson(res, 200, reply);
  }

  void notFound(const Incoming& in, httplib::Response& res) {
    sendJson(res, 404, failure("Not found: " + in.request.method + " " + in.request.path));
  }

  // The streamed answer: replays the scenario picked by "scenario=NAME", or by a prompt that names a
  // scenario ("short", or "short recover_at=2" with options), else the default one.
  void search(const Incoming& in, httplib::Response& res) {
    const Request& r = in.request;
    const std::vector<std::string> names = listScenarios(options.scenariosDir);
    auto exists = [&names](const std::string& name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };

    std::string name = r.queryValue("scenario");
    std::string recoverAt = r.queryValue("recover_at");
    if (!name.empty()) {
      if (!exists(name)) {
        std::string list;
        for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
        sendJson(res, 404, failure("Unknown scenario \"" + name.substr(0, 64) + "\"; scenarios: " + list));
        return;
      }
    } else {
      const std::vector<std::string> promptWords = words(r.queryValue("prompt"));
      const bool onlyOptions = std::all_of(promptWords.begin() + (promptWords.empty() ? 0 : 1), promptWords.end(),
                                           [](const std::string& w) { return w.find('=') != std::string::npos; });
      if (!promptWords.empty() && onlyOptions && exists(util::toLower(promptWords[0]))) {
        name = util::toLower(promptWords[0]);
        for (std::size_t i = 1; i < promptWords.size(); ++i) {
          const auto eq = promptWords[i].find('=');
          if (promptWords[i].substr(0, eq) == "recover_at" && recoverAt.empty()) {
            recoverAt = promptWords[i].substr(eq + 1);
          }
        }
      }
    }
    if (name.empty()) name = "default";

    const long long nt = util::parseNonNegative(r.queryValue("nt"), 0);
    if (const long long from = util::parseNonNegative(recoverAt, -1); from >= 0 && nt >= from) {
      name = "default";
    }

    const auto text = readScenario(options.scenariosDir, name);
    if (!text) {
      sendJson(res, 500, failure("Scenario \"" + name + "\" is missing from " + options.scenariosDir));
      return;
    }
    ScenarioValues values;
    values.prompt = r.queryValue("prompt");
    const std::string chatId = r.queryValue("currentChatId");
    values.threadId = isThreadId(chatId) ? chatId : "chat_" + util::randomToken(20);
    values.nt = std::to_string(nt);
    std::string error;
    auto plan = buildStreamPlan(*text, values, &error);
    if (!plan) {
      sendJson(res, 500, failure("Scenario \"" + name + "\", " + error));
      return;
    }

    res.status = plan->status;
    res.set_header("Cache-Control", "no-cache");
    auto shared = std::make_shared<StreamPlan>(std::move(*plan));
    // Exactly "text/event-stream": httplib compresses other text types when the client accepts gzip,
    // which would hold the chunks back.
    res.set_chunked_content_provider("text/event-stream",
                                     [this, shared](size_t, httplib::DataSink& sink) { return play(*shared, sink); });
  }

  // Writes the plan chunk by chunk. Returning false makes httplib close the connection without the
  // closing chunk, which is how a dropped or stalled stream ends.
  bool play(const StreamPlan& plan, httplib::DataSink& sink) {
    const std::function<bool()> gone = &ConnectionServer::clientGone;
    for (const StreamChunk& chunk : plan.chunks) {
      if (chunk.delayMs > 0 && !stopSignal.sleepFor(chunk.delayMs, gone)) return false;
      if (!sink.write(chunk.bytes.data(), chunk.bytes.size())) return false;
    }
    if (plan.finalDelayMs > 0 && !stopSignal.sleepFor(plan.finalDelayMs, gone)) return false;
    switch (plan.ending) {
      case StreamPlan::Ending::complete:
        sink.done();
        return true;
      case StreamPlan::Ending::drop:
        return false;
      case StreamPlan::Ending::stall:
        stopSignal.sleepFor(kMaxStreamStallMs, gone);
        return false;
    }
    return false;
  }

  // Starts `server` listening on its own thread and waits until it accepts.
  static bool run(ConnectionServer& server, std::thread& thread) {
    thread = std::thread([&server] { server.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void shutdown() {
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
};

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

std::vector<std::string> Server::scenarioNames() const { return listScenarios(d->options.scenariosDir); }

}  // namespace devserver
