/*
 * Holds the editor's controller and, apart from it, the HTML last handed in: loadHtml sets only
 * the stored text, and getHtml reads only the controller.
 */
#include "app/data/services/html_editor_service.h"

#include <QDebug>
#include <exception>

#include "platform/widgets/rich_text_editor.h"

HtmlEditorService::HtmlEditorService(QObject* parent) : reactive::Controller(parent) {}

void HtmlEditorService::onInit() {
  // A repeated call keeps the existing controller, so pointers already given out by htmlController
  // stay valid.
  if (_htmlController) return;
  // Markup in and out, line breaks in the HTML left as white space.
  _htmlController = new widgets::RichTextEditorController(
      widgets::RichTextEditorController::Options{
          .processInputHtml = true, .processOutputHtml = true, .processNewLineAsBr = false},
      this);
}

QCoro::Task<> HtmlEditorService::loadHtml(QString html) {
  _currentHtml = std::move(html);
  co_return;
}

QCoro::Task<QString> HtmlEditorService::getHtml() {
  try {
    // Caught just below, so a call before onInit gives a log line and an empty text.
    if (!_htmlController) throw std::runtime_error("the editor is not ready");
    co_return _htmlController->html();
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("HtmlEditor getText error: ") + QString::fromUtf8(e.what());
    co_return QString();
  }
}
