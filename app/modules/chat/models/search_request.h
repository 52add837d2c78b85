// Form of the multipart chat request (image tools and attachments).
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class SearchRequest {
 public:
  QString prompt;
  QString key;
  QString auth;
  QString currentChatId;
  QString uid;
  std::optional<QString> spaceId;
  QString isImage;         // "1" or "0"
  QString isDeepResearch;  // "1" or "0"
  QString isCanvas;        // "1" or "0"
  QString file;            // path of the file to send; empty for none

  // The text fields in the order they are sent: prompt, key, auth, currentChatId, uid, is_image,
  // is_deep_research, is_canvas, then space_id when a space id is present (even an empty one).
  QList<QPair<QString, QString>> toJson() const;
  // The file part: the single entry "file" = the path.
  QList<QPair<QString, QString>> toFileJson() const;
  // The values separated by ", " (for the debug output).
  QString toString() const;
};
