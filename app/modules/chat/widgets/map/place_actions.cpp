/*
 * Checks and normalises a phone number, then tries one handler after another. call takes an empty
 * result from telUrl as the sign that isDiallable refused the number.
 */
#include "app/modules/chat/widgets/map/place_actions.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/utils/common_toast.h"
#include "app/utils/link_policy.h"
#include "platform/plugins/url_launcher/phone_launcher.h"

namespace PlaceActions {

bool isDiallable(const QString& phone) {
  const QString t = phone.trimmed();
  int digits = 0;
  // "+1 234" passes with four digits; "12" has too few, and "12-34" stops at the dash.
  for (int i = 0; i < t.size(); ++i) {
    const QChar ch = t[i];
    // isDigit also accepts digits of other scripts, so the range test limits them to ASCII.
    if (ch.isDigit() && ch.unicode() < 128)
      ++digits;
    else if (ch == u'+' && i == 0)
      continue;
    else if (ch != u' ')
      return false;
  }
  return digits >= 3;
}

QUrl telUrl(const QString& phone) {
  if (!isDiallable(phone)) return {};
  QString number = phone.trimmed();
  number.remove(u' ');
  return QUrl(QStringLiteral("tel:") + number);
}

void call(const QString& phone) {
  const QUrl tel = telUrl(phone);
  if (!tel.isEmpty()) {
    // A handler that exists but fails to open falls through to the next attempt.
    if (plugins::PhoneLauncher::canOpen(tel) && plugins::PhoneLauncher::open(tel)) return;
    const QUrl skype(QStringLiteral("skype:") + tel.path() + QStringLiteral("?call"));
    if (plugins::PhoneLauncher::canOpen(skype) && plugins::PhoneLauncher::open(skype)) return;
  }
  QGuiApplication::clipboard()->setText(phone.trimmed());
  MyToast::myShowToast(QStringLiteral("Phone number copied to clip board"));
}

bool openAddress(const QString& address) { return openLink(address); }

}  // namespace PlaceActions
