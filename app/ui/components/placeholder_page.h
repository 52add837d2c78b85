// The page of a route whose screen comes in a later version: its title and what it will hold,
// said plainly, so that opening the route never shows nothing. Opened over another page it has a
// back button.
#pragma once

#include <QWidget>

class QLabel;
class CustomAppBar;

class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  PlaceholderPage(const QString& title, const QString& description, QWidget* parent = nullptr);
  QString title() const;
  QString description() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyTheme();
  CustomAppBar* appBar_;
  QLabel* title_;
  QLabel* description_;
};
