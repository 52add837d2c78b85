/*
 * Renders a fixed piece of HTML in a text browser and sends tapped links out of the page. The
 * constructor builds the app bar and the browser, then applyTheme() colours both the frame and the
 * document, at once and again through followTheme. Taps go from anchorClicked to openDocumentLink,
 * which picks the mail or the web route by the scheme. The HTML is kept in html_ because a change
 * of link colour needs the document parsed again.
 */
#include "app/modules/settings/profile/privacy/legal_document_page.h"

#include <QDebug>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/link_policy.h"
#include "platform/reactive/navigator.h"

bool openDocumentLink(const QUrl& url) {
  if (url.isEmpty()) return false;
  // User info and query are cut from the log line, so credentials or a prefilled mail text in the
  // address do not reach it.
  qDebug().noquote() << "url tapped" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
  if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) return openMailLink(url);
  return openLink(url);
}

LegalDocumentPage::LegalDocumentPage(const QString& title, QString html, QWidget* parent)
    : QWidget(parent), html_(std::move(html)), browser_(new QTextBrowser) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new CustomAppBar(CustomAppBar::Options{title, QStringLiteral("assets/svg/backIcon.svg"), [] {
                                                           if (auto* nav = reactive::Navigator::root()) nav->back();
                                                         }}));
  browser_->setObjectName(QStringLiteral("legalDocument"));
  // With this off the browser does not load a tapped link in place of the document; anchorClicked
  // is still emitted and decides what happens.
  browser_->setOpenLinks(false);
  browser_->setFrameShape(QFrame::NoFrame);
  browser_->document()->setDocumentMargin(8);
  browser_->setHtml(html_);
  connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { openDocumentLink(url); });
  page->addWidget(browser_, 1);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void LegalDocumentPage::applyTheme() {
  const AppTheme& t = currentTheme();
  // The selector must match the object name set in the constructor, otherwise the colours are not
  // applied.
  browser_->setStyleSheet(QStringLiteral("#legalDocument { background: %1; color: %2; border: none; }")
                              .arg(t.pageBackground.name(), t.textColor.name()));
  // Qt uses the default style sheet only while HTML is being parsed, so it has to be set before
  // setHtml; in the other order the links would keep the previous colour.
  browser_->document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(t.link.name()));
  browser_->setHtml(html_);
}
