#include "app/modules/chat/widgets/answer/answer_html_view.h"

#include <QDebug>
#include <QPointer>
#include <QResizeEvent>
#include <QThreadPool>
#include <QTimer>
#include <QApplication>
#include <algorithm>
#include <exception>

#include "app/data/config/app_settings.h"
#include "app/ui/components/theme_follow.h"
#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/answer/answer_html.h"
#include "app/modules/chat/widgets/answer/answer_image_widget.h"
#include "app/modules/chat/widgets/answer/answer_text_segment.h"
#include "app/modules/chat/widgets/answer/custom_scrollable_table_extension.h"
#include "app/modules/chat/widgets/answer/html_style.h"
#include "app/utils/frame_clock.h"
#include "app/utils/html_cleaner.h"
#include "app/utils/link_policy.h"
#include "platform/html/dom.h"

// A text segment read into its document, to be laid out by a later step.
struct AnswerHtmlView::ReadText {
  int index = -1;
  AnswerSegment seg;
  QString css;
  int fontPx = 0;
  std::unique_ptr<AnswerTextDocument> doc;
};

// The rendering work of every answer on screen, done a frame's budget at a time, first come first
// served. Views that are not shown render at once instead (nobody waits for a frame of theirs). A
// view asking within a frame (the update of a streamed answer) is rendered in that frame, so that
// the frame shows it.
// While the user moves the view (a wheel, a fling, the scroll bar dragged) each frame has its own
// work to do, building and painting what comes into view: rendering then takes at most one budget
// in any frame's time, so that it never adds up with that work to more than a frame. Otherwise the
// steps run back to back.
class AnswerRenderQueue {
 public:
  static AnswerRenderQueue& instance() {
    static AnswerRenderQueue q;
    return q;
  }

  void add(AnswerHtmlView* view) {
    if (view->_queued) return;
    view->_queued = true;
    views_.append(view);
    FrameClock& frames = FrameClock::instance();
    if (frames.inFrame() && !tick_.isActive())
      frames.request(&tick_, FrameClock::Phase::render, [this] { run(); });
    else if (!frames.isRequested(&tick_, FrameClock::Phase::render) && !tick_.isActive())
      tick_.start(0);
  }

  void viewMoved() { movedAt_ = clock_.elapsed(); }

  // Other work of the frame counts against its rendering while the view moves.
  void work(qint64 ns) {
    if (!moving() || ns <= 0) return;
    const qint64 now = clock_.nsecsElapsed();
    runs_.append({now, ns, false});
  }

 private:
  struct Run {
    qint64 endNs;
    qint64 tookNs;
    bool rendering = true;  // or other work of the frame
  };

  AnswerRenderQueue() {
    tick_.setObjectName(QStringLiteral("answerRenderStep"));  // names the step in traces and benchmarks
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick_, &QTimer::timeout, [this] { run(); });
    clock_.start();
  }

  bool moving() const { return movedAt_ >= 0 && clock_.elapsed() - movedAt_ <= kMovingMs; }

  // Work done within the last frame's time (`rendered`: of it, the rendering); the runs older than
  // that are forgotten.
  qint64 recentNs(qint64 now, qint64* rendered = nullptr) {
    while (!runs_.isEmpty() && runs_.first().endNs <= now - kFrameNs) runs_.removeFirst();
    qint64 sum = 0;
    if (rendered) *rendered = 0;
    for (const Run& r : runs_) {
      sum += r.tookNs;
      if (rendered && r.rendering) *rendered += r.tookNs;
    }
    return sum;
  }

  void run() {
    tick_.stop();
    FrameClock::instance().cancel(&tick_, FrameClock::Phase::render);
    const qint64 start = clock_.nsecsElapsed();
    const bool capped = moving();
    double budgetMs = AnswerHtmlView::kRenderBudgetMs;
    // Something rendered in this frame already: a step that does not fit waits for the next one.
    bool worked = false;
    if (capped) {
      // The frame's other work leaves less room, but only rendering done in it already holds back
      // a step that does not fit (a step the size of the budget still gets a frame of its own).
      qint64 rendered = 0;
      const qint64 recent = recentNs(start, &rendered);
      // Rendering keeps at least half the budget: on a slow machine the other work alone can fill
      // a frame, and answers would then not render while the view keeps settling.
      const double other = std::min(double(recent - rendered) / 1e6, budgetMs / 2);
      budgetMs -= other + double(rendered) / 1e6;
      worked = rendered > 0;
      if (budgetMs < 1) {
        waitForRoom(start);
        return;
      }
    } else {
      runs_.clear();
    }
    QElapsedTimer clock;
    clock.start();
    while (!views_.isEmpty()) {
      if (worked && double(clock.nsecsElapsed()) / 1e6 >= budgetMs) break;
      QPointer<AnswerHtmlView> view = views_.first();
      if (!view) {
        views_.removeFirst();
        continue;
      }
      const bool done = view->_renderStep(&clock, budgetMs, &worked);
      if (!done) break;
      views_.removeFirst();
      view->_queued = false;
      view->_finish();
    }
    const qint64 end = clock_.nsecsElapsed();
    if (capped && worked) runs_.append({end, end - start});
    if (views_.isEmpty()) return;
    if (capped)
      waitForRoom(end);
    else
      tick_.start(0);
  }

  // The next step once the oldest rendering of the last frame's time has left it.
  void waitForRoom(qint64 now) {
    recentNs(now);
    const qint64 free = runs_.isEmpty() ? now : runs_.first().endNs + kFrameNs;
    tick_.start(int(std::max<qint64>(0, (free - now + 999'999) / 1'000'000)));
  }

  static constexpr qint64 kFrameNs = qint64(AnswerHtmlView::kFrameMs) * 1'000'000;
  // The view counts as moving this long after it last moved.
  static constexpr qint64 kMovingMs = 100;

  QList<QPointer<AnswerHtmlView>> views_;
  QList<Run> runs_;  // while moving: the rendering runs of the last frame's time
  QElapsedTimer clock_;
  qint64 movedAt_ = -1;  // on `clock_`; -1: never
  QTimer tick_;
};

void AnswerHtmlView::noteViewMoved() { AnswerRenderQueue::instance().viewMoved(); }

void AnswerHtmlView::noteFrameWork(qint64 ns) { AnswerRenderQueue::instance().work(ns); }

AnswerHtmlView::AnswerHtmlView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Growing shows more of the same answer: only the new strip needs drawing, not what is there.
  setAttribute(Qt::WA_StaticContents);
  setFixedHeight(kMinHeight);
  _dark = isDarkTheme();
  _css = HtmlStyle::styleSheet(_dark);
  followTheme(this, [this] {
    _dark = isDarkTheme();
    _restyle();
  });
}

AnswerHtmlView::~AnswerHtmlView() {
  FrameClock& frames = FrameClock::instance();
  frames.cancel(this, FrameClock::Phase::prepare);
  frames.cancel(this, FrameClock::Phase::grow);
}

void AnswerHtmlView::setHtml(const QString& html, bool streaming) {
  const bool same = html == _html && !_streaming && !streaming && !_target.isEmpty();
  _html = html;
  _streaming = streaming;
  if (same) return;
  if (streaming) {
    // Taken in a frame: this one when it is still to prepare its updates.
    FrameClock::instance().request(this, FrameClock::Phase::prepare, [this] { _prepare(); });
    return;
  }
  FrameClock::instance().cancel(this, FrameClock::Phase::prepare);
  _prepare();
}

void AnswerHtmlView::setFullImages(bool fullImages) {
  if (fullImages == _fullImages) return;
  _fullImages = fullImages;
  _markDirty(AnswerSegment::Kind::image);
}

void AnswerHtmlView::setImageBytes(const std::optional<QByteArray>& bytes) {
  if (bytes == _imageBytes) return;
  _imageBytes = bytes;
  _markDirty(AnswerSegment::Kind::image);
}

void AnswerHtmlView::setViewForm(ViewEnum view) {
  if (view == _view) return;
  _view = view;
  _markDirty(AnswerSegment::Kind::image);
}

bool AnswerHtmlView::isSettled() const {
  // A view hidden on purpose (another tab shows) waits for nothing while hidden.
  const bool hiddenOnPurpose = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
  const bool updateWaits = FrameClock::instance().isRequested(this, FrameClock::Phase::prepare);
  return !updateWaits && !_queued && !_parsing && !(_waitingForShow && !hiddenOnPurpose);
}

namespace {

// What the renderer shows of an answer: its segments, and the tree their elements are in.
struct Prepared {
  QList<AnswerSegment> target;
  std::shared_ptr<html::Document> tree;
  qsizetype parsedLength = 0;  // of the HTML the tree is of
};

// Splits the answer into segments, held to the bounds; never throws (a failure gives the error
// block). Touches nothing but its arguments, so it may run off the UI thread.
Prepared prepareSegments(const QString& html, bool streaming, AnswerSplitter& splitter, AnswerBounds bounds,
                         int maxImages) {
  Prepared out;
  try {
    // A finished answer is held to the bounds before it is parsed (a streamed one was, as it came).
    AnswerSplitter::Result split = splitter.split(streaming ? html : AnswerBounds::limit(html, bounds), streaming);
    out.target = std::move(split.segments);
    out.tree = std::move(split.tree);
    out.parsedLength = split.parsedLength;
    // Pictures past the bound are neither fetched nor shown; a notice at the end says so.
    int images = 0;
    bool dropped = false;
    out.target.erase(std::remove_if(out.target.begin(), out.target.end(),
                                    [&](const AnswerSegment& seg) {
                                      if (seg.kind != AnswerSegment::Kind::image) return false;
                                      const bool drop = ++images > maxImages;
                                      dropped = dropped || drop;
                                      return drop;
                                    }),
                     out.target.end());
    if (dropped) {
      AnswerSegment notice;
      notice.html = QStringLiteral("<p><em>More than %1 pictures: the rest are not shown.</em></p>").arg(maxImages);
      out.target.append(notice);
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("Error parsing html code ") + QString::fromUtf8(e.what());
    splitter.reset();
    out.tree.reset();
    AnswerSegment error;
    error.html = AnswerHtml::errorHtml();
    error.unstyled = true;
    out.target = {error};
  }
  return out;
}

}  // namespace

void AnswerHtmlView::_prepare() {
  FrameClock::instance().cancel(this, FrameClock::Phase::prepare);
  const quint64 generation = ++_generation;
  const AnswerBounds bounds;  // the settings, read here on the UI thread
  const int maxImages = AppSettings::answerMaxImages();
  if (!_streaming && _html.size() >= kParseOffThreadChars && window() != this && window()->isVisible()) {
    // A long finished answer in a window on screen is parsed and cut into segments off the UI thread; what shows stays
    // until the segments are ready.
    _splitter.reset();
    _parsing = true;
    QPointer<AnswerHtmlView> self(this);
    auto parse = [self, html = _html, generation, bounds, maxImages] {
      AnswerSplitter splitter;
      auto prepared = std::make_shared<Prepared>(prepareSegments(html, false, splitter, bounds, maxImages));
      QMetaObject::invokeMethod(
          qApp,
          [self, prepared, generation] {
            // A later update supersedes this one.
            if (!self || self->_generation != generation) return;
            self->_parsing = false;
            self->_smallTree = false;
            self->_apply(std::move(prepared->target), std::move(prepared->tree));
          },
          Qt::QueuedConnection);
    };
    // Started once the step that asked for it is over: a parse beside it slows it down (both
    // threads take in fresh memory), and it is often the step that shows the turn.
    QTimer::singleShot(0, this, [this, generation, parse = std::move(parse)] {
      if (_generation == generation) QThreadPool::globalInstance()->start(parse);
    });
    return;
  }
  _parsing = false;
  if (!_streaming) {
    _streamedUpTo = 0;
    Prepared prepared = prepareSegments(_html, false, _splitter, bounds, maxImages);
    _smallTree = false;
    _apply(std::move(prepared.target), std::move(prepared.tree));
    return;
  }
  // A streamed answer that grew by more than one frame's parsing since it was last shown (a burst of
  // buffered chunks) is shown a part at a time: this frame up to kStreamStepChars further, the next
  // frames the rest. Each part goes further than the last, so it gets there.
  const qsizetype upTo = std::max(_splitter.keptLength(), _streamedUpTo) + kStreamStepChars;
  const bool part = upTo < _html.size();
  _streamedUpTo = part ? upTo : _html.size();
  Prepared prepared = prepareSegments(part ? _html.left(upTo) : _html, true, _splitter, bounds, maxImages);
  _smallTree = prepared.parsedLength <= kFreeTreeHereChars;
  _apply(std::move(prepared.target), std::move(prepared.tree));
  if (part) FrameClock::instance().request(this, FrameClock::Phase::prepare, [this] { _prepare(); });
}

void AnswerHtmlView::_apply(QList<AnswerSegment> target, std::shared_ptr<html::Document> tree) {
  _target = std::move(target);
  _tree = std::move(tree);
  _waitingForShow = false;
  if (isVisible()) {
    AnswerRenderQueue::instance().add(this);
  } else if (window() != this && window()->isVisible()) {
    // In a window on screen but not shown itself (a turn about to be placed, a tab not chosen):
    // rendered in slices once it shows, never all at once now.
    _waitingForShow = true;
  } else {
    _renderStep(nullptr, 0, nullptr);
    _finish();
  }
}

void AnswerHtmlView::_markDirty(AnswerSegment::Kind kind) {
  bool any = false;
  for (Item& item : _items)
    if (item.seg.kind == kind) item.dirty = any = true;
  if (!any) return;
  // The elements of the shown segments are needed again: parse the answer once more.
  if (!FrameClock::instance().isRequested(this, FrameClock::Phase::prepare)) _prepare();
}

void AnswerHtmlView::_restyle() {
  const QString css = HtmlStyle::styleSheet(_dark);
  for (Item& item : _items) {
    if (auto* t = qobject_cast<DelayedTableRenderer*>(item.widget)) t->setDark(_dark);
    if (auto* i = qobject_cast<AnswerImageWidget*>(item.widget)) i->setDark(_dark);
  }
  if (css == _css) return;
  _css = css;
  _markDirty(AnswerSegment::Kind::text);
}

namespace {
// What rendering one segment costs on this machine, learnt as segments are rendered: per
// character of HTML for text (reading it into a document, then laying that out: both grow with
// it), per segment for tables and for pictures (a table builds a grid, a picture little).
struct RenderCost {
  double readMsPerChar = 0.0008;
  double layoutMsPerChar = 0.0007;
  double tableMs = 2.0;
  double imageMs = 1.0;
  double read(const AnswerSegment& seg) const { return readMsPerChar * double(seg.html.size()); }
  double layout(const AnswerSegment& seg) const { return layoutMsPerChar * double(seg.html.size()); }
  double predict(const AnswerSegment& seg) const {
    switch (seg.kind) {
      case AnswerSegment::Kind::text:
        return read(seg) + layout(seg);
      case AnswerSegment::Kind::table:
        return tableMs;
      case AnswerSegment::Kind::image:
        return imageMs;
    }
    return tableMs;
  }
  static void learn(double& rate, const AnswerSegment& seg, double ms) {
    constexpr double kWeight = 0.25;
    rate += kWeight * (ms / double(std::max<qsizetype>(64, seg.html.size())) - rate);
  }
  void learnRead(const AnswerSegment& seg, double ms) { learn(readMsPerChar, seg, ms); }
  void learnLayout(const AnswerSegment& seg, double ms) { learn(layoutMsPerChar, seg, ms); }
  void learnOther(const AnswerSegment& seg, double ms) {
    double& cost = seg.kind == AnswerSegment::Kind::table ? tableMs : imageMs;
    cost += 0.25 * (ms - cost);
  }
};
RenderCost& renderCost() {
  static RenderCost cost;
  return cost;
}
}  // namespace

bool AnswerHtmlView::_renderStep(const QElapsedTimer* clock, double budgetMs, bool* worked) {
  int from = -1;  // the first segment rendered again: the ones above it keep their places
  const auto elapsedMs = [clock] { return double(clock->nsecsElapsed()) / 1e6; };
  for (int i = 0; i < _target.size(); ++i) {
    if (i < _items.size() && !_items[i].dirty && _items[i].seg.sameContent(_target[i])) continue;
    const AnswerSegment& seg = _target[i];
    const bool text = seg.kind == AnswerSegment::Kind::text;
    // A text read in an earlier step and still the one to show has only its layout left.
    bool read = text && _readText && _readText->index == i && _readText->seg.sameContent(seg) &&
                _readText->css == _textCss(seg) && _readText->fontPx == HtmlStyle::bodyFontSize();
    if (!read) _readText.reset();
    if (clock && worked) {
      // A segment that would take the frame past its budget waits for the next one, unless nothing
      // was rendered in this frame yet (every frame makes progress). A text is rendered in two
      // parts, each of which may wait so: read into its document, then laid out and shown.
      if (text && !read) {
        if (*worked && renderCost().read(seg) > budgetMs - elapsedMs()) {
          _relayout(from);
          return false;
        }
        _readTextAt(i);
        read = true;
        *worked = true;
      }
      const double cost = text ? renderCost().layout(seg) : renderCost().predict(seg);
      if (*worked && cost > budgetMs - elapsedMs()) {
        _relayout(from);
        return false;
      }
    }
    QElapsedTimer took;
    took.start();
    _readMs = 0;
    _rebuild(i);
    const double ms = double(took.nsecsElapsed()) / 1e6;
    if (!text) {
      renderCost().learnOther(seg, ms);
    } else {
      if (_readMs > 0) renderCost().learnRead(seg, _readMs);
      renderCost().learnLayout(seg, ms - _readMs);
    }
    if (worked) *worked = true;
    if (from < 0) from = i;
  }
  if (_items.size() > _target.size()) {
    if (from < 0 || from > _target.size()) from = int(_target.size());
    while (_items.size() > _target.size()) {
      QWidget* w = _items.takeLast().widget;
      w->hide();
      w->deleteLater();
    }
  }
  _readText.reset();
  _relayout(from);
  return true;
}

void AnswerHtmlView::_readTextAt(int index) {
  const AnswerSegment& seg = _target[index];
  QElapsedTimer took;
  took.start();
  _readText = std::make_unique<ReadText>();
  _readText->index = index;
  _readText->seg = seg;
  _readText->seg.element = nullptr;
  _readText->css = _textCss(seg);
  _readText->fontPx = HtmlStyle::bodyFontSize();
  _readText->doc.reset(AnswerTextSegment::buildDocument(seg.html, _readText->css, _textFont()));
  renderCost().learnRead(seg, double(took.nsecsElapsed()) / 1e6);
}

QString AnswerHtmlView::_textCss(const AnswerSegment& seg) const { return seg.unstyled ? QString() : _css; }

QFont AnswerHtmlView::_textFont() const {
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(HtmlStyle::bodyFontSize());
  return font;
}

void AnswerHtmlView::_finish() {
  _readText.reset();
  // The rendered segments keep what they need; the parsed answer is let go, off the UI thread (a
  // long answer's tree takes milliseconds to free; a short one frees in less time than it takes
  // to hand it over).
  for (AnswerSegment& s : _target) s.element = nullptr;
  if (_smallTree)
    _tree.reset();
  else if (_tree)
    QThreadPool::globalInstance()->start([tree = std::move(_tree)]() mutable { tree.reset(); });
  emit settled();
}

const AnswerTextSegment* AnswerHtmlView::_textAbove(int index) const {
  if (index <= 0 || index > _items.size() || _items[index - 1].seg.kind != AnswerSegment::Kind::text) return nullptr;
  return static_cast<const AnswerTextSegment*>(_items[index - 1].widget);
}

void AnswerHtmlView::_rebuild(int index) {
  const AnswerSegment& seg = _target[index];
  ++_rebuilds;
  if (index < _items.size()) {
    Item& item = _items[index];
    const bool reuse = item.seg.kind == seg.kind && seg.kind != AnswerSegment::Kind::image;
    if (reuse) {
      if (seg.kind == AnswerSegment::Kind::text) {
        _fillText(item.widget, seg, _textAbove(index));
      } else if (seg.element) {
        static_cast<DelayedTableRenderer*>(item.widget)->updateElement(seg.element);
      } else {
        const html::Document table = html::Document::parseFragment(seg.html);
        static_cast<DelayedTableRenderer*>(item.widget)->updateElement(table.querySelector(QStringLiteral("table")));
      }
    } else {
      item.widget->hide();
      item.widget->deleteLater();
      item.widget = _create(seg, _textAbove(index));
    }
    item.seg = seg;
    item.seg.element = nullptr;
    item.dirty = false;
    return;
  }
  Item item;
  item.seg = seg;
  item.seg.element = nullptr;
  item.widget = _create(seg, _textAbove(index));
  _items.append(item);
}

QWidget* AnswerHtmlView::_create(const AnswerSegment& seg, const AnswerTextSegment* above) {
  QWidget* w = nullptr;
  switch (seg.kind) {
    case AnswerSegment::Kind::text: {
      auto* text = new AnswerTextSegment(this);
      connect(text, &AnswerTextSegment::linkActivated, this, [](const QUrl& url) { openLink(url); });
      _fillText(text, seg, above);
      w = text;
      break;
    }
    case AnswerSegment::Kind::table: {
      DelayedTableRenderer* table = nullptr;
      if (seg.element) {
        table = CustomScrollableTableExtension::build(seg.element, this);
      } else {
        // A table of the part of a streamed answer that is no longer parsed: its HTML stands for it.
        const html::Document parsed = html::Document::parseFragment(seg.html);
        table = new DelayedTableRenderer(parsed.querySelector(QStringLiteral("table")), this);
      }
      table->setDark(_dark);
      w = table;
      break;
    }
    case AnswerSegment::Kind::image: {
      auto* image = new AnswerImageWidget(seg.src, _fullImages, _view == ViewEnum::phone, _imageBytes, this);
      image->setDark(_dark);
      connect(image, &AnswerImageWidget::tapped, this, &AnswerHtmlView::imageTapped);
      connect(image, &AnswerImageWidget::sizeHintChanged, this, [this] { _relayout(); });
      w = image;
      break;
    }
  }
  // A text at the width it will have: shown at the default width, it would be laid out once more,
  // for nothing, at that width.
  if (seg.kind == AnswerSegment::Kind::text) w->resize(std::max(1, width() - 2 * kSideInset), w->height());
  w->show();
  return w;
}

void AnswerHtmlView::_fillText(QWidget* widget, const AnswerSegment& seg, const AnswerTextSegment* above) {
  auto* text = static_cast<AnswerTextSegment*>(widget);
  const int width = std::max(1, this->width() - 2 * kSideInset);
  // The document read in the step before, or read now.
  AnswerTextDocument* doc = nullptr;
  if (_readText && _readText->seg.sameContent(seg)) {
    doc = _readText->doc.release();
    _readText.reset();
  } else {
    QElapsedTimer took;
    took.start();
    doc = AnswerTextSegment::buildDocument(seg.html, _textCss(seg), _textFont());
    _readMs = double(took.nsecsElapsed()) / 1e6;
  }
  text->setContinued(seg.continued);
  text->setDocument(doc, QColor(HtmlStyle::textColor(_dark)), width, above);
  text->heightForWidth(width);  // laid out now, as part of rendering the segment
}

void AnswerHtmlView::_relayout(int from) {
  const int cw = std::max(1, width() - 2 * kSideInset);
  if (from < 0) from = int(_items.size());  // nothing moved: only the height is checked
  // The segments above `from` stand where they were placed.
  from = std::min(from, int(_items.size()));
  int y = from > 0 ? _items[from - 1].widget->geometry().bottom() + 1 : 0;
  for (qsizetype i = from; i < _items.size(); ++i) {
    const Item& item = _items[i];
    int h = 0;
    switch (item.seg.kind) {
      case AnswerSegment::Kind::text: {
        auto* text = static_cast<AnswerTextSegment*>(item.widget);
        // Under a run of text, the space that would stand between their blocks in one document
        // (or, going on with its paragraph, in its last line).
        y += AnswerTextSegment::placeUnder(_textAbove(int(i)), *text, cw);
        h = text->heightForWidth(cw);
        text->setGeometry(kSideInset, y, cw, h);
        break;
      }
      case AnswerSegment::Kind::table: {
        auto* table = static_cast<DelayedTableRenderer*>(item.widget);
        h = table->tableHeight();
        table->setGeometry(kSideInset, y, cw, h);
        break;
      }
      case AnswerSegment::Kind::image: {
        const QSize s = item.widget->sizeHint();
        h = s.height();
        item.widget->setGeometry(kSideInset, y, std::min(s.width(), cw), h);
        break;
      }
    }
    y += h;
  }
  _contentHeight = y;
  _setTargetHeight(std::max(kMinHeight, y));
}

void AnswerHtmlView::_setTargetHeight(int h) {
  if (h == _targetHeight) return;
  _targetHeight = h;
  updateGeometry();
  // The answer grows (or shrinks) smoothly while its end is on screen, its top edge staying put,
  // a step each frame. With its end out of sight nobody sees it move: it takes the height at once,
  // and the turn and the list are laid out once instead of every frame.
  if (!isVisible() || _endOutOfSight()) {
    _growing = false;
    FrameClock::instance().cancel(this, FrameClock::Phase::grow);
    setFixedHeight(h);
    return;
  }
  _growing = true;
  _growFrom = height();
  _growClock.start();
  FrameClock::instance().request(this, FrameClock::Phase::grow, [this] { _growStep(); });
}

void AnswerHtmlView::_growStep() {
  if (!_growing) return;
  const double progress = std::min(1.0, double(_growClock.elapsed()) / kGrowMs);
  setFixedHeight(int(_growFrom + (_targetHeight - _growFrom) * progress));
  if (progress >= 1.0 || _endOutOfSight()) {
    _growing = false;
    setFixedHeight(_targetHeight);
    return;
  }
  FrameClock::instance().request(this, FrameClock::Phase::grow, [this] { _growStep(); });
}

bool AnswerHtmlView::_endOutOfSight() const {
  // Below what the list shows of it (or nothing of it shows).
  const QRect shown = visibleRegion().boundingRect();
  return shown.isEmpty() || height() - 1 > shown.bottom();
}

QSize AnswerHtmlView::sizeHint() const { return {QWidget::sizeHint().width(), std::max(kMinHeight, _targetHeight)}; }

void AnswerHtmlView::resizeEvent(QResizeEvent* event) {
  if (event->oldSize().width() == event->size().width()) return;
  // The form factor may have changed with the window: the sizes of the style sheet follow it.
  const QString css = HtmlStyle::styleSheet(_dark);
  if (css != _css) {
    _css = css;
    _markDirty(AnswerSegment::Kind::text);
  }
  _relayout();
}

void AnswerHtmlView::showEvent(QShowEvent*) {
  if (_waitingForShow) {
    _waitingForShow = false;
    AnswerRenderQueue::instance().add(this);
  }
  if (!_growing && height() != std::max(kMinHeight, _targetHeight) && _targetHeight >= 0)
    setFixedHeight(std::max(kMinHeight, _targetHeight));
}

QString AnswerHtmlView::plainText() const {
  QString out;
  for (const Item& item : _items) {
    QString t;
    if (auto* text = qobject_cast<AnswerTextSegment*>(item.widget))
      t = text->plainText();
    else if (auto* table = qobject_cast<DelayedTableRenderer*>(item.widget))
      t = table->plainText();
    t = t.trimmed();
    if (!t.isEmpty()) AnswerTextSegment::appendRunText(out, t, item.seg.continued);
  }
  return out;
}

QString AnswerHtmlView::selectedText() const {
  // What copying puts on the clipboard: the selected runs and the tables the selection takes in.
  for (const Item& item : _items)
    if (auto* text = qobject_cast<AnswerTextSegment*>(item.widget); text && text->hasSelection())
      return text->answerSelectedText();
  return QString();
}

AnswerHtmlView* buildHtmlSafely(const QString& html, bool fullImages, QWidget* parent) {
  auto* view = new AnswerHtmlView(parent);
  view->setFullImages(fullImages);
  view->setHtml(html, false);
  return view;
}
