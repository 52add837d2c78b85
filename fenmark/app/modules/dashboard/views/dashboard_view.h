#pragma once

#include <QWidget>

namespace fenmark {
// The design dashboard page.
class DashboardView : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardView(QWidget* parent = nullptr);
};
}  // namespace fenmark
