// The rich-text editor's controller, one for the whole run: every canvas document of every thread
// is edited through it.
#pragma once

#include <QCoroTask>
#include <QString>

#include "platform/reactive/controller.h"

namespace widgets {
class RichTextEditorController;
}

class HtmlEditorService : public reactive::Controller {
  Q_OBJECT
 public:
  explicit HtmlEditorService(QObject* parent = nullptr);

  // Creates htmlController.
  void onInit() override;

  widgets::RichTextEditorController* htmlController() const { return _htmlController; }
  // The HTML last handed to loadHtml.
  const QString& currentHtml() const { return _currentHtml; }

  // Keeps `html` as the service's current document.
  QCoro::Task<> loadHtml(QString html);
  // The editor's current HTML; the empty text when the editor holds nothing or cannot answer.
  QCoro::Task<QString> getHtml();

 private:
  widgets::RichTextEditorController* _htmlController = nullptr;
  QString _currentHtml;
};
