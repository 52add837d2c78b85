#include "fenmark/app/modules/dashboard/views/dashboard_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"
#include "platform/reactive/deps.h"

namespace fenmark {
DashboardView::DashboardView(QWidget* parent) : QWidget(parent) {
  reactive::Deps::find<DashboardController>();
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Fenmark"), this);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
}
}  // namespace fenmark
