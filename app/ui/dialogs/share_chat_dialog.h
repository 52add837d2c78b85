// The public link of a thread: shown in an editable field, copied with "Copy Link", or handed to
// one of four social networks. The actions always use the link the dialog was opened with.
#pragma once

#include <QString>
#include <QWidget>

class ShareService;
namespace widgets {
class ModalOverlay;
}

class ShareChatDialog : public QWidget {
  Q_OBJECT
 public:
  ShareChatDialog(QString link, ShareService* shareService, QWidget* parent = nullptr);
  const QString& link() const { return link_; }

  // Opens the dialog above the current page; a tap outside closes it.
  static widgets::ModalOverlay* open(const QString& link, ShareService* shareService, QWidget* context = nullptr);

 private:
  void copyLink();
  QWidget* target(const QString& label, const QString& asset, const QString& name, void (ShareChatDialog::*action)());
  void toWhatsApp();
  void toTwitter();
  void toFacebook();
  void toLinkedIn();

  QString link_;
  ShareService* shareService_;
};
