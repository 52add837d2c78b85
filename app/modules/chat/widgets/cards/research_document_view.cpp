/*
 * Turns the stored HTML into a column of child widgets and places them by hand, without a layout.
 * Building parses the HTML, splits its body into segments of text, table or image, and makes a
 * widget per segment in reading order; the layout pass then stacks them and sizes the page to fit.
 * A theme change builds everything again because the colours go into the widgets, while a change
 * of width only repeats the layout pass. The plain text is read back from the same widgets, so it
 * follows what is shown.
 */
#include "app/modules/chat/widgets/cards/research_document_view.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>

#include "app/data/config/answer_widget_colors.h"
#include "app/modules/chat/widgets/answer/answer_segments.h"
#include "app/modules/chat/widgets/answer/answer_text_segment.h"
#include "app/modules/chat/widgets/answer/custom_scrollable_table_extension.h"
#include "app/modules/chat/widgets/answer/html_style.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_utils.h"
#include "platform/html/dom.h"

namespace {
constexpr int kBodySize = 16;
constexpr int kImageHeight = 350;

// An answer style with its type size replaced.
QString withSize(QString declarations, int px) {
  // Drops any size the shared style carries, so that one size is left: "margin: 0; font-size:
  // 14px;" with px 16 becomes "margin: 0; font-size: 16px;". The new size is appended directly, so
  // the declarations that stay must end in a semicolon.
  static const QRegularExpression size(QStringLiteral("font-size:\\s*[^;]*;?"));
  declarations.remove(size);
  return declarations.trimmed() + QStringLiteral(" font-size: %1px;").arg(px);
}
}  // namespace

ResearchDocumentView::ResearchDocumentView(QString html, QWidget* parent)
    : QScrollArea(parent), _html(std::move(html)), _page(new QWidget) {
  setObjectName(QStringLiteral("researchDocument"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The page's size is set by _relayout; a resizable widget would be stretched by the scroll area
  // instead.
  setWidgetResizable(false);
  _page->setObjectName(QStringLiteral("researchPage"));
  setWidget(_page);
  // The panel's surface shows through.
  _page->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  followTheme(this, [this] { _build(); });
  _build();
}

QString ResearchDocumentView::styleSheet(bool dark) {
  QString css;
  auto rule = [&css](const char* tag, const QString& decls) {
    css += QLatin1String(tag) + QStringLiteral(" { ") + decls + QStringLiteral(" }\n");
  };
  rule("img", HtmlStyle::img());
  rule("p", QStringLiteral("font-size: 16px;"));
  rule("h1", QStringLiteral("font-size: 24px;"));
  rule("h2", QStringLiteral("font-size: 20px;"));
  rule("h3", QStringLiteral("font-size: 18px;"));
  // The lists take the answer's style but at the report's body size, so that their text matches
  // the paragraphs.
  rule("ul", withSize(HtmlStyle::ul(), kBodySize));
  rule("ol", withSize(HtmlStyle::ol(), kBodySize));
  rule("li", withSize(HtmlStyle::li(), kBodySize));
  rule("table", HtmlStyle::table(dark));
  rule("th", HtmlStyle::th(dark));
  rule("td", HtmlStyle::td(dark));
  rule("tr", HtmlStyle::tr(dark));
  rule("pre", HtmlStyle::pre(dark));
  rule("code", HtmlStyle::code());
  return css;
}

void ResearchDocumentView::_build() {
  // deleteLater keeps the old parts alive until the event loop runs again; clearing the list now
  // keeps _relayout and plainText from touching them meanwhile.
  for (QWidget* w : std::as_const(_parts)) w->deleteLater();
  _parts.clear();
  const bool dark = isDarkTheme();
  const QString css = styleSheet(dark);
  const QColor text = answerColors().text;
  const html::Document doc = html::Document::parse(_html);
  // A document without a body gives no segments, and _relayout then leaves an empty page.
  const QList<AnswerSegment> segments = doc.body() ? splitAnswer(doc.body()) : QList<AnswerSegment>{};
  for (const AnswerSegment& seg : segments) {
    QWidget* w = nullptr;
    switch (seg.kind) {
      case AnswerSegment::Kind::text: {
        auto* run = new AnswerTextSegment(_page);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(kBodySize);
        run->setContinued(seg.continued);
        // The run is laid out for the same width that _relayout uses, 784 in a viewport of 800. It
        // is given the run before it only when that is the part directly above; after a table or
        // an image it gets nullptr.
        run->setContent(seg.html, css, font, text, std::max(1, viewport()->width() - 2 * kSideInset),
                        _parts.isEmpty() ? nullptr : qobject_cast<AnswerTextSegment*>(_parts.last()));
        w = run;
        break;
      }
      case AnswerSegment::Kind::table: {
        const html::Document table = html::Document::parseFragment(seg.html);
        DelayedTableRenderer* t =
            seg.element ? CustomScrollableTableExtension::build(seg.element, _page)
                        : CustomScrollableTableExtension::build(table.querySelector(QStringLiteral("table")), _page);
        // This continues the loop over the segments, not the switch: a table that can't be built
        // adds no part, and the next text run sees the part before the table as its neighbour.
        if (!t) continue;
        t->setDark(dark);
        w = t;
        break;
      }
      case AnswerSegment::Kind::image: {
        auto* image = new ChatImageWidget(seg.src, _page);
        image->setFixedHeight(kImageHeight);
        w = image;
        break;
      }
    }
    // A child created under a page that is already visible stays hidden until it is shown, as
    // happens on a rebuild after a theme change.
    w->show();
    _parts << w;
  }
  _relayout();
}

// Stacks the parts from the top, with y as the bottom of the last one placed. Only text runs ask
// for a gap above themselves; tables and images start right at y.
void ResearchDocumentView::_relayout() {
  const int width = std::max(1, viewport()->width());
  const int cw = std::max(1, width - 2 * kSideInset);
  int y = 0;
  const AnswerTextSegment* above = nullptr;  // the part above, when it is a run of text
  for (QWidget* w : std::as_const(_parts)) {
    int h = 0;
    int partWidth = cw;
    if (auto* run = qobject_cast<AnswerTextSegment*>(w)) {
      // Under a run of text, the space that would stand between their blocks in one document
      // (or, going on with its paragraph, in its last line).
      y += AnswerTextSegment::placeUnder(above, *run, cw);
      h = run->heightForWidth(cw);
    } else if (auto* table = qobject_cast<DelayedTableRenderer*>(w)) {
      h = table->tableHeight();
    } else {
      h = w->height();
      // An image keeps its fixed height and takes at most 45 % of the app window's width: with a
      // window of 1200 and a column of 784 it is 540 wide.
      partWidth = std::min(cw, int(appWindowWidth() * 0.45));
    }
    w->setGeometry(kSideInset, y, partWidth, h);
    y += h;
    above = qobject_cast<AnswerTextSegment*>(w);
  }
  // The page is as wide as the viewport, so wide content has to scroll inside its own part.
  _page->resize(width, std::max(y, 1));
}

void ResearchDocumentView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // A new height changes only the scrolling range, so the parts can stay. The event is the
  // viewport's, so a vertical scroll bar that takes up width also leads here and the parts are
  // fitted again.
  if (event->oldSize().width() != event->size().width()) _relayout();
}

QString ResearchDocumentView::plainText() const {
  QString out;
  for (QWidget* w : _parts) {
    QString t;
    auto* run = qobject_cast<AnswerTextSegment*>(w);
    if (run)
      t = run->plainText();
    else if (auto* table = qobject_cast<DelayedTableRenderer*>(w))
      t = table->plainText();
    // Images leave t empty and so add nothing, not even a blank line.
    t = t.trimmed();
    // The pieces of a long paragraph join as its text does.
    if (!t.isEmpty()) AnswerTextSegment::appendRunText(out, t, run && run->continued());
  }
  return out;
}
