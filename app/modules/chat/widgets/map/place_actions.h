// What the buttons of a place card do: open its directions or web site (http and https only,
// through the link policy) and call its phone number.
#pragma once

#include <QString>
#include <QUrl>

namespace PlaceActions {
// True for a number of digits, blanks and one leading "+", with at least three digits.
bool isDiallable(const QString& phone);
// The "tel:" address of a diallable number (blanks dropped); empty otherwise.
QUrl telUrl(const QString& phone);
// Calls the number through a "tel:" handler, else a "skype:" one; else puts the number on the
// clipboard and says so. A number that is not diallable is only copied.
void call(const QString& phone);
bool openAddress(const QString& address);
}  // namespace PlaceActions
