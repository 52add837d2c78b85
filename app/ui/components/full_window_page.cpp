/*
 * Lays a page over its host window through a small holder object that is a child of the page and
 * dies with it. The holder filters the host's events to copy its size and the page's own to catch
 * Escape, and of() finds it by walking up the parents.
 */
#include "app/ui/components/full_window_page.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/ui/components/overlay_host.h"
#include "platform/widgets/modal_overlay.h"

namespace {
constexpr int kPageLayer = 5;  // above the window's content, below dialogs and toasts
}

FullWindowPage::FullWindowPage(QWidget* page, QWidget* previousFocus)
    : QObject(page), page_(page), previousFocus_(previousFocus) {
  // The host is read from the page's parent, so push() sets the parent before it makes the holder.
  page->parentWidget()->installEventFilter(this);
  page->installEventFilter(this);
}

FullWindowPage* FullWindowPage::push(QWidget* context, QWidget* page) {
  QWidget* host = overlayHostWindow(context);
  if (!host) {
    // push() owns the page even when it fails: the caller must not use it after a nullptr.
    delete page;
    return nullptr;
  }
  QWidget* focus = QApplication::focusWidget();
  page->setParent(host);
  page->setAttribute(Qt::WA_StyledBackground);
  page->setFocusPolicy(Qt::StrongFocus);
  auto* holder = new FullWindowPage(page, focus);
  page->setGeometry(host->rect());
  widgets::setOverlayLayer(page, kPageLayer);
  page->show();
  widgets::raiseOverlayLayers(host);
  page->setFocus(Qt::OtherFocusReason);
  return holder;
}

FullWindowPage* FullWindowPage::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* holder = w->findChild<FullWindowPage*>(QString(), Qt::FindDirectChildrenOnly)) return holder;
  return nullptr;
}

void FullWindowPage::close() {
  QPointer<QWidget> focus = previousFocus_;
  page_->hide();
  // Deletion is deferred because close() can run inside an event of the page or of this holder.
  page_->deleteLater();
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

bool FullWindowPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_->parentWidget() && event->type() == QEvent::Resize)
    page_->setGeometry(page_->parentWidget()->rect());
  if (watched == page_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return false;
}
