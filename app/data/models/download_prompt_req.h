// The body of a document request: the texts of one answer or of a whole thread, and the format
// of the document ("pdf", "doc" or "txt").
#pragma once

#include <QJsonObject>
#include <QString>

struct DownloadPromptReq {
  QString prompt;
  QString response;
  QString format;
  QJsonObject toJson() const;
};
