// The answer stream's lines read as named events, without a backend: which lines name an event,
// which carry one, which are skipped and which mean nothing.
#include <QTest>

#include "app/data/remote/event_stream_line_decoder.h"

// Tests the framer in two settings: hand-written lines given straight to EventStreamFramer, and
// raw bytes that EventStreamLineDecoder first turns into lines. A framer remembers the last event
// name from one read to the next, so each case builds its own and reads its lines in order. read
// returns the kind of line, and the StreamEvent passed in is kept only when that kind is
// Line::event. The decoder takes its chunks through feed and then needs finish before its lines
// are framed.
Q_DECLARE_METATYPE(StreamEvent)

namespace {

using Line = EventStreamFramer::Line;

// One letter per line read: n(ame), e(vent), s(kipped), i(gnored).
QString kinds(const QList<Line>& lines) {
  // As one string, the kinds and their order are checked by a single comparison; a dropped second
  // data line would show as "nes" against "nee".
  QString out;
  for (Line l : lines) out += l == Line::eventName ? u'n' : l == Line::event ? u'e' : l == Line::skipped ? u's' : u'i';
  return out;
}

}  // namespace

class TestEventStreamFraming : public QObject {
  Q_OBJECT
 private slots:
  void linesBecomeEvents_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QList<StreamEvent>>("events");
    QTest::newRow("one event") << QStringList{"event: message", "data: \"<p>Hi\""} << "ne"
                               << QList<StreamEvent>{{"message", "\"<p>Hi\""}};
    QTest::newRow("two data lines are two events") << QStringList{"event: message", "data: a", "data: b"} << "nee"
                                                   << QList<StreamEvent>{{"message", "a"}, {"message", "b"}};
    // The blank line gives i and does not clear the name, so [2] still goes under images; only
    // "event: mapData" changes it.
    QTest::newRow("the name holds until the next event line")
        << QStringList{"event: images", "data: [1]", "", "data: [2]", "event: mapData", "data: []"} << "neiene"
        << QList<StreamEvent>{{"images", "[1]"}, {"images", "[2]"}, {"mapData", "[]"}};
    QTest::newRow("data before any event line is skipped") << QStringList{"data: early", "event: message", "data: late"}
                                                           << "sne" << QList<StreamEvent>{{"message", "late"}};
    QTest::newRow("empty data is skipped") << QStringList{"event: message", "data: "} << "ns" << QList<StreamEvent>{};
    // The prefix counts only together with its blank. Without it the line still names an event,
    // but nothing is cut off.
    QTest::newRow("no blank after event: the whole line is the name")
        << QStringList{"event:message", "data: x"} << "ne" << QList<StreamEvent>{{"event:message", "x"}};
    QTest::newRow("no blank after data: the prefix stays")
        << QStringList{"event: message", "data:\"kept\""} << "ne" << QList<StreamEvent>{{"message", "data:\"kept\""}};
    // Unlike "data: ", which is empty once its prefix is cut, "data:" has no blank, keeps its five
    // characters and so counts as an event.
    QTest::newRow("a bare data line keeps itself")
        << QStringList{"event: message", "data:"} << "ne" << QList<StreamEvent>{{"message", "data:"}};
    QTest::newRow("only the first prefix goes")
        << QStringList{"event: event: x", "data: data: y"} << "ne" << QList<StreamEvent>{{"event: x", "data: y"}};
    // The empty name replaces "message" instead of leaving it in force, so x has no name to go
    // under.
    QTest::newRow("an empty name skips its data")
        << QStringList{"event: message", "event: ", "data: x"} << "nns" << QList<StreamEvent>{};
    // Prefixes match only at the very start of the line and in lower case, which is why " data: x"
    // and "DATA: x" give i.
    QTest::newRow("comments, ids, blanks and other lines mean nothing")
        << QStringList{"event: message", ": keep-alive", "id: 7", "", "retry: 10", " data: x", "DATA: x"} << "niiiiii"
        << QList<StreamEvent>{};
    // One blank belongs to the prefix: of the three after the colon two remain, and the trailing
    // ones stay too.
    QTest::newRow("blanks inside the data are kept")
        << QStringList{"event: message", "data:   two  "} << "ne" << QList<StreamEvent>{{"message", "  two  "}};
  }
  void linesBecomeEvents() {
    QFETCH(QStringList, lines);
    QFETCH(QString, kinds);
    QFETCH(QList<StreamEvent>, events);
    EventStreamFramer framer;
    QList<Line> read;
    QList<StreamEvent> got;
    for (const QString& line : lines) {
      StreamEvent e;
      read << framer.read(line, &e);
      if (read.last() == Line::event) got << e;
    }
    // The local variable kinds hides the helper of the same name, so the helper is reached through
    // the global scope.
    QCOMPARE(::kinds(read), kinds);
    // A failed QCOMPARE leaves the function, so equal sizes here keep events[i] in range in the
    // loop below.
    QCOMPARE(got.size(), events.size());
    for (int i = 0; i < got.size(); ++i) {
      QCOMPARE(got[i].name, events[i].name);
      QCOMPARE(got[i].data, events[i].data);
    }
  }

  void decodedBodyFramesWhateverTheChunks() {
    // The decoder and the framer together: the same events for every way of cutting the body.
    const QByteArray body =
        "event: message\r\ndata: \"caf\xC3\xA9\"\r\n\r\nevent: ChatHistoryId\rdata: \"abc\"\ndata: \n";
    for (int size : {1, 2, 3, 5, int(body.size())}) {
      EventStreamLineDecoder decoder;
      EventStreamFramer framer;
      QStringList lines;
      for (int at = 0; at < body.size(); at += size) QVERIFY(decoder.feed(body.mid(at, size), &lines));
      QVERIFY(decoder.finish(&lines));
      QList<StreamEvent> got;
      for (const QString& line : lines) {
        StreamEvent e;
        if (framer.read(line, &e) == Line::event) got << e;
      }
      QCOMPARE(got.size(), 2);
      QCOMPARE(got[0].data, QString::fromUtf8("\"caf\xC3\xA9\""));
      QCOMPARE(got[1].name, QString("ChatHistoryId"));
    }
  }

  // A byte order mark before the first line is dropped however the chunks cut it, so the first
  // event is not lost; one later in the stream stays the character it is.
  void byteOrderMarkAtTheStartIsDropped() {
    // The mark is a literal of its own because a hex escape runs on through hex digits and would
    // swallow the "e" of "event". Sizes 1 and 2 cut the three bytes apart; size 4 delivers them
    // with that "e".
    const QByteArray body =
        "\xEF\xBB\xBF"
        "event: message\ndata: \"\xEF\xBB\xBFx\"\n";
    for (int size : {1, 2, 4, int(body.size())}) {
      EventStreamLineDecoder decoder;
      EventStreamFramer framer;
      QStringList lines;
      for (int at = 0; at < body.size(); at += size) QVERIFY(decoder.feed(body.mid(at, size), &lines));
      QVERIFY(decoder.finish(&lines));
      QCOMPARE(lines.first(), QString("event: message"));
      StreamEvent e;
      // This read gives the framer its name; without it the data line below would be skipped, not
      // an event.
      framer.read(lines.at(0), &e);
      QCOMPARE(framer.read(lines.at(1), &e), Line::event);
      QCOMPARE(e.data, QString::fromUtf8("\"\xEF\xBB\xBFx\""));
    }
  }
};

QTEST_GUILESS_MAIN(TestEventStreamFraming)
#include "tst_event_stream_framing.moc"
