// An interceptor that replaces the backend's reply to one path with a reply of the test's choice,
// to reach the rows that a well-behaved backend never sends.
#pragma once

#include <QByteArray>
#include <QString>

#include "app/data/remote/api_service/api_client.h"

namespace testing {

class ReplyOverride : public HttpInterceptor {
 public:
  // Replies to requests whose path ends in `path` with `body` (status 200, `type`); an empty path
  // leaves every reply alone.
  static void set(const QString& path, const QByteArray& body, const QString& type = "application/json") {
    path_ = path;
    body_ = body;
    type_ = type;
  }
  static void clear() { path_.clear(); }

  QCoro::Task<HttpResponse> onResponse(HttpResponse r) override {
    if (!path_.isEmpty() && r.request.url.path().endsWith(path_)) {
      r.statusCode = 200;
      r.body = body_;
      r.headers.set("Content-Type", type_);
    }
    co_return r;
  }

 private:
  static inline QString path_;
  static inline QByteArray body_;
  static inline QString type_;
};

}  // namespace testing
