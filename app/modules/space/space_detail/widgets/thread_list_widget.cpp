/*
 * Turns a list of threads into a column of tappable entries whose rows are built on demand. The
 * two concrete lists first convert their data to plain entries, and the shared base lays these
 * out, so both differ just in menus, object name and the style of the empty text. Clicks and menu
 * choices leave through two callbacks that carry the entry's index in the original list, whichever
 * end the column starts from. Previews are reduced to plain words first and then cut to the width
 * they get.
 */
#include "app/modules/space/space_detail/widgets/thread_list_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/lazy_rows.h"
#include "app/ui/components/tap_area.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/html/dom.h"

using namespace space_widgets;

// Takes the part after the first "</a></div>" when there is one, so "x</a></div><p>Hi  you</p>"
// gives "Hi you"; anything after a second such mark is dropped. An empty answer stays empty, which
// makes the row builder leave the preview out.
QString modifyDescription(const QString& text) {
  if (text.startsWith(QLatin1String("<div><img src="))) return QString();
  const QStringList parts = text.split(QStringLiteral("</a></div>"));
  const QString kept = parts.size() >= 2 ? parts.at(1) : text;
  html::Document doc = html::Document::parse(kept);
  if (html::Node* root = doc.body()) root->removeAll(QStringLiteral("img"));
  QString plain = doc.body() ? doc.body()->textContent().trimmed() : QString();
  if (plain.isEmpty()) return kept;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return plain.replace(blanks, QStringLiteral(" ")).trimmed();
}

namespace {
// The preview under an entry: at most three lines, the last one cut with an ellipsis.
class Preview : public QLabel {
 public:
  Preview(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
    setWordWrap(true);
    setFont(AppTextStyles::style12400Sans().font());
    // The ignored width keeps a long text from widening the column; the label takes whatever width
    // the layout gives it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The height is fixed from the font set above, so the font has to come first. A short text
    // still takes three lines.
    setFixedHeight(fontMetrics().lineSpacing() * (text.isEmpty() ? 0 : 3));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

 protected:
  // Starts again from the full text at each resize, since the label itself may hold a shortened
  // copy; a wider label thus gets its words back.
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    const QFontMetrics fm = fontMetrics();
    QString shown = full_;
    const int limit = fm.lineSpacing() * 3;
    if (fm.boundingRect(QRect(0, 0, width(), 100000), Qt::TextWordWrap, shown).height() > limit) {
      int lo = 0, hi = int(full_.size());
      while (lo < hi) {
        // Binary search for the longest prefix that fits together with its ellipsis. Rounding up
        // matters: with lo 4 and hi 5 the middle is 5, while rounding down would give 4 and loop
        // forever once 4 fits.
        const int mid = (lo + hi + 1) / 2;
        const QString probe = full_.left(mid) + QStringLiteral("…");
        if (fm.boundingRect(QRect(0, 0, width(), 100000), Qt::TextWordWrap, probe).height() <= limit) {
          lo = mid;
        } else {
          hi = mid - 1;
        }
      }
      shown = full_.left(lo) + QStringLiteral("…");
    }
    // Setting the text only on a change spares a needless layout pass.
    if (text() != shown) setText(shown);
  }

 private:
  QString full_;
};
}  // namespace

// The map sorts the rows by their stored index, because in a reversed list the top row carries the
// highest one. An empty list has no row container and yields nothing.
QList<QWidget*> ThreadListBase::entries() const {
  QMap<int, QWidget*> byIndex;
  if (rows_)
    for (QWidget* holder : rows_->builtRows())
      if (auto* row = holder->findChild<QWidget*>(QStringLiteral("threadEntry")))
        byIndex.insert(row->property("entryIndex").toInt(), row);
  return byIndex.values();
}

// There is one menu per entry, including entries whose row is not built yet.
int ThreadListBase::entryCount() const { return int(menus_.size()); }

ThreadListBase::ThreadListBase(const QList<Entry>& entries, bool isScrollable, const TextStyle& emptyStyle,
                               QWidget* parent)
    : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (entries.isEmpty()) {
    auto* none = themedLabel(QStringLiteral("No thread available."), emptyStyle, this);
    none->setObjectName(QStringLiteral("noThread"));
    none->setAlignment(Qt::AlignCenter);
    outer->addWidget(none, 1);
    return;
  }
  // Decided once, at construction; a later change of the window width does not turn the list
  // round.
  reversed_ = appWindowWidth() < 600;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 8, 8);
  column->setSpacing(0);
  // The stretch above pushes a short list down to the bottom edge; its counterpart below the rows
  // holds the other order at the top.
  if (reversed_) column->addStretch(1);
  for (const Entry& e : entries) menus_ << e.menu;
  // Only the entries in view are built: a space of thousands of threads opens at once. Row `d` of
  // the column is entry `d`, or the last but `d` where the list starts at the bottom; a divider
  // sits above every row but the first.
  const int count = int(entries.size());
  const bool reversed = reversed_;
  // With 5 entries reversed, row 0 is entry 4 and row 4 is entry 0.
  auto entryOf = [count, reversed](int d) { return reversed ? count - 1 - d : d; };
  rows_ = new LazyRows(body);
  rows_->setObjectName(QStringLiteral("threadRows"));
  QPointer<ThreadListBase> self(this);
  // Both lambdas hold their own copy of the entries, since rows are built after the constructor's
  // argument, a temporary of the derived classes, is gone.
  rows_->setRows(
      count,
      [self, entries, entryOf](int d, QWidget* parent) -> QWidget* {
        const int i = entryOf(d);
        const Entry& e = entries[i];
        auto* holder = new QWidget(parent);
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        if (d > 0) stack->addWidget(new AppDivider(holder));
        auto* row = new TapArea(
            [self, i] {
              // The callback is looked up at the click, so it may be assigned after construction.
              // The checks cover a list already destroyed and a callback never set, as calling an
              // empty std::function throws.
              if (self && self->onTap) self->onTap(i);
            },
            holder);
        row->setCursor(Qt::PointingHandCursor);
        row->setObjectName(QStringLiteral("threadEntry"));
        // Read back by entries() to restore the list order.
        row->setProperty("entryIndex", i);
        auto* rc = new QVBoxLayout(row);
        rc->setContentsMargins(4, 10, 4, 10);
        rc->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(new CircleIcon(QStringLiteral("assets/svg/space.svg"), 36, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* prompt = new ElidedLabel(e.prompt, row);
        prompt->setObjectName(QStringLiteral("threadPrompt"));
        prompt->setFont(AppTextStyles::style14600Sans().font());
        texts->addWidget(prompt);
        texts->addWidget(iconTextWidget(QStringLiteral("assets/svg/clock.svg"), e.humanised, row));
        top->addLayout(texts, 1);
        auto* menu = CommonPopupMenuBuilder::buildPopupMenu(
            [self, i](const QString& value) {
              if (self && self->onMenuSelected) self->onMenuSelected(i, value);
            },
            e.menu, nullptr, row);
        menu->setObjectName(QStringLiteral("threadMenu"));
        top->addWidget(menu, 0, Qt::AlignTop);
        rc->addLayout(top);
        const QString preview = modifyDescription(e.response);
        if (!preview.isEmpty()) {
          auto* p = new Preview(preview, row);
          p->setObjectName(QStringLiteral("threadPreview"));
          QPalette pal = p->palette();
          pal.setColor(QPalette::WindowText, mutedTextColor());
          p->setPalette(pal);
          rc->addWidget(p);
        }
        stack->addWidget(row);
        return holder;
      },
      // The first row has no divider; an answer that is a picture has no preview.
      [entries, entryOf](int d) {
        const QString& response = entries[entryOf(d)].response;
        const bool noPreview = response.isEmpty() || response.startsWith(QLatin1String("<div><img src="));
        return (d == 0 ? 2 : 0) + (noPreview ? 1 : 0);
      });
  column->addWidget(rows_);
  if (!reversed_) column->addStretch(1);
  if (isScrollable) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("threadScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // Has to follow setWidget(), which switches the body's background filling on.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    // Queued so that the layout can settle and the scroll bar knows its range; before that the
    // maximum may still be 0. With the scroll area as context, the call is dropped if the area is
    // destroyed first.
    if (reversed_) {
      // The first thread sits at the bottom, next to the prompt field: start there.
      QMetaObject::invokeMethod(
          scroll, [scroll] { scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum()); },
          Qt::QueuedConnection);
    }
  } else {
    body->setParent(this);
    outer->addWidget(body);
  }
}

// A thread "c1" with "c1" among the shared chats gets just the remove option. A thread without a
// chat id is compared as an empty string.
QList<PopupMenuOption> ThreadListWidget::menuFor(const ThreadDatum& thread, bool canShare,
                                                 const QStringList& sharedChats) {
  QList<PopupMenuOption> menu{
      {QStringLiteral("1"), QStringLiteral("Remove from Space"), QStringLiteral("assets/svg/close.svg")}};
  if (canShare && !sharedChats.contains(thread.chatId.value_or(QString()))) {
    menu.append(
        {QStringLiteral("2"), QStringLiteral("Share thread with Space"), QStringLiteral("assets/svg/space.svg")});
  }
  return menu;
}

namespace {
// Keeps the order of the threads, so an index from the callbacks also fits the caller's list.
// Missing texts become empty strings.
QList<ThreadListBase::Entry> ownEntries(const QList<ThreadDatum>& threads, bool canShare,
                                        const QStringList& sharedChats) {
  QList<ThreadListBase::Entry> out;
  for (const ThreadDatum& t : threads) {
    out.append({t.prompt.value_or(QString()), t.humanised.value_or(QString()), t.response.value_or(QString()),
                ThreadListWidget::menuFor(t, canShare, sharedChats)});
  }
  return out;
}
// The value "1" here means making the thread private, whereas in the user's own list it means
// removal, so each list needs its own menu handler.
QList<ThreadListBase::Entry> sharedEntries(const QList<SharedThreadDatum>& threads) {
  QList<ThreadListBase::Entry> out;
  for (const SharedThreadDatum& t : threads) {
    out.append({t.prompt.value_or(QString()),
                t.humanised.value_or(QString()),
                t.response.value_or(QString()),
                {{QStringLiteral("1"), QStringLiteral("Make thread private"), QStringLiteral("assets/svg/lock.svg")}}});
  }
  return out;
}
}  // namespace

ThreadListWidget::ThreadListWidget(const QList<ThreadDatum>& threads, bool canShare, const QStringList& sharedChats,
                                   bool isScrollable, QWidget* parent)
    : ThreadListBase(ownEntries(threads, canShare, sharedChats), isScrollable, AppTextStyles::style14400Sans(),
                     parent) {
  setObjectName(QStringLiteral("threadList"));
}

SharedThreadListWidget::SharedThreadListWidget(const QList<SharedThreadDatum>& threads, bool isScrollable,
                                               QWidget* parent)
    : ThreadListBase(sharedEntries(threads), isScrollable, AppTextStyles::style16400Sans(), parent) {
  setObjectName(QStringLiteral("sharedThreadList"));
}
