// The style questionnaire's screen ("/explore-gpt/vided-ozo"): the app bar "Vided OZO" and a pager
// of the ten pages that only the controller's moves turn.
#pragma once

#include <QPointer>
#include <QWidget>

class CustomAppBar;
class PageView;
class VidedOzoController;

class VidedOzoView : public QWidget {
  Q_OBJECT
 public:
  explicit VidedOzoView(VidedOzoController* controller, QWidget* parent = nullptr);
  VidedOzoController* controller() const { return controller_; }
  CustomAppBar* appBar() const { return appBar_; }
  PageView* pager() const { return pager_; }
  // The page at `index` once it has been built (see VidedOzoController::Page).
  template <typename T>
  T* page(int index) const {
    return qobject_cast<T*>(pageAt(index));
  }
  QWidget* pageAt(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTheme();
  QPointer<VidedOzoController> controller_;
  CustomAppBar* appBar_;
  PageView* pager_;
  int formFactor_ = -1;
};
