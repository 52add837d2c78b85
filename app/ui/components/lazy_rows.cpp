#include "app/ui/components/lazy_rows.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

LazyRows::LazyRows(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  tops_ = {0};
}

void LazyRows::setRows(int count, Builder build, Kind kind, int spacing) {
  dropAll();
  build_ = std::move(build);
  spacing_ = spacing;
  count = std::max(count, 0);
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

QWidget* LazyRows::row(int row) const {
  const auto it = built_.find(row);
  return it == built_.end() ? nullptr : it->second;
}

QList<QWidget*> LazyRows::builtRows() const {
  QList<QWidget*> out;
  for (const auto& [i, w] : built_) out << w;
  return out;
}

int LazyRows::rowTop(int row) const { return tops_[std::clamp(row, 0, count())]; }

int LazyRows::rowHeight(int row) const { return row >= 0 && row < count() ? heights_[row] : 0; }

int LazyRows::rowAt(int y) const {
  // The first row whose next row starts below y.
  return int(std::upper_bound(tops_.begin() + 1, tops_.end(), y) - (tops_.begin() + 1));
}

int LazyRows::total() const { return count() == 0 ? 0 : tops_.back() - spacing_; }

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

void LazyRows::follow() {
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

void LazyRows::refresh() {
  if (refreshing_ || !build_) return;
  refreshing_ = true;
  follow();
  const int before = total();
  bool changed = false;
  if (width() != measuredWidth_) {
    // Heights for another width: measured again.
    measuredWidth_ = width();
    kindHeights_.clear();
    std::fill(measured_.begin(), measured_.end(), 0);
  }
  auto buildRow = [this](int i) {
    QWidget* w = row(i);
    if (!w) {
      w = build_(i, this);
      built_[i] = w;
      // Children in the rows' order, whichever was built first.
      const auto next = built_.upper_bound(i);
      if (next != built_.end()) w->stackUnder(next->second);
      w->setGeometry(0, tops_[i], width(), heights_[i]);
      w->show();
    }
    return w;
  };
  auto measureRow = [this, &changed](int i, QWidget* w) {
    const int h = measure(w);
    measured_[i] = 1;
    if (h != heights_[i]) {
      heights_[i] = h;
      changed = true;
    }
  };
  // The first row of each kind tells the height of the rows of that kind not measured yet.
  for (const auto& [kind, first] : firstOfKind_) {
    if (kindHeights_.count(kind)) continue;
    measureRow(first, buildRow(first));
    const int h = heights_[first];
    kindHeights_[kind] = h;
    for (int i = 0; i < count(); ++i)
      if (kinds_[i] == kind && !measured_[i] && heights_[i] != h) {
        heights_[i] = h;
        changed = true;
      }
  }
  for (const auto& [i, w] : built_)
    if (!measured_[i]) measureRow(i, w);
  if (changed) recount();

  // What the scroll area shows of this widget, and as much again above and below; the first
  // screens when it is not on screen yet (a page not shown, a list not yet laid out). On screen
  // the rows in view are built at once and those above and below right after the frame is drawn,
  // so that a long jump (a dragged scroll bar) costs the rows of one screen.
  int top = 0, height = 800;
  const bool onScreen = scroll_ && isVisible();
  if (scroll_) height = scroll_->viewport()->height();
  if (onScreen) top = mapFrom(scroll_->viewport(), QPoint(0, 0)).y();
  int from = top - height, to = top + 2 * height;
  if (!scroll_ && isVisible()) {
    // On screen in no scroll area: every row shows.
    from = 0;
    to = total();
  }
  const bool now = !onScreen || completing_;
  bool missing = false;
  for (int pass = 0; pass < 3; ++pass) {
    const int first = rowAt(from), last = std::min(count() - 1, rowAt(to));
    for (auto it = built_.begin(); it != built_.end();) {
      if (it->first < first || it->first > last) {
        QWidget* w = it->second;
        it = built_.erase(it);
        w->hide();
        w->deleteLater();
      } else {
        ++it;
      }
    }
    const int buildFirst = now ? first : rowAt(top),
              buildLast = now ? last : std::min(count() - 1, rowAt(top + height));
    bool grew = false;
    // Those above and below a few at a time, each batch an event of its own.
    int budget = onScreen && completing_ ? 8 : count();
    for (int i = buildFirst; i <= buildLast && budget > 0; ++i) {
      if (row(i)) continue;
      --budget;
      QWidget* w = buildRow(i);
      const int guessed = heights_[i];
      measureRow(i, w);
      grew = grew || heights_[i] != guessed;
    }
    missing = false;
    for (int i = first; onScreen && i <= last && !missing; ++i) missing = !row(i);
    if (!grew) break;
    recount();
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
  place();
  if (total() != before) updateGeometry();
  if (changed) emit heightsChanged();
  refreshing_ = false;
}

void LazyRows::place() {
  for (const auto& [i, w] : built_) w->setGeometry(0, tops_[i], width(), heights_[i]);
}

void LazyRows::dropAll() {
  for (const auto& [i, w] : built_) {
    w->hide();
    w->deleteLater();
  }
  built_.clear();
}

void LazyRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void LazyRows::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void LazyRows::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  refresh();
}

bool LazyRows::eventFilter(QObject* watched, QEvent* event) {
  if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) refresh();
  return QWidget::eventFilter(watched, event);
}
