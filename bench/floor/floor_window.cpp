// The toolkit's floor for the start-up bench: a Qt Widgets window with one label, started and
// measured like varnelapp (it tells on standard error when it first painted).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <cstdio>

namespace {
class FirstFrame : public QObject {
 public:
  FirstFrame(const QElapsedTimer& clock, QWidget* window) : clock_(clock), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!reported_ && event->type() == QEvent::Paint && widget && widget->window() == window_) {
      reported_ = true;
      std::fprintf(stderr, "floor: first frame after %lld ms\n", static_cast<long long>(clock_.elapsed()));
      std::fflush(stderr);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer& clock_;
  QWidget* window_;
  bool reported_ = false;
};
}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("Ask anything..."));
  window.resize(1000, 600);
  FirstFrame reporter(clock, &window);
  app.installEventFilter(&reporter);
  window.show();
  return app.exec();
}
