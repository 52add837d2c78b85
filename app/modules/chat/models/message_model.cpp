/*
 * Builds conversation turns, gives out the unique keys of their views and prepares an answer's
 * HTML for use outside the chat. Both export methods first repair the raw text, dropping an XML
 * declaration and empty style declarations, and only then parse it and remove blocks by selector.
 * They work on a fresh document each time, so the stored answer stays unchanged.
 */
#include "app/modules/chat/models/message_model.h"

#include <QStringList>
#include <chrono>

#include "platform/html/dom.h"

// Members without a parameter here, such as speaking, isNotice, followUpQuestions and selectedTab,
// keep the defaults of their declarations.
MessageModel::MessageModel(QString chatId_, QString contentKey_, QString headerKey_, int turnIndex_, int feedbackState_,
                           QString answer_, QString prompt_, UserType userType_, MessageModelOptions named)
    : chatId(std::move(chatId_)),
      contentKey(std::move(contentKey_)),
      headerKey(std::move(headerKey_)),
      turnIndex(turnIndex_),
      feedbackState(feedbackState_),
      answer(std::move(answer_)),
      prompt(std::move(prompt_)),
      userType(userType_),
      isLoading(named.isLoading),
      sourceHtml(std::move(named.sourceHtml)),
      allsourceHtml(std::move(named.allsourceHtml)),
      imageList(std::move(named.imageList)),
      mapList(std::move(named.mapList)),
      shoppingBannerHtml(std::move(named.shoppingBannerHtml)),
      isDeepResearch(named.isDeepResearch),
      deepResearchTitle(std::move(named.deepResearchTitle)),
      deepResearchDescription(std::move(named.deepResearchDescription)),
      isCanvas(named.isCanvas),
      canvasTitle(std::move(named.canvasTitle)),
      canvasDescription(std::move(named.canvasDescription)) {}

namespace {

QString newKey(const char* label, qint64& last) {
  qint64 now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Covers both a repeated microsecond and a clock set back: with last at 1000 and the clock at
  // 1000 or 998, the key takes 1001.
  if (now <= last) now = last + 1;
  last = now;
  return QLatin1String(label) + QString::number(now);
}

// Removes the first XML declaration: "<?xml", no ">" inside, "?>".
QString removeFirstXmlDeclaration(const QString& s) {
  const QLatin1String open("<?xml");
  for (qsizetype p = s.indexOf(open); p >= 0; p = s.indexOf(open, p + 1)) {
    const qsizetype gt = s.indexOf(u'>', p + open.size());
    if (gt < 0) return s;  // no later declaration can end either
    // Only a ">" directly after "?" ends a declaration: <?xml version="1.0"?><p>Hi</p> becomes
    // <p>Hi</p>, while a tag like <?xml a> is passed over and the search goes on behind it.
    if (gt - 1 >= p + open.size() && s[gt - 1] == u'?') return s.left(p) + s.mid(gt + 1);
  }
  return s;
}

// Keeps the declarations of each double-quoted style attribute that have a property and a value;
// drops the attribute when none remains.
QString cleanQuotedStyles(const QString& s) {
  const QLatin1String open("style=\"");
  QString out;
  qsizetype last = 0;
  qsizetype p = s.indexOf(open);
  while (p >= 0) {
    const qsizetype valueStart = p + open.size();
    const qsizetype close = s.indexOf(u'"', valueStart);
    // An attribute that is never closed stops the loop; the tail copied at the end keeps it as it
    // was.
    if (close < 0) break;
    QStringList kept;
    const QStringList parts = s.mid(valueStart, close - valueStart).split(u';');
    for (const QString& part : parts) {
      const QString decl = part.trimmed();
      if (!decl.contains(u':')) continue;
      // Looks at the text between the first and second colon, but the whole declaration is kept.
      // From "color: red; width:; bold" only "color: red" remains, and "background:url(data:x)"
      // passes unshortened.
      if (decl.section(u':', 1, 1).trimmed().isEmpty()) continue;
      kept << decl;
    }
    out += QStringView(s).mid(last, p - last);
    if (!kept.isEmpty()) {
      out += open;
      out += kept.join(u';');
      out += QLatin1String(";\"");
    }
    last = close + 1;
    p = s.indexOf(open, last);
  }
  // After any replacement last is at least 1, so 0 means that nothing was rewritten.
  if (last == 0) return s;
  out += QStringView(s).mid(last);
  return out;
}

const QString kSourceCardSelector = QStringLiteral(
    ".ai-source-link-block, .ai-sourcelink-card, .ai-sourcelink-card-header, .ai-sourcelink-card-title, "
    ".source-link-end");

}  // namespace

// This counter is separate from the one in newHeaderKey, so both may give the same number; the
// prefix keeps the keys apart.
QString MessageModel::newContentKey() {
  static qint64 last = 0;
  return newKey("chat_content_", last);
}

QString MessageModel::newHeaderKey() {
  static qint64 last = 0;
  return newKey("chat_header_", last);
}

QString MessageModel::rawMessage() const {
  html::Document doc = html::Document::parse(cleanQuotedStyles(removeFirstXmlDeclaration(answer)));
  // The source list, ads block and banner are each removed at their first match only; source cards
  // are removed wherever they occur.
  doc.root()->removeFirst(QStringLiteral(".source-link-list"));
  doc.root()->removeFirst(QStringLiteral(".ai-ads-block"));
  doc.root()->removeFirst(QStringLiteral(".shoppingBannerHtml"));
  doc.root()->removeAll(kSourceCardSelector);
  return doc.outerHtml();
}

QString MessageModel::rawMessageWithHtml() const {
  html::Document doc = html::Document::parse(cleanQuotedStyles(removeFirstXmlDeclaration(answer)));
  doc.root()->removeAll(kSourceCardSelector);
  // The source HTML is put in front of the finished document, outside its root and unfiltered;
  // without one, nothing is added.
  return sourceHtml.value_or(QString()) + doc.outerHtml();
}
