/*
 * Builds a list of source entries from parsed HTML and, for the phone view, wraps it in a
 * scrolling page under a bar with a back button. fromHtml() parses and picks the elements, the
 * constructor has _buildSourceListView() turn them into widgets, and applyTheme() colours what
 * _entries holds. showSourcesPage() lays such a view over the host window, keeps it at that size
 * through FillParent and deletes it on backRequested. A tap travels from an entry's
 * SourceTapTarget to SourceLinks::launch().
 */
#include "app/modules/chat/widgets/sources/source_link_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/overlay_host.h"
#include "app/ui/components/theme_follow.h"
#include "platform/html/dom.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
// The fallback is used only when `selector` matches no element. An element that matches but has no
// text still wins and gives an empty string.
QString firstText(const html::Node* item, const QString& selector, const QString& fallbackSelector = {}) {
  const html::Node* n = item->querySelector(selector);
  if (!n && !fallbackSelector.isEmpty()) n = item->querySelector(fallbackSelector);
  return n ? n->textContent() : QString();
}

// Keeps the page the size of its window.
class FillParent : public QObject {
 public:
  // The page must already have its parent, which is used at once. As a child of the page this
  // object is destroyed with it, and Qt then drops the event filter too.
  FillParent(QWidget* page) : QObject(page), page_(page) { page->parentWidget()->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_->parentWidget() && event->type() == QEvent::Resize)
      page_->setGeometry(page_->parentWidget()->rect());
    // Returning false lets the window go on to handle its own resize.
    return false;
  }
  QWidget* page_;
};
}  // namespace

SourceLinkView::SourceLinkView(const QList<html::Node*>& items, ViewEnum view, QWidget* parent)
    : QWidget(parent), _view(view) {
  setObjectName(QStringLiteral("sourceLinkView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // Both layouts use the same list. It relies on _view, set in the initializer list, to decide on
  // the stretch at its end.
  QWidget* list = _buildSourceListView(items);
  if (_view == ViewEnum::phone) {
    // Qt paints a style sheet background on a QWidget subclass only with this attribute;
    // applyTheme() supplies the rule.
    setAttribute(Qt::WA_StyledBackground);
    _topBar = new QWidget(this);
    _topBar->setObjectName(QStringLiteral("sourcesTopBar"));
    _topBar->setFixedHeight(56);
    auto* bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(8, 0, 16, 0);
    bar->setSpacing(8);
    auto* back = new widgets::SvgIconButton(assetPath(QStringLiteral("assets/svg/backIcon.svg")), _topBar);
    back->setObjectName(QStringLiteral("sourcesBack"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setIconPixelSize(QSize(20, 20));
    back->setFixedButtonSize(QSize(40, 40));
    back->setCursor(Qt::PointingHandCursor);
    // The view only reports the click and does not close itself; showSourcesPage() ties the signal
    // to deletion.
    connect(back, &QAbstractButton::clicked, this, &SourceLinkView::backRequested);
    _back = back;
    bar->addWidget(back);
    _topBarTitle = new QLabel(QStringLiteral("Sources"), _topBar);
    _topBarTitle->setFont(AppTextStyles::style18600Sans().font());
    bar->addWidget(_topBarTitle, 1, Qt::AlignVCenter | Qt::AlignLeft);
    outer->addWidget(_topBar);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches this property on, so it must be switched off after that
    // call for the page colour to show through.
    list->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
  } else {
    outer->addWidget(list);
  }
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

SourceLinkView* SourceLinkView::fromHtml(const QString& allSourceHtml, ViewEnum view, bool cardFallback,
                                         QWidget* parent) {
  // `items` points into this document, so it has to stay alive until the constructor has finished
  // reading them.
  const html::Document doc = html::Document::parseFragment(allSourceHtml);
  QList<html::Node*> items = doc.root()->querySelectorAll(QStringLiteral(".scard"));
  if (items.isEmpty() && cardFallback) items = doc.root()->querySelectorAll(QStringLiteral(".ai-sourcelink-card"));
  // With no match the result is a view without entries, not a null pointer.
  return new SourceLinkView(items, view, parent);
}

// Makes one tappable box per item: a head row with icon, site name and detail, then an optional
// title, then the description. The widgets are recorded in _entries for applyTheme(), and texts
// and links are taken out as strings, so no entry refers back to the HTML.
QWidget* SourceLinkView::_buildSourceListView(const QList<html::Node*>& items) {
  auto* list = new QWidget(this);
  list->setObjectName(QStringLiteral("sourceList"));
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(8, 7, 8, 7);
  col->setSpacing(10);
  for (const html::Node* item : items) {
    Entry e;
    const html::Node* site = item->querySelector(QStringLiteral(".site-info"));
    e.link = site ? site->attribute(QStringLiteral("href")) : QString();
    e.box = new SourceTapTarget(list);
    e.box->setObjectName(QStringLiteral("sourceEntry"));
    e.box->setToolTip(e.link);
    auto* entry = new QVBoxLayout(e.box);
    entry->setContentsMargins(8, 8, 8, 8);
    entry->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    const html::Node* img = item->querySelector(QStringLiteral("img"));
    e.icon = _buildIcon(img ? img->attribute(QStringLiteral("src")) : QString(), e.box);
    head->addWidget(e.icon, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    const QList<html::Node*> spans = item->querySelectorAll(QStringLiteral(".site-details span"));
    // The first span is the site name and the second its detail; with a single span the detail
    // stays empty but keeps its line.
    QString name = spans.size() > 0 ? spans[0]->textContent() : QString();
    if (name.isEmpty()) name = QStringLiteral("Link");
    e.siteName = new ClampedText(name, AppTextStyles::style14600Sans(), 1, false, e.box);
    e.siteName->setObjectName(QStringLiteral("sourceSiteName"));
    e.siteDetail = new ClampedText(spans.size() > 1 ? spans[1]->textContent().trimmed() : QString(),
                                   AppTextStyles::style11400Sans(), 1, false, e.box);
    e.siteDetail->setObjectName(QStringLiteral("sourceSiteDetail"));
    names->addWidget(e.siteName);
    names->addWidget(e.siteDetail);
    head->addLayout(names, 1);
    entry->addLayout(head);
    entry->addSpacing(8);

    const QString title =
        firstText(item, QStringLiteral(".title"), QStringLiteral(".ai-sourcelink-card-header span")).trimmed();
    // Without a title no widget is made and e.title stays null. The 8 pixels of spacing on either
    // side remain, so the description then sits 16 below the head row.
    if (!title.isEmpty()) {
      e.title = new ClampedText(title, AppTextStyles::style14500Sans(), 1, false, e.box);
      e.title->setObjectName(QStringLiteral("sourceTitle"));
      entry->addWidget(e.title);
    }
    entry->addSpacing(8);
    e.description = new ClampedText(
        firstText(item, QStringLiteral(".description"), QStringLiteral(".ai-sourcelink-card-title")).trimmed(),
        AppTextStyles::style11400Sans(), 2, true, e.box);
    e.description->setObjectName(QStringLiteral("sourceDescription"));
    entry->addWidget(e.description);

    const QString link = e.link;
    connect(e.box, &SourceTapTarget::tapped, this, [link] { SourceLinks::launch(link); });
    col->addWidget(e.box);
    _entries.append(e);
  }
  // The phone's scroll area stretches the list to the height of the page; the stretch takes the
  // spare room so that a few entries stay at the top at their own height.
  if (_view == ViewEnum::phone) col->addStretch(1);
  return list;
}

// Uses `contain`, so the whole picture shows inside the 30 pixel box, unlike the card strip, which
// fills its box and crops.
SourceFavicon* SourceLinkView::_buildIcon(const QString& address, QWidget* parent) {
  auto* icon = new SourceFavicon(address, 30, 25, SourceFavicon::Fit::contain, parent);
  icon->setFallbackColor(appTheme().faviconFallback);
  return icon;
}

void SourceLinkView::applyTheme() {
  const AppTheme& theme = appTheme();
  const QColor text = theme.cardText;
  const QColor detail = theme.sourceDetail;
  for (Entry& e : _entries) {
    e.icon->setFallbackColor(theme.faviconFallback);
    e.siteName->setColor(text);
    e.siteDetail->setColor(detail);
    // The title is the one widget of an entry that may be null.
    if (e.title) e.title->setColor(text);
    e.description->setColor(detail);
  }
  // The border is there but transparent when the entry is not focused, so gaining focus changes a
  // colour and does not shift the content.
  const QString focus = QStringLiteral(
                            "#sourceEntry { border: 1px solid transparent; border-radius: 4px; }"
                            " #sourceEntry:focus { border-color: %1; }")
                            .arg(theme.accent.name());
  if (_view != ViewEnum::phone) setStyleSheet(focus);
  if (_view == ViewEnum::phone) {
    // The rule is tied to the object name at the time of this call, so renaming the view requires
    // another applyTheme().
    setStyleSheet(QStringLiteral("#%1 { background: %2; } #sourcesTopBar QLabel { color: %3; }"
                                 " QScrollArea, #sourceList { background: transparent; }")
                      .arg(objectName(), theme.pageBackground.name(), text.name()) +
                  focus);
    if (auto* back = qobject_cast<widgets::SvgIconButton*>(_back)) back->setIconColor(text);
  }
}

// Returns null when `context` has no host window. Otherwise the page belongs to that window, and
// since the back button deletes it, a caller that keeps the pointer must allow for its
// disappearing.
SourceLinkView* showSourcesPage(QWidget* context, const QString& allSourceHtml, ViewEnum view) {
  QWidget* host = overlayHostWindow(context);
  if (!host) return nullptr;
  SourceLinkView* page = SourceLinkView::fromHtml(allSourceHtml, view, true, host);
  page->setObjectName(QStringLiteral("sourcesPage"));
  page->setAttribute(Qt::WA_StyledBackground);
  // The constructor wrote the style sheet for the name "sourceLinkView"; after the renaming above,
  // that background rule would no longer match the page.
  page->applyTheme();
  new FillParent(page);
  // FillParent reacts to later resizes only, so the first size is set here.
  page->setGeometry(host->rect());
  // The signal comes from a click on a button inside the page, so deletion waits until control is
  // back in the event loop.
  QObject::connect(page, &SourceLinkView::backRequested, page, &QObject::deleteLater);
  // A child added to a window that is already visible stays hidden until it is shown; raise() then
  // puts it above its siblings.
  page->show();
  page->raise();
  return page;
}
