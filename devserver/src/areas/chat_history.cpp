// The chat history: every question a user asks through /search is filed in a thread of theirs,
// and app/get_user_history lists the threads in date buckets. The demo account starts with a
// history whose saved answers carry the blocks the client cuts out of them (source cards, the
// source list, ads, related questions) and one answer stored as a quoted JSON text.
#include "devserver/src/areas/chat_history.h"

#include "devserver/src/areas/library.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cctype>

namespace devserver {

namespace {

// Seconds in a day; dividing epoch seconds by it gives UTC calendar days.
constexpr long long kDay = 24 * 60 * 60;

// Saved answers are the text of a JSON object with the HTML under "ai_response". Whatever is put
// into SavedTurn::response should come through here or storedQuotedAnswer, so that readers find
// one format.
std::string storedAnswer(const std::string& html) { return jsonText(QJsonObject{{"ai_response", qs(html)}}); }

// An answer that the backend kept as the JSON text of a string.
std::string storedQuotedAnswer(const std::string& html) {
  // A QJsonDocument holds an array or an object at its top, not a bare string, so the string is
  // wrapped in an array and the two brackets are cut off again: ["a \"b\""] becomes "a \"b\"" with
  // its quotes. storedAnswer then encodes that text a second time.
  const QByteArray quoted = QJsonDocument(QJsonArray{qs(html)}).toJson(QJsonDocument::Compact);
  return storedAnswer(quoted.mid(1, quoted.size() - 2).toStdString());
}

const char* kSourceBlock =
    "<div class=\"ai-source-link-block\"><a class=\"ai-sourcelink-card\" href=\"https://docs.example.com/guide\" "
    "target=\"_blank\"><div class=\"ai-sourcelink-card-header\"><span>Example Docs</span></div>"
    "<div class=\"ai-sourcelink-card-title\">A practical guide</div></a></div>";
// Ends with the same source-link-end marker that answerOf appends to a streamed source list, so
// seeded and recorded answers have the same form.
const char* kSourceList =
    "<div class=\"source-link-list\"><div class=\"scard\"><a class=\"site-info\" "
    "href=\"https://docs.example.com/guide\" "
    "target=\"_blank\"><div class=\"site-details\"><span>Example Docs</span><span>docs.example.com</span></div></a>"
    "<div class=\"title\">A practical guide</div></div></div><div class=\"source-link-end\"></div>";
const char* kAds =
    "<div class=\"ai-ads-block\"><a href=\"https://shop.example.com/shoes\" target=\"_blank\">Running shoes from "
    "$49</a></div>";
const char* kRelated =
    "<div class=\"related-section-area\"><h4>Related</h4><ul><li>What should I eat before a run?</li></ul></div>";

// Expects the response already in stored form; it does no encoding of its own.
SavedTurn turn(std::string prompt, std::string response, long long at, std::string feedback = {}) {
  SavedTurn t;
  t.prompt = std::move(prompt);
  t.response = std::move(response);
  t.feedback = std::move(feedback);
  t.at = at;
  return t;
}

// Needs at least one turn, since the name and both times are read from the first and last one. The
// owner is always the demo account.
SavedThread thread(std::string id, std::vector<SavedTurn> turns) {
  SavedThread t;
  t.id = std::move(id);
  t.ownerKey = Sessions::demoEmail;
  t.name = turns.front().prompt;
  t.createdAt = turns.front().at;
  t.updatedAt = turns.back().at;
  // Moved last: the lines above still read from turns.
  t.turns = std::move(turns);
  return t;
}

// The demo account's history, dated back from now by calendar day: `ago(d)` lies floor(d) days back,
// at a time of that day that falls as the fraction of d grows, so every entry lands in the same date
// bucket whatever the time of day (a plain now - d days moved "today" into "yesterday" just after
// midnight), and a larger d is always earlier.
std::vector<SavedThread> demoHistory(long long now) {
  // Epoch time counts every day as 86400 seconds, so the remainder is the time since UTC midnight:
  // for now = 1000000 the remainder is 49600 and the day starts at 950400.
  const long long startOfToday = now - now % kDay;  // the buckets are counted in UTC days
  const long long timeOfDay = now - startOfToday;
  const auto ago = [startOfToday, timeOfDay](double days) {
    const long long whole = static_cast<long long>(days);
    const double fraction = days - static_cast<double>(whole);
    // At noon timeOfDay is 43200, so ago(1.4) is yesterday at 43200 * 0.6 = 25920 seconds, or
    // 07:12, and ago(1.2) is yesterday at 09:36. A whole number keeps the present time of day.
    return startOfToday - whole * kDay + static_cast<long long>(static_cast<double>(timeOfDay) * (1.0 - fraction));
  };
  // The prose sits between the blocks the client cuts out, with sources before it and ads and
  // related questions after it, so both ends of the cutting get exercised. The first operand has
  // to be a std::string, because two plain C strings cannot be added.
  const std::string rich = std::string(kSourceBlock) + kSourceList +
                           "<h3>Start slowly</h3><p>Begin with <strong>three short runs</strong> a week and walk "
                           "between them when you need to.</p><ul><li>Warm up for five minutes.</li><li>Keep a pace "
                           "at which you can still talk.</li></ul>" +
                           kAds + kRelated;
  std::vector<SavedThread> out;
  out.push_back(thread(
      "demo-thread-running",
      {turn("How do I start running?", storedAnswer(rich), ago(0.02), "like"),
       turn("How often should I run each week?",
            storedQuotedAnswer("<p>Three times a week is plenty at first: a \"rest day\" between runs lets your legs "
                               "recover.</p>"),
            ago(0.01))}));
  out.push_back(thread("demo-thread-qt",
                       {turn("Best way to learn Qt Widgets",
                             storedQuotedAnswer("<p>Write a small program: a window, a layout and two buttons, then "
                                                "grow it one widget at a time.</p>"),
                             ago(0.05))}));
  out.push_back(
      thread("demo-thread-lisbon",
             {turn("Plan a weekend in Lisbon",
                   storedAnswer(std::string(kSourceBlock) +
                                "<p><strong>Saturday:</strong> Alfama and the castle. <strong>Sunday:</strong> "
                                "Belém by tram 15.</p>" +
                                kAds),
                   ago(1.2))}));
  // Shares the "yesterday" bucket with the Lisbon thread and, with the larger offset, is listed
  // below it.
  out.push_back(
      thread("demo-thread-tax-return",
             {turn("what is a TAX return?",
                   storedAnswer("<p>A yearly statement of your income to the tax office.</p>" + std::string(kRelated)),
                   ago(1.4), "dislike")}));
  out.push_back(
      thread("demo-thread-home-office",
             {turn("Tax deductions for a home office",
                   storedAnswer(std::string(kSourceList) + "<p>A room used only for work may count.</p>"), ago(3))}));
  out.push_back(thread(
      "demo-thread-interest",
      {turn("Explain compound interest",
            storedAnswer("<p>Interest earned on interest: 100 at 5 % is 105 after one year and 110.25 after two.</p>"),
            ago(5))}));
  // A long thread, for trying the client with a thread of many turns.
  {
    std::vector<SavedTurn> turns;
    constexpr int kLongThreadTurns = 240;
    // The turns differ in shape on purpose of variety in length: one to four paragraphs by i % 4,
    // a list on every third turn, and source cards on the first turn only. The list appears only
    // where i is a multiple of 3, so its distance is 12, 15 or 18 km.
    for (int i = 0; i < kLongThreadTurns; ++i) {
      const std::string n = std::to_string(i + 1);
      std::string html = i == 0 ? std::string(kSourceBlock) : std::string();
      html += "<h3>Stage " + n + " of the walk</h3>";
      for (int p = 0; p < 1 + i % 4; ++p)
        html += "<p>Day " + n + ", part " + std::to_string(p + 1) +
                ": leave early, keep to the <strong>coast path</strong>, fill the water bottles at the village "
                "fountain and look for the red and white marks on the rocks before every fork.</p>";
      if (i % 3 == 0)
        html += "<ul><li>Distance: " + std::to_string(12 + i % 9) + " km.</li><li>Climb: moderate.</li></ul>";
      // Turns 2, 7, 12 and so on are stored as quoted text. The offsets lie between 7.76 and 7.999
      // days; their whole part is 7 throughout, so the thread is dated seven calendar days back
      // and falls into "previous7days".
      turns.push_back(turn("What should I know about stage " + n + " of the coast walk?",
                           i % 5 == 1 ? storedQuotedAnswer(html) : storedAnswer(html),
                           ago(8.0 - 0.001 * (kLongThreadTurns - i))));
    }
    out.push_back(thread("demo-thread-coast-walk", std::move(turns)));
  }
  out.push_back(thread("demo-thread-sourdough",
                       {turn("Recipe for sourdough bread",
                             storedAnswer("<ol><li>Feed the starter.</li><li>Mix, fold, rest.</li><li>Bake at 230 "
                                          "°C.</li></ol>"),
                             ago(12))}));
  // The first turn has an entirely empty response, not even the JSON wrapper, so readers of saved
  // turns have to cope with that. The thread starts 20 calendar days back and was updated 19 days
  // back, since the whole part of 19.9 is 19.
  out.push_back(thread("demo-thread-garden", {turn("How DO I start a vegetable garden", {}, ago(20)),
                                              turn("Which vegetables are easiest?",
                                                   storedAnswer("<p>Radishes, lettuce and beans.</p>"), ago(19.9))}));
  out.push_back(
      thread("demo-thread-press", {turn("History of the printing press",
                                        storedAnswer("<p>Movable type reached Europe around 1450.</p>"), ago(60))}));
  out.push_back(thread("demo-thread-brackets",
                       {turn("Tax brackets explained",
                             storedAnswer("<p>Each rate applies only to the part of the income inside its "
                                          "band.</p>"),
                             ago(75))}));
  out.push_back(
      thread("demo-thread-haiku", {turn("Write a haiku about autumn",
                                        storedQuotedAnswer("<p>Red leaves on the path<br>the wind keeps none of "
                                                           "them<br>evening comes early</p>"),
                                        ago(120))}));
  return out;
}

// The sample thread of the chat's tests.
SavedThread sampleThread(const std::string& id) {
  // Built afresh on each call from fixed dates, so it reads the same every time. ownerKey stays
  // empty, and the thread belongs to no account.
  SavedThread t;
  t.id = id;
  t.name = "What is a saved thread?";
  t.createdAt = QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
  t.updatedAt = t.createdAt + 60;
  SavedTurn first = turn("What is a saved thread?", storedAnswer("<p>A saved answer.</p>"), t.createdAt);
  SavedTurn second = turn("And a second question?", storedAnswer("<p>A second answer.</p>"), t.updatedAt, "like");
  second.canvas = true;
  t.turns = {first, second};
  return t;
}

// "today", "yesterday", "previous7days", "previous30days" or "older" for a time, by calendar day.
const char* bucketOf(long long at, const QDate& today) {
  // Counts date changes, not spans of 24 hours: 23:59 seen two minutes later is one day back. A
  // time in the future gives a negative count and lands in "today". Day 7 is still
  // "previous7days", day 8 and day 30 are "previous30days", day 31 is "older".
  const qint64 days = QDateTime::fromSecsSinceEpoch(at, Qt::UTC).date().daysTo(today);
  if (days <= 0) return "today";
  if (days == 1) return "yesterday";
  if (days <= 7) return "previous7days";
  if (days <= 30) return "previous30days";
  return "older";
}

QString serverTime(long long at) {
  return QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// What the answer of a stream says, as the backend keeps it: the source cards and the source list
// (closed by the end marker), then the answer's chunks in order; and the pictures and places its
// "images" and "mapData" events sent (each event's list added to the ones before).
struct StreamAnswer {
  std::string html;
  QJsonArray images, places;
};
// Reads the planned stream back as server-sent events. Chunks may break anywhere, even inside a
// line, so their bytes are joined before being split into lines. An event name applies to all data
// lines after it until the next event line; blank lines do not clear it.
StreamAnswer answerOf(const StreamPlan& plan) {
  std::string wire;
  for (const auto& chunk : plan.chunks) wire += chunk.bytes;
  StreamAnswer answer;
  std::string event, sources, list, message;
  std::size_t start = 0;
  while (start < wire.size()) {
    std::size_t end = wire.find('\n', start);
    // A last line without a newline is still read; start then moves past the end and the loop
    // stops.
    if (end == std::string::npos) end = wire.size();
    std::string line = wire.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("event:", 0) == 0) {
      // Takes the text after "event:" without leading blanks: in "event: message" it starts at
      // index 7. When nothing but blanks follows, the line's size is used, which makes substr
      // return an empty name where npos would throw.
      event = line.substr(line.find_first_not_of(' ', 6) == std::string::npos ? line.size()
                                                                              : line.find_first_not_of(' ', 6));
      continue;
    }
    if (line.rfind("data:", 0) != 0) continue;
    const QByteArray data = QByteArray::fromStdString(line.substr(5)).trimmed();
    if (event == "images" || event == "mapData") {
      QJsonArray& into = event == "images" ? answer.images : answer.places;
      // Data that is not a JSON array parses to an empty one and adds nothing.
      for (const QJsonValue& v : QJsonDocument::fromJson(data).array()) into.append(v);
      continue;
    }
    // The text arrives as a JSON string, which QJsonDocument cannot parse on its own, so brackets
    // are put around it: "Hi" in quotes becomes a one-element array. Anything else, such as a
    // number, an object or text that is not JSON, is skipped by the next check.
    const QJsonArray decoded = QJsonDocument::fromJson("[" + data + "]").array();
    if (decoded.size() != 1 || !decoded.first().isString()) continue;
    const std::string text = decoded.first().toString().toStdString();
    if (event == "sourceLinks") sources += text;
    // Every such event gets its own end marker, so several lists remain separately closed.
    if (event == "sourceLinksAll") list += text + "<div class=\"source-link-end\"></div>";
    if (event == "message") message += text;
  }
  // The order is fixed here, whatever order the events arrived in. Text of any other event was
  // dropped above.
  answer.html = sources + list + message;
  return answer;
}

}  // namespace

void ChatHistoryArea::routes(Router& api) {
  api.on({"GET"}, "/app/get_user_history/([0-9]+)", Expect::queryOf({}).afterSession(), this,
         &ChatHistoryArea::userHistory);
}

ThreadStore::ThreadStore(long long now) {
  for (auto& t : demoHistory(now)) {
    // Copied before the move, so the key does not depend on a thread that is being emptied.
    const std::string id = t.id;
    byId.emplace(id, std::move(t));
  }
}

// The prefix has seven characters, so a size above 7 demands at least one digit: "thread-12"
// passes, "thread-" and "thread-1a" do not.
bool ThreadStore::isSampleId(const std::string& id) {
  return id.size() > 7 && id.size() <= 64 && id.rfind("thread-", 0) == 0 &&
         std::all_of(id.begin() + 7, id.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Returns a copy, and nothing both for a missing thread and for one of another owner, so a caller
// cannot tell the two apart. A stored thread without an owner is visible to everyone who knows its
// id. It takes no lock itself; the caller has to hold the store's mutex.
std::optional<SavedThread> ThreadStore::visible(const std::string& id, const std::string& userKey) {
  if (const auto it = byId.find(id); it != byId.end()) {
    if (it->second.ownerKey.empty() || it->second.ownerKey == userKey) return it->second;
    return std::nullopt;
  }
  // Sample threads are not in byId, so there is nothing to erase for them; an entry in deleted is
  // what hides one.
  if (isSampleId(id) && !deleted.count(id)) return sampleThread(id);
  return std::nullopt;
}

void ChatHistoryArea::userHistory(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  std::vector<SavedThread> mine;
  // Any other page number leaves the list empty and gets the "No chat history found" reply, which
  // ends a client's paging.
  if (in.request.path == "/app/get_user_history/1") {  // one page holds everything
    std::lock_guard lock(threads.mutex);
    for (const auto& [id, t] : threads.byId) {
      // Copies the threads, so that sorting and formatting run after the lock is released.
      if (t.ownerKey == session->userKey()) mine.push_back(t);
    }
  }
  // The id breaks ties between equal times, which keeps the order the same from one request to the
  // next.
  std::sort(mine.begin(), mine.end(), [](const SavedThread& a, const SavedThread& b) {
    return a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt : a.id < b.id;
  });
  QJsonObject reply;
  if (mine.empty()) {
    reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "No chat history found"}};
  } else {
    const QDate today = QDateTime::fromSecsSinceEpoch(context.now(), Qt::UTC).date();
    static const char* const order[] = {"today", "yesterday", "previous7days", "previous30days", "older"};
    QJsonObject buckets;
    for (const char* bucket : order) {
      QJsonArray items;
      for (const auto& t : mine) {
        // Wrapped in std::string to compare the characters rather than two pointers. The items
        // keep the sorted order within their bucket.
        if (std::string(bucketOf(t.updatedAt, today)) != bucket) continue;
        // Reading the first turn relies on no stored thread being empty; fileQuestion keeps to
        // this by adding a thread and its first turn under one lock.
        items.append(QJsonObject{{"id", qs(t.id)},
                                 {"name", qs(t.name)},
                                 {"created_at", serverTime(t.createdAt)},
                                 {"updated_at", serverTime(t.updatedAt)},
                                 {"message_count", static_cast<int>(t.turns.size())},
                                 {"first_message", qs(t.turns.front().prompt)},
                                 {"last_updated", static_cast<qint64>(t.updatedAt)}});
      }
      if (!items.isEmpty()) buckets.insert(bucket, items);
    }
    // QJsonObject keeps its keys sorted: the text is written by hand so that the buckets go out
    // newest first, as the backend sends them.
    std::string response = "{";
    for (const char* bucket : order) {
      if (!buckets.contains(bucket)) continue;
      // More than the opening brace means a bucket was already written, so a comma is due.
      if (response.size() > 1) response += ",";
      response += "\"" + std::string(bucket) +
                  "\":" + QJsonDocument(buckets.value(bucket).toArray()).toJson(QJsonDocument::Compact).toStdString();
    }
    response += "}";
    QJsonObject head{{"success", true},
                     {"status", "success"},
                     {"message", "Chat history fetched"},
                     {"stats", QJsonObject{{"total_chats", static_cast<int>(mine.size())}}}};
    // Has to come before the head is turned into text, since nothing can be added to it as an
    // object afterwards.
    addRenewal(head, *session);
    std::string body = jsonText(head);
    // Puts the buckets in front of the head's closing brace: {"success":true} turns into
    // {"success":true,"response":{...}}. This needs jsonText to end exactly with that brace and
    // the head to have at least one key.
    body.insert(body.size() - 1, ",\"response\":" + response);
    sendBody(res, 200, kJsonType, std::move(body));
    return;
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// Files a streamed question from its query values and the plan of its answer. A flag counts as set
// only when its value is exactly "1". Pictures and places are kept as compact JSON text, "[]" when
// the stream had none. The values are given by position, so they have to follow the field order of
// AskedQuestion.
void ChatHistoryArea::recordQuestion(const Incoming& in, const std::string& threadId, const StreamPlan& plan) {
  const Request& r = in.request;
  const StreamAnswer answer = answerOf(plan);
  fileQuestion({r.queryValue("prompt"), answer.html, r.queryValue("uid"), r.queryValue("is_deep_research") == "1",
                r.queryValue("is_canvas") == "1", r.queryValue("is_image") == "1",
                QJsonDocument(answer.images).toJson(QJsonDocument::Compact).toStdString(),
                QJsonDocument(answer.places).toJson(QJsonDocument::Compact).toStdString()},
               threadId);
}

void ChatHistoryArea::fileQuestion(const AskedQuestion& q, const std::string& threadId) {
  // Sample ids are never filed: visible looks in byId first, so a stored thread would replace the
  // fixed sample for everyone.
  if (q.prompt.empty() || !isThreadId(threadId) || ThreadStore::isSampleId(threadId)) return;
  const auto account = sessions.findByUid(q.uid);
  // An unknown or missing uid gives an empty owner. Such a question is still filed, but under no
  // account.
  const std::string owner = account ? account->email : std::string();
  SavedTurn asked = turn(q.prompt, storedAnswer(q.answerHtml), context.now());
  asked.deepResearch = q.deepResearch;
  asked.canvas = q.canvas;
  asked.images = q.images;
  asked.mapData = q.mapData;
  {
    std::lock_guard lock(threads.mutex);
    auto it = threads.byId.find(threadId);
    if (it == threads.byId.end()) {
      SavedThread fresh;
      fresh.id = threadId;
      fresh.ownerKey = owner;
      // Only the question that opens a thread names it; later ones change the time and the turns.
      fresh.name = q.prompt.substr(0, 120);
      fresh.createdAt = asked.at;
      it = threads.byId.emplace(threadId, std::move(fresh)).first;
    } else if (it->second.ownerKey != owner) {
      return;  // someone else's thread: answered, not filed
    }
    // Also reached when both owners are empty, so a guest's follow-up question joins the guest's
    // thread.
    it->second.updatedAt = asked.at;
    it->second.turns.push_back(std::move(asked));
  }
  // Runs after the block above has released the threads lock, so that lock is not held during the
  // library call. Only accounts get an entry, and a question turned away by the owner check never
  // comes this far.
  if (account && q.image) library_.recordImage(owner, account->userId, threadId, q.prompt);
}

// True for every well-formed id that was not deleted, even if nothing was ever filed under it;
// byId is not consulted.
bool ChatHistoryArea::threadExists(const std::string& id) {
  std::lock_guard lock(threads.mutex);
  return isThreadId(id) && !threads.deleted.count(id);
}

void ChatHistoryArea::forgetHistory(const std::string& userKey) {
  std::lock_guard lock(threads.mutex);
  // The erased ids are not added to deleted, so threadExists still accepts them and a new question
  // can open a thread under one again.
  std::erase_if(threads.byId, [&](const auto& entry) { return entry.second.ownerKey == userKey; });
}

}  // namespace devserver
