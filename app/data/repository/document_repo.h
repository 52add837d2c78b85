// The documents the backend makes of answers (the chat's download of one answer, the history's
// download of a whole thread): the request, and where the document is fetched from.
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "app/data/models/download_prompt_req.h"

class DocumentRepository {
 public:
  // Asks the backend ("getDocument") to make the document of `request` and gives the name it was
  // made under (empty when the reply's name is null); nothing when there was no reply or the
  // reply names no file. Logs the reply. Shows nothing; a failed request is passed on.
  static QCoro::Task<std::optional<QString>> requestDocument(DownloadPromptReq request);
  // Where the document of that name is fetched: "document_download/" and the name as one
  // encoded path segment (the name is the server's).
  static QString downloadPath(const QString& fileName);
};
