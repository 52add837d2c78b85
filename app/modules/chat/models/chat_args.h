// Arguments of the route "/chat" when a space opens a question or a thread in the chat. The four
// attachment lists are the space screen's own list objects, shared with the chat, not copies.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>

#include "app/data/config/app_enums.h"
#include "platform/reactive/rx.h"

struct ChatArgs {
  QString prompt;                  // question to fill in and submit at once (empty: none)
  std::optional<QString> chatId;   // saved thread to reopen when there is no prompt
  std::optional<QString> spaceId;  // encrypted id of the space
  std::optional<ToolTypesEnum> tool;
  std::shared_ptr<reactive::RxList<QString>> imagePaths = std::make_shared<reactive::RxList<QString>>();
  std::shared_ptr<reactive::RxList<QString>> imagesBase64 = std::make_shared<reactive::RxList<QString>>();
  std::shared_ptr<reactive::RxList<QByteArray>> pdfBytes = std::make_shared<reactive::RxList<QByteArray>>();
  std::shared_ptr<reactive::RxList<QString>> pdfPaths = std::make_shared<reactive::RxList<QString>>();
  QString tag;  // controller tag: "space_" + encrypted space id + "_" + time in microseconds
};

Q_DECLARE_METATYPE(ChatArgs)
