// The voice mode's endpoint: POST /app/get-prompt-response with the multipart field "prompt" (the
// words the client recognised) answers with the prompt as understood and a short spoken reply.
// Only signed-in users may call it; each user's questions are kept (the latest few) so that a
// later reply can refer back to how many were asked.
#include "devserver/src/areas/voice_mode.h"

#include <QJsonObject>
#include <QString>

namespace devserver {

namespace {
// The reply to speak for `prompt`: a few fixed topics, else a general answer that repeats it.
QString replyFor(const QString& prompt, int asked) {
  const QString p = prompt.toLower();
  if (p.contains(QLatin1String("weather")))
    return QStringLiteral(" Today looks mild and mostly sunny, with a light breeze in the afternoon. ");
  if (p.contains(QLatin1String("time")))
    return QStringLiteral(" I can't see a clock from here, but your computer shows the time in its corner. ");
  if (p.contains(QLatin1String("joke")))
    return QStringLiteral(" Why did the developer go broke? Because he used up all his cache. ");
  return QStringLiteral(" You asked: ") + prompt + QStringLiteral(". That is question number ") +
         QString::number(asked) + QStringLiteral(" today, and here is a short answer: it depends, but start small. ");
}
}  // namespace

// The client puts this path after the base address as it stands: "//app/...".
void VoiceModeArea::routes(Router& api) {
  api.on({"POST"}, R"(/+app/get-prompt-response)", Expect::multipart({"prompt"}).afterSession(), this,
         &VoiceModeArea::voicePrompt);
}

void VoiceModeArea::voicePrompt(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const QString prompt = QString::fromStdString(in.field("prompt")).trimmed();
  if (prompt.isEmpty()) {
    sendJson(res, 200, failure("Prompt is required"));
    return;
  }
  const int asked = users.with(session->userKey(), [&](Mine& mine) {
    mine.prompts.push_back(prompt.toStdString());
    if (mine.prompts.size() > 20) mine.prompts.erase(mine.prompts.begin());
    return ++mine.count;
  });
  QJsonObject reply{{"success", true},
                    {"status", "success"},
                    {"message", "Voice response"},
                    {"prompt", prompt},
                    {"reply", replyFor(prompt, asked)}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

}  // namespace devserver
