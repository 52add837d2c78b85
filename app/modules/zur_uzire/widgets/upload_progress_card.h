// The upload on its way, as the drive's pages show it: "Uploading 2 of 3", the share of the
// current file that has gone, a bar, and Cancel. It takes no input but its button, so the window
// stays usable while the files go.
#pragma once

#include <QWidget>

class QLabel;
class QAbstractButton;

namespace zur_uzire {

class UploadProgressCard : public QWidget {
  Q_OBJECT
 public:
  explicit UploadProgressCard(QWidget* parent = nullptr);
  QString message() const;
  QString percentText() const;
  QAbstractButton* cancelButton() const { return cancel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  QLabel* message_;
  QLabel* percent_;
  QAbstractButton* cancel_;
  int shownPercent_ = 0;
};

}  // namespace zur_uzire
