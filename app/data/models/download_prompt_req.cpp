/*
 * Builds the JSON body of a document request from its texts.
 */
#include "app/data/models/download_prompt_req.h"

QJsonObject DownloadPromptReq::toJson() const {
  return {{"prompt", prompt}, {"response", response}, {"format", format}};
}
