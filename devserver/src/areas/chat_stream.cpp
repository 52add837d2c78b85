// The streamed answer of GET /search: a scenario file replayed chunk by chunk.
#include "devserver/src/areas/chat_stream.h"

#include "devserver/src/areas/chat_history.h"
#include "devserver/src/areas/spaces.h"

#include "devserver/src/http_util.h"

#include <algorithm>
#include <cctype>

namespace devserver {

namespace {

constexpr long long kMaxStreamStallMs = 10 * 60'000;  // a stalled scenario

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

// The query of a guest (or of a Temporary Chat), and of a signed-in user, in the order sent; then
// the source, the space and a guest's session id.
Expect clientQuery(const Request& r) {
  const bool signedIn =
      std::any_of(r.query.begin(), r.query.end(), [](const auto& item) { return item.first == "uid"; });
  std::vector<std::string> keys =
      signedIn ? std::vector<std::string>{"prompt",
                                          "nt",
                                          "key",
                                          "auth",
                                          "uid",
                                          "currentChatId",
                                          "is_image",
                                          "is_canvas",
                                          "is_deep_research",
                                          "image_url",
                                          "source_link_res"}
               : std::vector<std::string>{"prompt", "nt", "key", "auth", "is_image", "image_url", "source_link_res"};
  for (const char* more : {"request_source", "space_id", "temp_sess_id"}) keys.emplace_back(more);
  return Expect::queryOf(std::move(keys))
      .inOrder()
      .maybe({"space_id", "temp_sess_id"})
      .also({"recover_at"})
      .header("accept")
      .header("cache-control");
}

}  // namespace

void ChatStreamArea::routes(Router& api) { api.on({"GET"}, "/search", this, &ChatStreamArea::search); }

// The streamed answer: replays the scenario picked by "scenario=NAME", or by a prompt that names a
// scenario ("short", or "short recover_at=2" with options), else the default one.
void ChatStreamArea::search(const Incoming& in, httplib::Response& res) {
  const Request& r = in.request;
  // A test that names its scenario asks this server directly, with what it needs only; the
  // client's own requests (a scenario picked by the prompt included) are checked in full.
  if (r.queryValue("scenario").empty()) {
    if (const std::string problem = clientQuery(r).problem(in); !problem.empty()) {
      sendJson(res, 400, failure(problem));
      return;
    }
  }
  const std::vector<std::string> names = listScenarios(context.options.scenariosDir);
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
  // The research and canvas tools answer with their own documents.
  if (name.empty() && r.queryValue("is_deep_research") == "1" && exists("deep_research")) name = "deep_research";
  if (name.empty() && r.queryValue("is_canvas") == "1" && exists("canvas")) name = "canvas";
  if (name.empty()) name = "default";

  const long long nt = util::parseNonNegative(r.queryValue("nt"), 0);
  if (const long long from = util::parseNonNegative(recoverAt, -1); from >= 0 && nt >= from) {
    name = "default";
  }

  const auto text = readScenario(context.options.scenariosDir, name);
  if (!text) {
    sendJson(res, 500, failure("Scenario \"" + name + "\" is missing from " + context.options.scenariosDir));
    return;
  }
  ScenarioValues values;
  values.prompt = r.queryValue("prompt");
  const std::string chatId = r.queryValue("currentChatId");
  values.threadId = isThreadId(chatId) ? chatId : "chat_" + util::randomToken(20);
  values.nt = std::to_string(nt);
  values.base = baseOf(r);
  std::string error;
  auto plan = buildStreamPlan(*text, values, &error);
  if (!plan) {
    sendJson(res, 500, failure("Scenario \"" + name + "\", " + error));
    return;
  }

  history_.recordQuestion(in, values.threadId, *plan);
  if (plan->status == 200) {
    spaces_.noteSpaceQuestion(r.queryValue("space_id"), r.queryValue("uid"), values.threadId, values.prompt);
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
bool ChatStreamArea::play(const StreamPlan& plan, httplib::DataSink& sink) {
  const std::function<bool()> gone = &ConnectionServer::clientGone;
  for (const StreamChunk& chunk : plan.chunks) {
    if (chunk.delayMs > 0 && !context.stopSignal.sleepFor(chunk.delayMs, gone)) return false;
    if (!sink.write(chunk.bytes.data(), chunk.bytes.size())) return false;
  }
  if (plan.finalDelayMs > 0 && !context.stopSignal.sleepFor(plan.finalDelayMs, gone)) return false;
  switch (plan.ending) {
    case StreamPlan::Ending::complete:
      sink.done();
      return true;
    case StreamPlan::Ending::drop:
      return false;
    case StreamPlan::Ending::stall:
      context.stopSignal.sleepFor(kMaxStreamStallMs, gone);
      return false;
  }
  return false;
}

}  // namespace devserver
