// POST app/search: the chat's question with an image tool or an attachment, as one multipart form.
// The answer comes back whole: a thread id, the answer's HTML (which says what was read from the
// file part) and, for the image tools, a generated picture: a data URI for "create an image", a
// picture this server serves for "edit an image". The question is filed in the asker's thread.
#include "devserver/src/areas/multipart_search.h"

#include "devserver/src/areas/chat_history.h"
#include "devserver/src/areas/spaces.h"

#include "devserver/src/http_util.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cctype>

namespace devserver {

namespace {

// "image/png" from a part's headers; "" when the part named none.
std::string contentTypeOf(const httplib::MultipartFormData& part) { return util::toLower(part.content_type); }

std::string kindOf(const std::string& type, const std::string& content) {
  if (type == "application/pdf" || content.rfind("%PDF-", 0) == 0) return "PDF document";
  if (type.rfind("image/", 0) == 0) return "picture";
  return "file";
}

}  // namespace

void MultipartSearchArea::routes(Router& api) {
  // The text fields in the order of the request record, then the file (absent without one).
  api.on({"POST"}, "/app/search",
         Expect::multipart({"prompt", "key", "auth", "currentChatId", "uid", "is_image", "is_deep_research",
                            "is_canvas", "space_id", "file"})
             .inOrder()
             .maybe({"space_id", "file"}),
         this, &MultipartSearchArea::multipartSearch);
}

void MultipartSearchArea::multipartSearch(const Incoming& in, httplib::Response& res) {
  const std::string prompt = in.field("prompt");
  if (prompt.empty()) {
    sendJson(res, 400, failure("prompt is required"));
    return;
  }
  // A guest who asked too often: the same words as the streamed path, with status 429.
  if (util::toLower(prompt) == "ip_limit") {
    sendJson(res, 429, QJsonObject{{"status", false}, {"response", "IP Restricted due to request limit exceeded"}});
    return;
  }
  const httplib::MultipartFormData* file = nullptr;
  for (const auto& part : in.parts) {
    if (part.name == "file" && !part.filename.empty()) file = &part;
  }
  const bool image = in.field("is_image") == "1";
  const std::string chatId =
      isThreadId(in.field("currentChatId")) ? in.field("currentChatId") : "chat_" + util::randomToken(20);

  std::string html;
  if (file) {
    const std::string type = contentTypeOf(*file);
    html += "<p>I read <strong>" + util::htmlEscape(file->filename) + "</strong>, a " + kindOf(type, file->content) +
            " of " + std::to_string(file->content.size()) + " bytes (" +
            util::htmlEscape(type.empty() ? "no type" : type) + ").</p>";
  }
  QJsonObject reply{{"status", true}, {"message", "ok"}};
  if (image) {
    std::string name = "generated-" + util::randomToken(8);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string src;
    if (file) {
      // The edited picture is one this server serves.
      src = baseOf(in.request) + "pictures/" + name + ".png?w=640&h=480";
      reply.insert("image_url", qs(src));
    } else {
      const std::string png = namedPicturePng(name, 512, 512);
      src = "data:image/png;base64," +
            QByteArray(png.data(), static_cast<qsizetype>(png.size())).toBase64().toStdString();
    }
    html += "<p>Here is your picture for \"" + util::htmlEscape(prompt) + "\".</p><img src=\"" + src + "\" alt=\"" +
            util::htmlEscape(prompt) + "\">";
  } else if (!file) {
    html += "<p>You asked: " + util::htmlEscape(prompt) + "</p>";
  } else {
    html += "<p>About \"" + util::htmlEscape(prompt) + "\": the file is here and readable.</p>";
  }
  // The thread id is a number when the client asks for one ("numeric_id" as the prompt), as some
  // backends send it.
  if (util::toLower(prompt) == "numeric_id") {
    reply.insert("chatId", 4242);
  } else {
    reply.insert("chatId", qs(chatId));
  }
  reply.insert("response", qs(html));
  history_.fileQuestion(
      {prompt, html, in.field("uid"), in.field("is_deep_research") == "1", in.field("is_canvas") == "1", image},
      chatId);
  // Asked in a space by a member: the thread joins the space, as on the streamed path.
  spaces_.noteSpaceQuestion(in.field("space_id"), in.field("uid"), chatId, prompt);
  sendJson(res, 200, reply);
}

}  // namespace devserver
