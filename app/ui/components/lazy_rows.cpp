#include "app/ui/components/lazy_rows.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

// ---- LazyItems ----------------------------------------------------------------------------------

LazyItems::LazyItems(QWidget* parent) : QWidget(parent) {}

QWidget* LazyItems::item(int index) const {
  const auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second;
}

QList<QWidget*> LazyItems::builtItems() const {
  QList<QWidget*> out;
  out.reserve(qsizetype(built_.size()));
  for (const auto& [i, w] : built_) out << w;
  return out;
}

void LazyItems::resetItems(int count, Builder build, Reuser reuse) {
  // The widgets of the items before are not those of the new ones.
  reuse_ = nullptr;
  for (const auto& [i, w] : built_) drop(w);
  built_.clear();
  deleteSpare();
  build_ = std::move(build);
  reuse_ = std::move(reuse);
  count_ = std::max(count, 0);
}

void LazyItems::drop(QWidget* w) {
  itemMoved(w, w->geometry(), QRect());
  if (reuse_) {
    spare_.push_back(w);
    return;
  }
  w->hide();
  w->deleteLater();
}

void LazyItems::deleteSpare() {
  for (QWidget* w : spare_) {
    w->hide();
    w->deleteLater();
  }
  spare_.clear();
}

QWidget* LazyItems::buildItem(int index) {
  QWidget* w = item(index);
  if (w) return w;
  if (!spare_.empty() && reuse_(spare_.back(), index)) {
    w = spare_.back();
    spare_.pop_back();
  } else {
    w = build_(index, this);
  }
  built_[index] = w;
  // Children in the items' order, whichever was built first.
  const auto next = built_.upper_bound(index);
  if (next != built_.end())
    w->stackUnder(next->second);
  else if (w->isVisible())
    w->raise();  // a widget taken over: above those before it, as a new one is
  w->setGeometry(itemRect(index));
  w->show();
  itemMoved(w, QRect(), w->geometry());
  return w;
}

void LazyItems::follow() {
  QAbstractScrollArea* found = nullptr;
  QWidget* below = this;
  for (QWidget* p = parentWidget(); p; below = p, p = p->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(p);
    if (area && area->viewport() == below) {
      found = area;
      break;
    }
  }
  if (found == scroll_) return;
  if (scroll_) {
    disconnect(scroll_->verticalScrollBar(), nullptr, this, nullptr);
    scroll_->viewport()->removeEventFilter(this);
  }
  scroll_ = found;
  if (!scroll_) return;
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refresh(); });
  scroll_->viewport()->installEventFilter(this);
}

void LazyItems::refresh() {
  if (refreshing_ || !build_) return;
  refreshing_ = true;
  follow();
  if (!isVisible() && !buildsWhileHidden()) {
    refreshing_ = false;
    return;
  }
  const int before = contentHeight();
  prepare();

  // What the scroll area shows of this widget, and as much again above and below; the first
  // screens when it is not on screen yet. On screen the items in view are built at once and those
  // above and below right after the frame is drawn, so that a long jump costs the items of one
  // screen.
  int top = 0, height = 800;
  const bool onScreen = scroll_ && isVisible();
  if (scroll_) height = scroll_->viewport()->height();
  if (onScreen) top = mapFrom(scroll_->viewport(), QPoint(0, 0)).y();
  int from = top - height, to = top + 2 * height;
  if (!scroll_ && isVisible()) {
    // On screen in no scroll area: every item shows.
    from = 0;
    to = contentHeight();
  }
  const bool now = !onScreen || completing_;
  bool missing = false;
  // Items measured otherwise than guessed move those after them: the items to build are worked
  // out again (a few times at most).
  for (int pass = 0; pass < 3; ++pass) {
    const int first = firstAt(from), last = lastAt(to);
    for (auto it = built_.begin(); it != built_.end();) {
      if (it->first < first || it->first > last) {
        QWidget* w = it->second;
        it = built_.erase(it);
        drop(w);
      } else {
        ++it;
      }
    }
    const int buildFirst = now ? first : firstAt(top), buildLast = now ? last : lastAt(top + height);
    bool moved = false;
    // Those above and below a few at a time, each batch an event of its own.
    int budget = onScreen && completing_ ? batch() : count_;
    for (int i = buildFirst; i <= buildLast && budget > 0; ++i) {
      if (item(i)) continue;
      --budget;
      moved = itemBuilt(i, buildItem(i)) || moved;
    }
    missing = false;
    for (int i = first; onScreen && i <= last && !missing; ++i) missing = !item(i);
    if (!moved) break;
    relayout();
  }
  if (missing && !pending_) {
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      completing_ = true;
      refresh();
      completing_ = false;
    });
  }
  // The widgets let go of and not taken over by another item go.
  deleteSpare();
  place();
  if (contentHeight() != before) updateGeometry();
  refreshed();
  refreshing_ = false;
}

void LazyItems::place() {
  for (const auto& [i, w] : built_) {
    const QRect from = w->geometry(), to = itemRect(i);
    if (from == to) continue;
    w->setGeometry(to);
    if (w->geometry() != from) itemMoved(w, from, w->geometry());
  }
}

void LazyItems::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void LazyItems::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void LazyItems::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  refresh();
}

bool LazyItems::eventFilter(QObject* watched, QEvent* event) {
  // The kind of event first: the viewport also reports while the scroll area around it is being
  // destroyed, when `scroll_` may no longer be read as a scroll area.
  if (event->type() == QEvent::Resize && scroll_ && watched == scroll_->viewport()) refresh();
  return QWidget::eventFilter(watched, event);
}

// ---- LazyRows -----------------------------------------------------------------------------------

LazyRows::LazyRows(QWidget* parent) : LazyItems(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  tops_ = {0};
}

void LazyRows::setRows(int count, Builder build, Kind kind, int spacing, Reuser reuse) {
  count = std::max(count, 0);
  resetItems(count, std::move(build), std::move(reuse));
  spacing_ = spacing;
  kinds_.assign(count, 0);
  firstOfKind_.clear();
  for (int i = 0; i < count; ++i) {
    if (kind) kinds_[i] = kind(i);
    firstOfKind_.emplace(kinds_[i], i);
  }
  kindHeights_.clear();
  // A guess until the first row of a kind is measured.
  heights_.assign(count, 40);
  measured_.assign(count, 0);
  measuredWidth_ = -1;
  recount();
  updateGeometry();
  refresh();
}

int LazyRows::rowTop(int row) const { return tops_[std::clamp(row, 0, count())]; }

int LazyRows::rowHeight(int row) const { return row >= 0 && row < count() ? heights_[row] : 0; }

int LazyRows::rowAt(int y) const {
  // The first row whose next row starts below y.
  return int(std::upper_bound(tops_.begin() + 1, tops_.end(), y) - (tops_.begin() + 1));
}

QRect LazyRows::itemRect(int index) const { return {0, tops_[index], width(), heights_[index]}; }

int LazyRows::contentHeight() const { return count() == 0 ? 0 : tops_.back() - spacing_; }

void LazyRows::recount() {
  tops_.resize(heights_.size() + 1);
  tops_[0] = 0;
  for (std::size_t i = 0; i < heights_.size(); ++i) tops_[i + 1] = tops_[i] + heights_[i] + spacing_;
}

int LazyRows::measure(QWidget* w) const {
  w->ensurePolished();
  int h = w->hasHeightForWidth() ? w->heightForWidth(width()) : -1;
  if (h < 0) h = w->sizeHint().height();
  return std::max({h, w->minimumSizeHint().height(), w->minimumHeight(), 0});
}

bool LazyRows::measureRow(int row, QWidget* w) {
  const int h = measure(w);
  measured_[row] = 1;
  if (h == heights_[row]) return false;
  heights_[row] = h;
  changed_ = true;
  return true;
}

void LazyRows::prepare() {
  changed_ = false;
  if (width() != measuredWidth_) {
    // Heights for another width: measured again.
    measuredWidth_ = width();
    kindHeights_.clear();
    std::fill(measured_.begin(), measured_.end(), 0);
  }
  // The first row of each kind tells the height of the rows of that kind not measured yet.
  for (const auto& [kind, first] : firstOfKind_) {
    if (kindHeights_.count(kind)) continue;
    measureRow(first, buildItem(first));
    const int h = heights_[first];
    kindHeights_[kind] = h;
    for (int i = 0; i < count(); ++i)
      if (kinds_[i] == kind && !measured_[i] && heights_[i] != h) {
        heights_[i] = h;
        changed_ = true;
      }
  }
  for (const auto& [i, w] : built())
    if (!measured_[i]) measureRow(i, w);
  if (changed_) recount();
}

bool LazyRows::itemBuilt(int index, QWidget* w) { return measureRow(index, w); }

void LazyRows::refreshed() {
  if (changed_) {
    changed_ = false;
    emit heightsChanged();
  }
}

// ---- LazyGrid -----------------------------------------------------------------------------------

LazyGrid::LazyGrid(int columns, double ratio, int gap, QWidget* parent)
    : LazyItems(parent), columns_(std::max(1, columns)), ratio_(ratio > 0 ? ratio : 1.0), gap_(std::max(0, gap)) {
  QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
  p.setHeightForWidth(true);
  setSizePolicy(p);
}

void LazyGrid::setColumns(int columns) {
  columns = std::max(1, columns);
  if (columns == columns_) return;
  columns_ = columns;
  updateGeometry();
  refresh();
}

void LazyGrid::setCells(int count, Builder build, Reuser reuse) {
  resetItems(count, std::move(build), std::move(reuse));
  updateGeometry();
  refresh();
}

int LazyGrid::cellWidth(int width) const { return std::max(1, (width - (columns_ - 1) * gap_) / columns_); }

int LazyGrid::cellHeight(int width) const { return int(cellWidth(width) / ratio_); }

int LazyGrid::heightForWidth(int width) const {
  const int n = rows();
  return n == 0 ? 0 : n * cellHeight(width) + (n - 1) * gap_;
}

QRect LazyGrid::itemRect(int index) const {
  const int w = cellWidth(width()), h = cellHeight(width());
  return {(index % columns_) * (w + gap_), (index / columns_) * (h + gap_), w, h};
}

int LazyGrid::firstAt(int y) const {
  const int pitch = std::max(1, cellHeight(width()) + gap_);
  return std::max(0, y / pitch) * columns_;
}

int LazyGrid::lastAt(int y) const {
  const int pitch = std::max(1, cellHeight(width()) + gap_);
  return std::min(count() - 1, (std::min(rows() - 1, y / pitch) + 1) * columns_ - 1);
}
