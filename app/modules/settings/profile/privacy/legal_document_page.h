// A page that shows one fixed HTML document (the privacy policy, the terms) under an app bar, and
// opens the links tapped in it outside the application: web links in the browser, the mail link
// in the mail program.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// What a tap on `url` in a document does; false when nothing was opened (no address, a scheme
// other than http, https and mailto, or nothing took it).
bool openDocumentLink(const QUrl& url);

class LegalDocumentPage : public QWidget {
  Q_OBJECT
 public:
  LegalDocumentPage(const QString& title, QString html, QWidget* parent = nullptr);

  const QString& html() const { return html_; }
  QTextBrowser* browser() const { return browser_; }

 private:
  void applyTheme();

  QString html_;
  QTextBrowser* browser_;
};
