// Endpoints for the tests of the HTTP client: the request echoed, a reply as asked, a protected
// endpoint, a stalled reply and the reply overrides over HTTP.
#include "devserver/src/areas/test_endpoints.h"

#include "devserver/src/http_util.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace devserver {

// The routes are registered without an Expect, so each handler checks what it reads itself. The
// override path is registered twice, and the method decides whether an override is set or cleared.
void TestEndpointsArea::routes(Router& api) {
  static const std::vector<std::string> all = {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
  api.on(all, "/test/echo", this, &TestEndpointsArea::echoRequest);
  api.on({"GET", "POST"}, "/test/reply", this, &TestEndpointsArea::replyAsAsked);
  api.on({"GET", "POST"}, "/test/protected", this, &TestEndpointsArea::protectedEndpoint);
  api.on({"GET", "POST"}, "/test/stall", this, &TestEndpointsArea::stall);
  api.on({"POST"}, kOverridePath, this, &TestEndpointsArea::setOverride);
  api.on({"DELETE"}, kOverridePath, this, &TestEndpointsArea::clearOverride);
}

void TestEndpointsArea::echoRequest(const Incoming& in, httplib::Response& res) {
  const Request& r = in.request;
  // An array of key and value pairs rather than an object, since an object would keep one value
  // per key.
  QJsonArray query;
  for (const auto& [key, value] : r.query) query.append(QJsonObject{{"key", qs(key)}, {"value", qs(value)}});
  QJsonObject headers;
  for (const auto& [key, value] : r.headers) {
    const QString k = qs(key);
    // A QJsonObject holds one value per key, so the values of a repeated header are joined: "a"
    // and then "b" under the same name come back as "a, b".
    headers.insert(k, headers.contains(k) ? headers.value(k).toString() + ", " + qs(value) : qs(value));
  }
  QJsonObject form;
  for (const auto& [key, value] : r.form) form.insert(qs(key), qs(value));
  QJsonArray files;
  for (const auto& part : in.parts) {
    // A part without a file name is a plain form field and is not listed as a file.
    if (part.filename.empty()) continue;
    files.append(QJsonObject{{"name", qs(part.name)},
                             {"filename", qs(part.filename)},
                             {"content_type", qs(part.content_type)},
                             {"size", static_cast<qint64>(part.content.size())}});
  }
  // The body is sent back twice: fromUtf8 replaces bytes that are not valid UTF-8, while the
  // base64 text keeps every byte, so binary bodies can be compared exactly.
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

void TestEndpointsArea::replyAsAsked(const Incoming& in, httplib::Response& res) {
  const Request& r = in.request;
  const std::string statusText = r.queryValue("status");
  // A missing status means 200. Text that is no plain number, such as "abc" or "-5", becomes -1
  // and so fails the range check below with the 400.
  const long long status = statusText.empty() ? 200 : util::parseNonNegative(statusText, -1);
  // 1xx codes are left out because they are interim and do not end an exchange. The range also
  // makes the later cast to int lossless.
  if (status < 200 || status > 599) {
    sendJson(res, 400, failure("status must be a number from 200 to 599"));
    return;
  }
  const std::string type = r.queryValue("type");
  // The type becomes a header value, where a line break would end the header and turn the rest
  // into further header lines.
  if (type.find_first_of("\r\n") != std::string::npos) {
    sendJson(res, 400, failure("type must be one line"));
    return;
  }
  std::string body = r.queryValue("body");
  if (status == 204 || status == 304) body.clear();  // these never carry a body
  sendBody(res, static_cast<int>(status), type, std::move(body));
}

void TestEndpointsArea::protectedEndpoint(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  // Nothing is sent here: requireSession was given the response to deal with a missing session.
  if (!session) return;
  // An empty email is reported as JSON null, so a client can tell it from a real address.
  QJsonObject data{{"method", qs(in.request.method)},
                   {"email", session->email.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(qs(session->email))}};
  QJsonObject reply{{"success", true}, {"message", "ok"}, {"data", data}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

void TestEndpointsArea::stall(const Incoming& in, httplib::Response& res) {
  // A missing or unreadable ms counts as 0, which answers at once; larger values are capped at
  // kMaxStallMs. The reply reports this capped value, not a measured time.
  const long long ms = std::min(util::parseNonNegative(in.request.queryValue("ms"), 0), kMaxStallMs);
  if (!context.stopSignal.sleepFor(ms, &ConnectionServer::clientGone)) {
    res.status = 503;  // the server stops or the client left: nobody reads this
    return;
  }
  sendJson(res, 200, QJsonObject{{"success", true}, {"message", "ok"}, {"data", QJsonObject{{"waited_ms", ms}}}});
}

// A JSON body {path, method, status, type, body, location, times, delay_ms, drop}: from now on `path`
// answers so (see Server::overrideReply); only path is required.
void TestEndpointsArea::setOverride(const Incoming& in, httplib::Response& res) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body), &parseError);
  // Valid JSON of another kind, such as an array, is refused too, since the fields are looked up
  // by name.
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    sendJson(res, 400, failure("the body must be a JSON object"));
    return;
  }
  const QJsonObject body = doc.object();
  // The fallback is used only when the key is absent. A key with a value that is not a string
  // gives an empty text, because toString() returns an empty string for other types.
  auto text = [&body](const char* key, const std::string& fallback) {
    return body.contains(key) ? body.value(key).toString().toStdString() : fallback;
  };
  ReplyOverride reply;
  const std::string path = text("path", {});
  reply.method = text("method", {});
  // Passing the field's current value as the default keeps what ReplyOverride starts with when the
  // key is absent or its value is not a whole number. The same holds for times and delay_ms.
  reply.status = body.value("status").toInt(reply.status);
  reply.contentType = text("type", reply.contentType);
  reply.body = text("body", {});
  reply.location = text("location", {});
  reply.times = body.value("times").toInt(reply.times);
  reply.delayMs = body.value("delay_ms").toInteger(reply.delayMs);
  reply.drop = body.value("drop").toBool(false);
  // The check comes before set(), so a refused request leaves the stored overrides as they were.
  if (const std::string problem = ReplyOverrides::problem(path, reply); !problem.empty()) {
    sendJson(res, 400, failure(problem));
    return;
  }
  overrides.set(path, std::move(reply));
  sendJson(res, 200, QJsonObject{{"success", true}, {"message", "ok"}});
}

// DELETE test/override?path=P clears the overrides of P; without a path, every override.
void TestEndpointsArea::clearOverride(const Incoming& in, httplib::Response& res) {
  overrides.clear(in.request.queryValue("path"));
  sendJson(res, 200, QJsonObject{{"success", true}, {"message", "ok"}});
}

}  // namespace devserver
