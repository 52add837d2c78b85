// The dial-code picker in front of a phone number: shows the chosen country's dial code and opens
// a searchable list of countries. It starts on the United States.
#pragma once

#include <QList>
#include <QString>
#include <QToolButton>

struct DialCode {
  QString iso;   // "US"
  QString name;  // "United States"
  QString code;  // "+1"
};

// Every country of the picker, by name; the favourites (the United States, then the other "+1"
// countries of North America named first) are kept apart.
const QList<DialCode>& allDialCodes();
QList<DialCode> favouriteDialCodes();
// The countries whose name, ISO code or dial code contains `search` (letter case ignored).
QList<DialCode> searchDialCodes(const QString& search);

class CountryCodePicker : public QToolButton {
  Q_OBJECT
 public:
  explicit CountryCodePicker(QWidget* parent = nullptr);

  const DialCode& selected() const { return selected_; }
  QString dialCode() const { return selected_.code; }
  // Chooses the country of `iso`; false when the picker does not know it.
  bool select(const QString& iso);
  // Opens the "Select Country" dialog; the tap does the same.
  void openPicker();

 signals:
  void changed(const DialCode& country);

 private:
  void applyLook();
  DialCode selected_;
};
