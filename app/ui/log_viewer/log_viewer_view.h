// The in-app viewer of the application log: newest records last, filter by level and text.
#pragma once

#include <QWidget>

#include "app/data/config/app_logger.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class LogViewerView : public QWidget {
  Q_OBJECT
 public:
  explicit LogViewerView(QWidget* parent = nullptr);
  // The records as shown, one line each (what the viewer's text holds).
  QString shownText() const;

 private:
  void rebuild();
  bool accepts(const LogRecord& r) const;
  static QString line(const LogRecord& r);
  QComboBox* level_;
  QLineEdit* filter_;
  QPlainTextEdit* text_;
};
