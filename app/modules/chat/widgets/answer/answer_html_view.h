// The rendered answer of one turn: rich, selectable text with the app's answer styles, tables as
// sideways-scrolling grids and pictures as sized, tappable images, one under the other.
//
// The answer is cut into segments (answer_segments.h) and each segment is its own widget. Every
// update compares the new segments with the shown ones and renders again only those that differ;
// while an answer streams that is its last segment, so the cost of an update does not grow with
// the answer. Streamed updates are taken at most once per frame, in the frame that publishes them
// (app/utils/frame_clock.h), and the rendering work of all answers on screen is spread over
// frames within a time budget.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/widgets/answer/answer_segments.h"

namespace html {
class Document;
}
class AnswerTextSegment;

class AnswerHtmlView : public QWidget {
  Q_OBJECT
 public:
  explicit AnswerHtmlView(QWidget* parent = nullptr);
  ~AnswerHtmlView() override;

  // The answer HTML as the turn holds it (escapes decoded). `streaming`: more is coming; the update
  // may wait for the next frame. The call that ends a stream passes false and renders whatever
  // still differs from what is shown.
  void setHtml(const QString& html, bool streaming = false);
  const QString& html() const { return _html; }
  bool isStreaming() const { return _streaming; }

  // Large pictures that open the preview on a tap (the turn has no inline source cards), or 25-px
  // thumbnails that do nothing on a tap.
  void setFullImages(bool fullImages);
  bool fullImages() const { return _fullImages; }
  // The decoded picture the turn holds for a data: image (generated images).
  void setImageBytes(const std::optional<QByteArray>& bytes);
  // Phone or not: the size of the pictures.
  void setViewForm(ViewEnum view);

  // The whole answer as plain text: blocks on lines of their own, table cells split by tabs.
  QString plainText() const;
  // The text selected in this answer; empty when nothing is.
  QString selectedText() const;

  int segmentCount() const { return int(_items.size()); }
  AnswerSegment::Kind segmentKind(int index) const { return _items.at(index).seg.kind; }
  QWidget* segmentWidget(int index) const { return _items.at(index).widget; }
  // How many segment widgets were rendered (created or filled again) since the view was made.
  int segmentRebuilds() const { return _rebuilds; }
  // Nothing waits: no streamed update, no rendering step.
  bool isSettled() const;
  // The view is still moving towards its new height.
  bool isGrowing() const { return _growing; }
  // Height of the segments laid out at the current width (the view grows towards it).
  int contentHeight() const { return _contentHeight; }

  static constexpr int kSideInset = 28;
  static constexpr int kMinHeight = 50;
  static constexpr int kGrowMs = 500;
  static constexpr int kFrameMs = 16;
  // A finished answer this long (characters of HTML) is parsed off the UI thread.
  static constexpr int kParseOffThreadChars = 24 * 1024;
  // At most this much more of a streamed answer (characters of HTML) is parsed for one frame.
  static constexpr int kStreamStepChars = 8 * 1024;
  // The tree of a text this short is let go on the UI thread.
  static constexpr int kFreeTreeHereChars = 32 * 1024;
  // Rendering work per frame, for all answers together.
  static constexpr int kRenderBudgetMs = 5;
  // The list of answers moved (scrolled): for a moment rendering leaves room in every frame for
  // what the move brings into view.
  static void noteViewMoved();
  // Work of the UI thread other than rendering that the move brought into the frame (answers'
  // turns built as they come into view, placed again): while the view moves, the frame's
  // rendering has that much less of its budget.
  static void noteFrameWork(qint64 ns);

  QSize sizeHint() const override;

 signals:
  // A full picture was tapped: its network address, or the bytes of a data: picture.
  void imageTapped(const QString& src, const QByteArray& bytes);
  // Every segment shows the latest HTML.
  void settled();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Item {
    AnswerSegment seg;  // what the widget shows (without the tree pointer)
    QWidget* widget = nullptr;
    bool dirty = false;
  };
  friend class AnswerRenderQueue;

  void _prepare();
  void _apply(QList<AnswerSegment> target, std::shared_ptr<html::Document> tree);
  // Renders the segments that differ; with a clock, stops before a segment that would take the
  // frame past its budget, once `worked` (shared by the frame's views) says something was rendered
  // in it. A text is rendered in two parts, each measured against the budget on its own: read into
  // its document, then laid out and shown; the second may be left to the next step. True when
  // everything shows the latest HTML.
  bool _renderStep(const QElapsedTimer* clock, double budgetMs, bool* worked);
  // Reads the text of segment `index` into a document, for the next step to lay out.
  void _readTextAt(int index);
  QString _textCss(const AnswerSegment& seg) const;
  QFont _textFont() const;
  void _rebuild(int index);
  // `above`: the run of text right above the segment (nullptr: none).
  QWidget* _create(const AnswerSegment& seg, const AnswerTextSegment* above);
  void _fillText(QWidget* widget, const AnswerSegment& seg, const AnswerTextSegment* above);
  // The segment above `index` when it is a run of text.
  const AnswerTextSegment* _textAbove(int index) const;
  // Places the segments from `from` on (all by default) one under the other.
  void _relayout(int from = 0);
  void _setTargetHeight(int height);
  // A frame's step of the growth; the end of the view is out of sight.
  void _growStep();
  bool _endOutOfSight() const;
  void _restyle();
  void _markDirty(AnswerSegment::Kind kind);
  void _finish();

  QString _html;
  bool _streaming = false;
  bool _fullImages = true;
  std::optional<QByteArray> _imageBytes;
  ViewEnum _view = ViewEnum::desktop;

  AnswerSplitter _splitter;
  QList<AnswerSegment> _target;
  std::shared_ptr<html::Document> _tree;  // holds the elements of _target until they are rendered
  bool _smallTree = false;                // parsed from a short text (the rest of a streamed answer)
  QList<Item> _items;
  bool _queued = false;
  bool _waitingForShow = false;  // a render waits until the view is shown
  bool _parsing = false;         // a long answer is being parsed off the UI thread
  quint64 _generation = 0;       // of the latest update
  qsizetype _streamedUpTo = 0;   // how much of the streamed answer was last given to the splitter

  // A text segment read into its document by the last step, waiting to be laid out.
  struct ReadText;
  std::unique_ptr<ReadText> _readText;
  double _readMs = 0;  // what reading the text took in the last segment rendered

  bool _dark = false;
  QString _css;
  int _rebuilds = 0;
  int _contentHeight = 0;
  int _targetHeight = -1;
  // Growing towards _targetHeight, from _growFrom, since _growClock started: kGrowMs at an even pace.
  bool _growing = false;
  int _growFrom = 0;
  QElapsedTimer _growClock;
};

// The view of one answer, with the answer already given (not streaming).
AnswerHtmlView* buildHtmlSafely(const QString& html, bool fullImages, QWidget* parent = nullptr);
