// Speed of the answer HTML cleaner on a 60 KB answer: throughput of each cleaning step, and the
// cost of re-cleaning the whole accumulated streamed answer at 2,000 growing prefixes (what the
// stream does at every update). Prints its figures; not part of the tests.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <cstdio>
#include <functional>

#include "app/modules/chat/models/keyword_link.h"
#include "app/modules/chat/models/message_model.h"
#include "app/modules/chat/controllers/keyword_linking.h"
#include "app/utils/html_cleaner.h"

namespace {

constexpr qsizetype kAnswerSize = 60 * 1024;
constexpr int kPrefixes = 2000;

// An answer as it is streamed: HTML with escaped quotes, slashes and line breaks, paragraphs,
// lists, a table, styles and source cards, repeated up to the size wanted.
QString streamedAnswer(qsizetype size) {
  const QString block = QStringLiteral(
      "<h2 style=\\\"margin:0;color:#111\\\">Section %1: planning a trip to New York</h2>\\n"
      "<p>New York is one of the most visited cities.It has museums, parks and food from every corner of the "
      "world. Many travellers start in Manhattan and visit Central Park, the Metropolitan Museum and the "
      "Brooklyn Bridge.</p>\\n"
      "<ul><li><strong>Best time:</strong> late spring or early autumn</li><li><strong>Budget:</strong> "
      "plan for hotels, transit and tickets</li><li>Use the subway: it runs all day and night</li></ul>\\n"
      "<table><tr><th>Place</th><th>Hours</th></tr><tr><td>Museum</td><td>10-17</td></tr>"
      "<tr><td>Park</td><td>6-1</td></tr></table>\\n"
      "<div class=\\\"ai-sourcelink-card\\\" href=\\\"https:\\/\\/example.com\\/guide\\/%1\\\">"
      "<div class=\\\"ai-sourcelink-card-header\\\"><img src=\\\"https:\\/\\/example.com\\/favicon.ico\\\">"
      "<span>Travel guide</span></div><div class=\\\"ai-sourcelink-card-title\\\">What to see</div></div>\\n");
  QString out;
  for (int i = 0; out.size() < size; ++i) out += block.arg(i);
  out.truncate(size);
  return out;
}

struct Timing {
  double msPerCall;
  double mbPerSecond;
};

// Runs `fn` until at least 300 ms have passed; reports the mean time of one call.
Timing measure(const QString& input, const std::function<QString(const QString&)>& fn) {
  volatile qsizetype sink = 0;
  sink = sink + fn(input).size();  // warm-up
  QElapsedTimer t;
  t.start();
  int calls = 0;
  while (t.nsecsElapsed() < 300'000'000LL || calls < 5) {
    sink = sink + fn(input).size();
    ++calls;
  }
  const double ms = double(t.nsecsElapsed()) / 1e6 / calls;
  const double mb = double(input.toUtf8().size()) / (1024.0 * 1024.0);
  return {ms, mb / (ms / 1000.0)};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString streamed = streamedAnswer(kAnswerSize);
  const QString finished = HtmlCleaner::cleanStreamedHTML(streamed);
  const QList<KeywordLink> keywords{{"New York", "https://example.com/search?q=__KEYWORD__"},
                                    {"Manhattan", "https://example.com/search?q=__KEYWORD__"},
                                    {"Central Park", "https://example.com/search?q=__KEYWORD__"},
                                    {"subway", "https://example.com/search?q=__KEYWORD__"},
                                    {"Brooklyn Bridge", "https://example.com/search?q=__KEYWORD__"},
                                    {"museum", "https://example.com/search?q=__KEYWORD__"}};
  const MessageModel turn("", "c", "h", 0, MessageModel::kNoFeedback, finished, "q", UserType::user);

  std::printf("Answer HTML cleaner, %lld KB answer (UTF-8 bytes for MB/s)\n",
              (long long)(streamed.toUtf8().size() / 1024));
  struct Row {
    const char* name;
    const QString* input;
    std::function<QString(const QString&)> fn;
  };
  const QList<Row> rows{
      {"cleanStreamedHTML (whole streamed buffer)", &streamed, &HtmlCleaner::cleanStreamedHTML},
      {"cleanHtmlContent (finished answer)", &streamed, &HtmlCleaner::cleanHtmlContent},
      {"clean (one data line of 60 KB)", &streamed, &HtmlCleaner::clean},
      {"decodeStreamChunk (one 60 KB chunk)", &streamed, &HtmlCleaner::decodeStreamChunk},
      {"hyperlinkKeywordsInHtml (6 keywords)", &finished,
       [&](const QString& s) { return hyperlinkKeywordsInHtml(s, keywords); }},
      {"MessageModel::rawMessage", &finished, [&](const QString&) { return turn.rawMessage(); }},
  };
  for (const Row& r : rows) {
    const Timing t = measure(*r.input, r.fn);
    std::printf("  %-44s %8.3f ms/call  %9.1f MB/s\n", r.name, t.msPerCall, t.mbPerSecond);
  }

  // The stream re-cleans the whole buffer at every update: 2,000 growing prefixes of the answer.
  QList<QString> prefixes;
  prefixes.reserve(kPrefixes);
  for (int i = 1; i <= kPrefixes; ++i) prefixes << streamed.left(streamed.size() * i / kPrefixes);
  struct Growing {
    const char* name;
    QString (*fn)(const QString&);
  };
  for (const Growing& g : {Growing{"cleanStreamedHTML", &HtmlCleaner::cleanStreamedHTML},
                           Growing{"cleanHtmlContent", &HtmlCleaner::cleanHtmlContent}}) {
    qsizetype sink = 0;
    qint64 worst = 0;
    QElapsedTimer total;
    total.start();
    for (const QString& p : prefixes) {
      QElapsedTimer one;
      one.start();
      sink += g.fn(p).size();
      worst = std::max(worst, one.nsecsElapsed());
    }
    const double ms = double(total.nsecsElapsed()) / 1e6;
    std::printf("  %d growing prefixes, %-18s total %8.1f ms, mean %6.3f ms/update, worst %6.3f ms (%lld)\n", kPrefixes,
                g.name, ms, ms / kPrefixes, double(worst) / 1e6, (long long)(sink % 10));
  }
  return 0;
}
