// The standard page app bar, 57 high (a 56 px bar and a 1 px line under it): the back icon when
// the navigator the page sits in can go back, the title, and the action views at the end.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppSvgWidget;
class QHBoxLayout;
class QLabel;
namespace reactive {
class Navigator;
}

class CustomAppBar : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title{};
    QString backIcon = QStringLiteral("assets/svg/backIcon.svg");
    std::function<void()> onBack{};  // the back icon does nothing by itself
    std::function<void()> onTitleTap{};
    QList<QWidget*> actions{};  // the bar takes them
  };

  explicit CustomAppBar(Options options, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  // True while the back icon is shown.
  bool showsBack() const;
  QWidget* backButton() const;
  QLabel* titleLabel() const { return title_; }

  QSize sizeHint() const override { return {QWidget::sizeHint().width(), 57}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTheme();
  void elideTitle();
  void watchNavigator();
  void updateBack();

  Options options_;
  QWidget* back_;
  AppSvgWidget* backIcon_{};
  QLabel* title_;
  QPointer<reactive::Navigator> navigator_;
};
