/*
 * Checks the chat's data models on their own: the defaults of a turn, the cleaning of its answer
 * HTML, and the reading and writing of JSON. Models are built in code or parsed from short JSON
 * texts and then compared with expected values or written back and read again. The JSON readers
 * are strict, so a value of the wrong type must end in a JsonFormatError instead of a silent
 * default. The tests share only constant input and small helpers, so they do not depend on their
 * order.
 */
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>

#include "app/modules/chat/models/chat_args.h"
#include "app/modules/chat/models/image_model.h"
#include "app/data/models/json_read.h"
#include "app/modules/chat/models/keyword_link.h"
#include "app/modules/chat/models/map_data.h"
#include "app/modules/chat/models/message_model.h"
#include "app/modules/chat/models/search_request.h"
#include "app/modules/chat/models/search_response.h"

namespace {

// Text that is not valid JSON gives a null document and so an empty object, without an error. A
// slip in a literal therefore shows up as missing keys.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Only the answer matters to the HTML tests; the other arguments just fill the constructor.
MessageModel turnWithAnswer(const QString& answer) {
  return MessageModel("", "c", "h", 0, MessageModel::kNoFeedback, answer, "q", UserType::user);
}

const char* kImageJson =
    R"({"position": 3, "thumbnail": "t.jpg", "sourceUrl": "https:\/\/s/x.jpg", "title": "T", "link": "https:\/\/s/x",
        "source": "S", "favicon": "f.ico"})";

}  // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row.
class TestMessageModel : public QObject {
  Q_OBJECT

 private slots:
  void constructionDefaultsAndNamedValues();
  void viewKeysAreLabelledAndDistinct();
  void copiesHaveTheirOwnSelectedTab();
  void rawMessageCleansStyles_data();
  void rawMessageCleansStyles();
  void rawMessageDropsXmlDeclarationAndSourceBlocks();
  void rawMessageWithHtmlKeepsListAdsAndBanner();

  void imageModelRoundTrip();
  void imageModelRejectsMissingOrMistyped_data();
  void imageModelRejectsMissingOrMistyped();
  void mapDataReadsNumbersAndOptionals();
  void mapDataRejectsMistyped_data();
  void mapDataRejectsMistyped();
  void keywordLink();
  void searchResponse();
  void searchRequestFields();
  void chatArgsShareListsAndTravelInVariant();
};

// Without the trailing options every flag checked here is false and every optional is absent; with
// them, only the named fields change.
void TestMessageModel::constructionDefaultsAndNamedValues() {
  const MessageModel plain("id", "ck", "hk", 4, MessageModel::kNoFeedback, "<p>a</p>", "q", UserType::bot);
  QCOMPARE(plain.chatId, "id");
  QCOMPARE(plain.turnIndex, 4);
  QCOMPARE(plain.feedbackState, 2);
  QCOMPARE(plain.userType, UserType::bot);
  QVERIFY(!plain.isLoading);
  QVERIFY(!plain.speaking);
  QVERIFY(!plain.isDeepResearch && !plain.isCanvas);
  QVERIFY(!plain.sourceHtml && !plain.imageList && !plain.followUpQuestions && !plain.imageBytes);
  QCOMPARE(plain.selectedTab(), SelectedMessageTab::answers);

  // Designated initialisers must follow the order in which the struct declares its fields, so a
  // new option has to be named in its proper place here.
  const MessageModel named("", "ck", "hk", 0, 2, "", "q", UserType::user,
                           {.isLoading = true,
                            .sourceHtml = "<div>s</div>",
                            .imageList = QList<ImageModel>{},
                            .isDeepResearch = true,
                            .deepResearchTitle = "T",
                            .canvasDescription = "D"});
  QVERIFY(named.isLoading);
  QCOMPARE(named.sourceHtml, QString("<div>s</div>"));
  // An empty list that was given is kept apart from no list at all: the optional is set, its
  // content is empty.
  QVERIFY(named.imageList && named.imageList->isEmpty());
  QVERIFY(named.isDeepResearch);
  QCOMPARE(named.deepResearchTitle, QString("T"));
  QCOMPARE(named.canvasDescription, QString("D"));
  QVERIFY(!named.speaking);
}

// Keys are made back to back, where the clock alone might give the same microsecond twice, and
// must still all differ.
void TestMessageModel::viewKeysAreLabelledAndDistinct() {
  QSet<QString> seen;
  for (int i = 0; i < 100; ++i) {
    const QString content = MessageModel::newContentKey();
    const QString header = MessageModel::newHeaderKey();
    QVERIFY(content.startsWith("chat_content_"));
    QVERIFY(header.startsWith("chat_header_"));
    bool ok = false;
    // "chat_content_" is 13 characters long, so mid(13) leaves the number, a time in microseconds
    // since the epoch. Divided by 1000 it must lie within 60,000 ms, one minute, of the present.
    const qint64 micros = content.mid(13).toLongLong(&ok);
    QVERIFY(ok);
    QVERIFY(qAbs(micros / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60'000);
    QVERIFY(!seen.contains(content) && !seen.contains(header));
    seen << content << header;
  }
}

// The selected tab is a reactive value inside a copyable model. A copy takes over the current
// value but not the listeners, so from then on the two change independently.
void TestMessageModel::copiesHaveTheirOwnSelectedTab() {
  auto turn = std::make_shared<MessageModel>(turnWithAnswer("a"));
  // Watches the original only; the count has to stay at 1 after the copy changes.
  QSignalSpy changed(turn->selectedTab.notifier(), &reactive::RxNotifier::changed);
  turn->selectedTab = SelectedMessageTab::sources;
  QCOMPARE(changed.count(), 1);

  MessageModel copy = *turn;
  QCOMPARE(copy.selectedTab(), SelectedMessageTab::sources);
  copy.selectedTab = SelectedMessageTab::images;
  QCOMPARE(turn->selectedTab(), SelectedMessageTab::sources);
  QCOMPARE(changed.count(), 1);  // the copy notifies only its own listeners
}

// A style is split at semicolons and a piece is kept only if it has both a name and a value. In
// "color: red; ; margin:" the second piece is blank and the third has no value, so only "color:
// red;" is left. When nothing is left, the whole attribute goes.
void TestMessageModel::rawMessageCleansStyles_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<QString>("body");  // inner HTML of the body
  QTest::newRow("empty and valueless declarations dropped") << "<p style=\"color: red; ; margin:\">x</p>"
                                                            << "<p style=\"color: red;\">x</p>";
  QTest::newRow("only empty declarations: attribute removed") << "<p style=\" ; margin: ;\">x</p>"
                                                              << "<p>x</p>";
  QTest::newRow("empty attribute removed") << "<p style=\"\">x</p>"
                                           << "<p>x</p>";
  // Only the ends of a declaration are trimmed: "color:blue" gains no space and "font-weight:
  // bold" keeps its own. Each piece ends in a semicolon, the last one too.
  QTest::newRow("declarations trimmed and joined") << "<span style=\"  color:blue ;font-weight: bold  \">x</span>"
                                                   << "<span style=\"color:blue;font-weight: bold;\">x</span>";
  // The text between the first and second colon decides. For the background it is " url(http",
  // which is not empty, so the declaration stays whole; in "a::b" it is empty, so the piece is
  // dropped.
  QTest::newRow("value taken up to a second colon") << "<p style=\"background: url(http://x/y.png); a::b\">x</p>"
                                                    << "<p style=\"background: url(http://x/y.png);\">x</p>";
  // The cleaning leaves single-quoted attributes alone, so the valueless "color:" survives. The
  // double quotes in the result come from writing the parsed document out again.
  QTest::newRow("single-quoted style untouched") << "<p style='color:'>x</p>"
                                                 << "<p style=\"color:\">x</p>";
  QTest::newRow("no html or body: still a whole document") << "plain <b>text</b>"
                                                           << "plain <b>text</b>";
}

void TestMessageModel::rawMessageCleansStyles() {
  QFETCH(QString, answer);
  QFETCH(QString, body);
  // The HTML parser supplies html, head and body around a fragment, so each row states only what
  // belongs inside the body.
  QCOMPARE(turnWithAnswer(answer).rawMessage(), "<html><head></head><body>" + body + "</body></html>");
}

// Only the first XML declaration is removed. An HTML parser reads the second as a comment, which
// therefore ends up before the html element. Likewise only the first source-link-list goes and
// "list 2" stays, while the link block, ads, banner, card title and end mark all disappear.
void TestMessageModel::rawMessageDropsXmlDeclarationAndSourceBlocks() {
  const QString answer =
      "<?xml version=\"1.0\"?><?xml second?>"
      "<div class=\"ai-source-link-block\"><a class=\"ai-sourcelink-card\">s</a></div>"
      "<p>Answer</p>"
      "<div class=\"source-link-list\">list 1</div><div class=\"source-link-list\">list 2</div>"
      "<div class=\"ai-ads-block\">ads</div><div class=\"shoppingBannerHtml\">shop</div>"
      "<span class=\"ai-sourcelink-card-title\">t</span><i class=\"source-link-end\"></i>";
  QCOMPARE(turnWithAnswer(answer).rawMessage(),
           "<!--?xml second?--><html><head></head><body><p>Answer</p>"
           "<div class=\"source-link-list\">list 2</div></body></html>");
}

// This variant still drops the source cards in the answer and cleans styles, but it keeps the
// source list and the ads that rawMessage removes.
void TestMessageModel::rawMessageWithHtmlKeepsListAdsAndBanner() {
  MessageModel turn = turnWithAnswer(
      "<div class=\"ai-source-link-block\">cards</div><p style=\"color:;\">A</p><div class=\"source-link-list\">L</div>"
      "<div class=\"ai-ads-block\">ads</div>");
  QCOMPARE(turn.rawMessageWithHtml(),
           "<html><head></head><body><p>A</p><div class=\"source-link-list\">L</div>"
           "<div class=\"ai-ads-block\">ads</div></body></html>");
  // The turn's own source HTML is placed before the whole document, not inside its body, and is
  // not stripped although it has the class that is removed from the answer.
  turn.sourceHtml = "<div class=\"ai-source-link-block\">S</div>";
  QVERIFY(turn.rawMessageWithHtml().startsWith("<div class=\"ai-source-link-block\">S</div><html>"));
}

void TestMessageModel::imageModelRoundTrip() {
  const ImageModel m = ImageModel::fromJson(obj(kImageJson));
  QCOMPARE(m.position, 3);
  QCOMPARE(m.sourceUrl, "https://s/x.jpg");
  QCOMPARE(m.favicon, "f.ico");
  // Comparing with the input object proves that the same key names are used for reading and
  // writing; the order of keys plays no part in comparing QJsonObjects.
  QCOMPARE(m.toJson(), obj(kImageJson));
  QCOMPARE(ImageModel::fromJson(m.toJson()), m);

  const QJsonArray two{obj(kImageJson), obj(kImageJson)};
  QCOMPARE(ImageModel::listFromJson(two).size(), 2);
}

// Every field is required here and null counts as wrong. Nothing is converted: the text "3" is not
// a position, and 2.5 is not cut to 2.
void TestMessageModel::imageModelRejectsMissingOrMistyped_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QJsonValue>("value");  // undefined: the key is removed
  QTest::newRow("favicon missing") << "favicon" << QJsonValue(QJsonValue::Undefined);
  QTest::newRow("title null") << "title" << QJsonValue(QJsonValue::Null);
  QTest::newRow("position as text") << "position" << QJsonValue("3");
  QTest::newRow("position fractional") << "position" << QJsonValue(2.5);
  QTest::newRow("link as number") << "link" << QJsonValue(7);
}

void TestMessageModel::imageModelRejectsMissingOrMistyped() {
  QFETCH(QString, key);
  QFETCH(QJsonValue, value);
  // Starts from the valid image, so the changed key is the only possible cause of the exception.
  QJsonObject bad = obj(kImageJson);
  if (value.isUndefined())
    bad.remove(key);
  else
    bad[key] = value;
  QVERIFY_THROWS_EXCEPTION(JsonFormatError, ImageModel::fromJson(bad));
  // One bad item fails the whole images list.
  QVERIFY_THROWS_EXCEPTION(JsonFormatError, ImageModel::listFromJson(QJsonArray{obj(kImageJson), bad}));
}

// Places are lenient about absence but not about type. JSON has one number type, so 52 and 4 are
// accepted for the floating-point fields.
void TestMessageModel::mapDataReadsNumbersAndOptionals() {
  const MapData full = MapData::fromJson(obj(
      R"({"coordinates": {"latitude": 52, "longitude": 13.4}, "place_id": "p1", "title": "Cafe", "url": "https:\/\/u",
          "paid": true, "address": "A 1", "stars": 4, "phone": "+1", "type": "cafe", "photo": "p.jpg",
          "mapUrl": "https:\/\/m", "userRatingCount": 12})"));
  QCOMPARE(full.stars, 4.0);
  QCOMPARE(full.coordinates->latitude, 52.0);
  QCOMPARE(full.coordinates->longitude, 13.4);
  QCOMPARE(full.placeId, QString("p1"));
  QCOMPARE(full.paid, true);
  QCOMPARE(full.userRatingCount, 12);
  QCOMPARE(MapData::fromJson(full.toJson()), full);

  // A null and a missing key read the same: both leave the optional unset.
  const MapData empty = MapData::fromJson(obj(R"({"coordinates": null, "title": null})"));
  QVERIFY(!empty.coordinates && !empty.title && !empty.stars && !empty.userRatingCount);
  const QJsonObject written = empty.toJson();
  // All twelve keys are written even though the input had two; unset fields become null instead of
  // being left out.
  QCOMPARE(written.size(), 12);
  for (const QString& key : written.keys()) QVERIFY2(written[key].isNull(), qPrintable(key));

  // Each coordinate is optional by itself, so callers cannot take a longitude for granted when
  // there is a latitude.
  const Coordinates half = Coordinates::fromJson(obj(R"({"latitude": 1.5})"));
  QCOMPARE(half.latitude, 1.5);
  QVERIFY(!half.longitude);
  QCOMPARE(half.toJson(), obj(R"({"latitude": 1.5, "longitude": null})"));
}

void TestMessageModel::mapDataRejectsMistyped_data() {
  QTest::addColumn<QString>("json");
  QTest::newRow("fractional rating count") << R"({"userRatingCount": 12.5})";
  QTest::newRow("stars as text") << R"({"stars": "4"})";
  QTest::newRow("paid as number") << R"({"paid": 1})";
  QTest::newRow("coordinates as list") << R"({"coordinates": [1, 2]})";
  QTest::newRow("latitude as text") << R"({"coordinates": {"latitude": "1"}})";
  QTest::newRow("title as number") << R"({"title": 5})";
}

void TestMessageModel::mapDataRejectsMistyped() {
  QFETCH(QString, json);
  QVERIFY_THROWS_EXCEPTION(JsonFormatError, MapData::fromJson(obj(json.toUtf8())));
  // The faulty item stands second, so the list reader has to look beyond its first item and must
  // not return the part it has already read.
  QVERIFY_THROWS_EXCEPTION(JsonFormatError, MapData::listFromJson(QJsonArray{QJsonObject{}, obj(json.toUtf8())}));
}

// Both fields are required texts. The __KEYWORD__ mark in the url is kept as it stands: neither
// reading nor toString fills the keyword in.
void TestMessageModel::keywordLink() {
  const KeywordLink k = KeywordLink::fromJson(obj(R"({"keyword": "New York", "url": "https:\/\/x/?q=__KEYWORD__"})"));
  QCOMPARE(k.toString(), "KeywordLink{keyword: New York, url: https://x/?q=__KEYWORD__}");
  QCOMPARE(KeywordLink::fromJson(k.toJson()), k);
  QVERIFY_THROWS_EXCEPTION(JsonFormatError, KeywordLink::fromJson(obj(R"({"keyword": "a"})")));
  QVERIFY_THROWS_EXCEPTION(JsonFormatError, KeywordLink::fromJson(obj(R"({"keyword": 1, "url": "u"})")));
}

void TestMessageModel::searchResponse() {
  const SearchResponse none = SearchResponse::fromJson(obj(R"({"response": "<p>x</p>"})"));
  // chatId is held as a JSON value, not as a string, so it keeps the type it arrived with: 42
  // stays a number and "abc" a text. If it is missing it becomes "", just as a missing response
  // does; a response of the wrong type still throws.
  QCOMPARE(none.chatId, QJsonValue(""));
  QCOMPARE(none.response, "<p>x</p>");

  const SearchResponse numeric = SearchResponse::fromJson(obj(R"({"chatId": 42})"));
  QCOMPARE(numeric.chatId, QJsonValue(42));
  QCOMPARE(numeric.response, "");
  QCOMPARE(numeric.toJson(), obj(R"({"chatId": 42, "response": ""})"));

  const SearchResponse text = SearchResponse::fromJson(obj(R"({"chatId": "abc", "response": "r"})"));
  QCOMPARE(SearchResponse::fromJson(text.toJson()).chatId, QJsonValue("abc"));
  QVERIFY_THROWS_EXCEPTION(JsonFormatError, SearchResponse::fromJson(obj(R"({"response": 5})")));
}

// toJson gives an ordered list of pairs, not an object, so the order of the fields is part of what
// is checked.
void TestMessageModel::searchRequestFields() {
  SearchRequest r{.prompt = "p",
                  .key = "k",
                  .auth = "a",
                  .currentChatId = "c",
                  .uid = "u",
                  .spaceId = std::nullopt,
                  .isImage = "1",
                  .isDeepResearch = "0",
                  .isCanvas = "0",
                  .file = "/tmp/x.jpg"};
  QStringList keys;
  for (const auto& [key, value] : r.toJson()) keys << key;
  // Ten fields are set up but eight are listed: an absent space id is skipped, and the file
  // travels separately through toFileJson. Counting from 0, index 5 is is_image, hence the "1"
  // below.
  QCOMPARE(keys,
           (QStringList{"prompt", "key", "auth", "currentChatId", "uid", "is_image", "is_deep_research", "is_canvas"}));
  QCOMPARE(r.toJson().value(5).second, "1");

  r.spaceId = "";  // an empty space id is still sent
  QCOMPARE(r.toJson().size(), 9);
  QCOMPARE(r.toJson().last(), (QPair<QString, QString>{"space_id", ""}));

  QCOMPARE(r.toFileJson(), (QList<QPair<QString, QString>>{{"file", "/tmp/x.jpg"}}));
  // The text form lists all ten fields, the file included; the empty space id shows as nothing
  // between two commas.
  QCOMPARE(r.toString(), "p, k, a, c, u, , 1, 0, 0, /tmp/x.jpg");
}

// Copying the arguments, into the variant and out again, copies the pointers to the lists and not
// the lists. A change made through the sender's copy is therefore visible to the receiver.
void TestMessageModel::chatArgsShareListsAndTravelInVariant() {
  ChatArgs args;
  args.prompt = "hi";
  args.tool = ToolTypesEnum::canvas;
  args.tag = "space_x_1";
  const QVariant v = QVariant::fromValue(args);
  QVERIFY(v.canConvert<ChatArgs>());
  const ChatArgs back = v.value<ChatArgs>();
  QCOMPARE(back.prompt, "hi");
  QCOMPARE(back.tool, ToolTypesEnum::canvas);
  QVERIFY(!back.chatId && !back.spaceId);
  // The lists are the sender's own objects.
  args.imagePaths->mutate([](QList<QString>& l) { l << "/a.png"; });
  QCOMPARE(back.imagePaths->value(), QList<QString>{"/a.png"});
  // Compares the addresses: both copies must point to the same object, not merely to equal
  // content.
  QCOMPARE(back.pdfBytes.get(), args.pdfBytes.get());
}

// The models need no widgets, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestMessageModel)
#include "tst_message_model.moc"
