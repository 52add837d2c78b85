// Turns answer HTML that the backend sent through one or two layers of JSON or string escaping
// (sometimes quoted, fenced or with broken style attributes) back into usable HTML. Pure
// text-to-text functions; none throws. Diagnostics go to the debug output.
#pragma once

#include <QList>
#include <QString>
#include <climits>
#include <optional>

class HtmlCleaner {
 public:
  // One data line of the event stream: outer double quotes dropped, then unescaped. JSON lists
  // and objects pass unchanged.
  static QString clean(const QString& text);
  // The finished answer and the source blocks.
  static QString cleanHtmlContent(const QString& text);
  // The whole accumulated streamed answer (cheap: run at every update).
  static QString cleanStreamedHTML(const QString& text);
  // One "message" chunk of the stream: unescaped, code fence and outer quotes removed.
  static QString decodeStreamChunk(const QString& chunk);

 private:
  static QString _manualClean(const QString& text);
  static QString _fixMalformedHtmlAttributes(const QString& text);
  static QString _cleanHtmlResponse(const QString& text);
};

// The bounds of one answer that a hostile or broken backend cannot pass: its length, the depth its
// elements nest to, the number of its elements and the number of its pictures. Parsing cost grows
// with the depth faster than with the length, so the depth is checked on the text, before anything
// parses it; pictures are counted there too, so that those past their bound are never built. Reads
// a streamed answer as it grows (each text continues the one before) or a whole answer at once.
class AnswerBounds {
 public:
  struct Bound {
    qsizetype keep = 0;  // length of the part within the bounds
    QString reason;      // why the rest is left out, for the notice
  };
  // A part of the text read, [from, to), and what stands in its place (mostly nothing; never
  // longer than the part).
  struct Range {
    qsizetype from = 0;
    qsizetype to = 0;
    QString with;
  };
  // With the limits of the settings.
  AnswerBounds();
  AnswerBounds(qsizetype maxChars, int maxDepth, int maxElements, int maxPictures = INT_MAX);

  // Reads `text` from where the last call stopped; the first bound it passes, if any. Once a
  // bound was passed, every later call gives it again.
  //
  // The picture tags (img, image) past the bound of pictures do not count as elements and are
  // not kept: their ranges in `text`, in order, go to `dropped`, and the caller takes them out of
  // its text (apply) before it reads again (the next text continues the shortened one; a bound's
  // `keep` is a length in it). Without `dropped` the text is not to be shortened: pictures past the bound
  // are then read as elements.
  std::optional<Bound> read(const QString& text, QList<Range>* dropped = nullptr);
  void reset();
  // Takes the dropped ranges out of `text` (the one they were read in).
  static void apply(QString& text, const QList<Range>& dropped);
  // Whether picture tags were dropped since the last reset.
  bool droppedPictures() const { return droppedPictures_; }

  // `html` within the bounds of the settings: the picture tags past their bound taken out and the
  // text cut at the first other bound it passes, with the notices at its end when something was
  // left out (the answer as a whole, in one pass).
  static QString limit(const QString& html);
  // The same with the limits of `bounds` (read on another thread than the settings).
  static QString limit(const QString& html, AnswerBounds bounds);
  // The notice put at the end of an answer that was cut at a bound.
  static QString noticeHtml(const QString& reason);
  // The notice put at the end of an answer whose pictures past the bound were left out.
  QString picturesNoticeHtml() const;

 private:
  qsizetype maxChars_;
  int maxDepth_;
  int maxElements_;
  int maxPictures_;
  qsizetype at_ = 0;  // where the next read starts (the start of a tag not yet complete)
  int elements_ = 0;
  int pictures_ = 0;
  bool droppedPictures_ = false;
  QList<QString> open_;  // names of the open elements, innermost last
  std::optional<Bound> passed_;
};
