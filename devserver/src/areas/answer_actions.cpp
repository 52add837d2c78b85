// What a user does with one answer: like or dislike it, and download it as a document.
#include "devserver/src/areas/answer_actions.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace devserver {

namespace {

// The lines a document shows: for each question (a whole thread's are joined by the client's
// separators) the question, then its answer as plain text cut into lines of at most 90 characters.
std::vector<std::string> documentLines(const QString& prompt, const QString& response) {
  const QStringList prompts = prompt.split(QStringLiteral("!!-|||PROMPT|||-!!"));
  const QStringList answers = response.split(QStringLiteral("!!--|||RESPONSE|||--!!"));
  static const QRegularExpression hidden(
      QStringLiteral("<(style|script|head)\\b.*?</\\1>"),
      QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags(QStringLiteral("<[^>]*>")), space(QStringLiteral("\\s+"));
  std::vector<std::string> lines;
  for (qsizetype i = 0; i < std::max(prompts.size(), answers.size()); ++i) {
    if (i > 0) lines.emplace_back();
    lines.push_back(prompts.value(i).simplified().toStdString());
    QString text = answers.value(i);
    text.replace(hidden, QStringLiteral(" ")).replace(tags, QStringLiteral(" ")).replace(space, QStringLiteral(" "));
    for (const auto& [entity, ch] :
         {std::pair{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
      text.replace(QLatin1String(entity), QLatin1String(ch));
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
      if (!line.isEmpty() && line.size() + 1 + word.size() > 90) {
        lines.push_back(line.toStdString());
        line.clear();
      }
      line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty()) lines.push_back(line.toStdString());
  }
  return lines;
}

// A one-page PDF showing the printable ASCII of the first 48 of `lines`.
std::string pdfOf(const std::vector<std::string>& lines) {
  std::string content = "BT /F1 11 Tf 14 TL 72 740 Td";
  for (std::size_t n = 0; n < lines.size() && n < 48; ++n) {
    std::string line;
    for (char c : lines[n]) {
      if (c >= 32 && c < 127 && c != '(' && c != ')' && c != '\\') line += c;
    }
    content += " (" + line + ") Tj T*";
  }
  content += " ET";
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

}  // namespace

void AnswerActionsArea::routes(Router& api) {
  // The feedback goes out through a plain client that names no content type.
  api.on({"POST"}, "/updateLikeDislikeStatus",
         Expect::jsonAnyType({"feedbackType", "uid", "answer", "id", "prompt", "countNumber"}).inOrder(), this,
         &AnswerActionsArea::answerFeedback);
  api.on({"POST"}, "/getDocument", Expect::json({"prompt", "response", "format"}).afterSession(), this,
         &AnswerActionsArea::makeDocument);
  api.on({"GET"}, "/document_download/([^/]*)", Expect::queryOf({}), this, &AnswerActionsArea::downloadDocument);
}

// Like or dislike of one answer: a JSON body with feedbackType "like" or "dislike" and the
// user's uid (null for a guest, whom the backend turns away).
void AnswerActionsArea::answerFeedback(const Incoming& in, httplib::Response& res) {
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
  // Kept for the account of the uid, by thread and answer, so that the reopened thread shows it.
  const auto account = sessions.findByUid(body.value("uid").toString().toStdString());
  const QJsonValue position = body.value("countNumber");
  const std::string threadId = body.value("id").toString().toStdString();
  if (account && isThreadId(threadId) && position.isDouble() && position.toDouble() == double(position.toInteger()) &&
      position.toInteger() >= 0) {
    users.with(account->email, [&](Mine& mine) {
      mine.feedback[{threadId, position.toInteger()}] = type.toStdString();
    });
  }
  sendJson(res, 200, QJsonObject{{"status", true}, {"message", "Thank you for your feedback"}});
}

std::string AnswerActionsArea::feedbackOf(const std::string& userKey, const std::string& threadId, long long position) {
  return users.with(userKey, [&](Mine& mine) {
    const auto it = mine.feedback.find({threadId, position});
    return it == mine.feedback.end() ? std::string() : it->second;
  });
}

// A JSON body {prompt, response, format}: a small document of that format is generated and kept
// for document_download under the name returned.
void AnswerActionsArea::makeDocument(const Incoming& in, httplib::Response& res) {
  bool ok = false;
  const auto session = optionalSession(in, res, ok);
  if (!ok) return;
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body)).object();
  const std::string format = body.value("format").toString().toStdString();
  if (format != "pdf" && format != "doc" && format != "txt") {
    sendJson(res, 400, QJsonObject{{"success", false}, {"message", "format must be pdf, doc or txt"}});
    return;
  }
  const QString prompt = body.value("prompt").toString(), response = body.value("response").toString();
  const std::string text = (prompt + "\n\n" + response).toStdString();
  std::string name;
  {
    std::lock_guard lock(documents.mutex);
    name = "answer-" + std::to_string(++documents.counter) + "." + format;
    documents.byName[name] = format == "pdf" ? pdfOf(documentLines(prompt, response)) : text;
    documents.order.push_back(name);
    while (documents.order.size() > DocumentStore::kMaxDocuments) {
      documents.byName.erase(documents.order.front());
      documents.order.pop_front();
    }
  }
  QJsonObject reply{{"success", true}, {"status", "success"}, {"message", "ok"}, {"filename", qs(name)}};
  if (session) addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// Only a name getDocument handed out is served; anything else, a path above all, is not found.
void AnswerActionsArea::downloadDocument(const Incoming& in, httplib::Response& res) {
  const std::string prefix = "/document_download/";
  const std::string name = in.request.path.substr(std::min(in.request.path.size(), prefix.size()));
  const bool wellFormed =
      !name.empty() && name.size() <= 64 && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
      });
  std::optional<std::string> content;
  if (wellFormed) {
    std::lock_guard lock(documents.mutex);
    if (const auto it = documents.byName.find(name); it != documents.byName.end()) content = it->second;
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

}  // namespace devserver
