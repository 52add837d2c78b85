// The history list with 5,000 threads in five buckets, 360 px wide and 700 px high, the way the
// hover panel shows it: the time to fill the list and draw its first frame, then every frame of
// a scroll from top to bottom and back in 40 px steps (the slowest frame and the mean). Run
// offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "app/data/config/theme_service.h"
#include "app/modules/chat_history/widgets/chat_history_list.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  themeService();
  const char* keys[] = {"today", "yesterday", "previous7days", "previous30days", "older"};
  ChatGroups groups;
  for (int g = 0; g < 5; ++g) {
    ChatGroup group{QString::fromLatin1(keys[g]), {}};
    for (int i = 0; i < 1000; ++i) {
      const QString n = QString::number(g * 1000 + i);
      group.items.append({n, "Thread " + n, "2026-01-02 10:00:00",
                          "How do I plan question number " + n + " of a very long history, step by step?"});
    }
    groups.append(group);
  }

  QElapsedTimer clock;
  clock.start();
  ChatHistoryListView view;
  view.resize(360, 700);
  view.historyModel()->setGroups(groups);
  view.show();
  QPixmap canvas(view.viewport()->size());
  view.viewport()->render(&canvas);
  const double open = clock.nsecsElapsed() / 1e6;

  QScrollBar* bar = view.verticalScrollBar();
  double worst = 0, total = 0;
  int frames = 0;
  auto frame = [&](int value) {
    QElapsedTimer t;
    t.start();
    bar->setValue(value);
    view.viewport()->render(&canvas);  // lays out and paints the rows now on screen
    const double ms = t.nsecsElapsed() / 1e6;
    worst = std::max(worst, ms);
    total += ms;
    ++frames;
  };
  for (int v = 0; v <= bar->maximum(); v += 40) frame(v);
  for (int v = bar->maximum(); v >= 0; v -= 40) frame(v);
  std::printf("rows: %d\nopen and first frame: %.2f ms\nscroll frames: %d, slowest %.3f ms, mean %.3f ms\n",
              view.historyModel()->rowCount(), open, frames, worst, total / frames);
  return worst < 16.0 ? 0 : 1;
}
