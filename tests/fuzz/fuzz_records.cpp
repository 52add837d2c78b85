// The chat's records: any JSON the backend may send, of any shape, is read into records or
// rejected with an exception, never a crash.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>

#include "app/modules/chat/models/get_chat_by_chat_id_response.h"
#include "app/modules/chat/models/image_model.h"
#include "app/modules/chat/models/keyword_link.h"
#include "app/modules/chat/models/map_data.h"
#include "app/modules/chat/models/search_response.h"
#include "tests/fuzz/fuzz_input.h"

namespace {
template <typename F>
void tolerant(F&& read) {
  try {
    read();
  } catch (const std::exception&) {
    // A rejected record is fine.
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size));
  if (doc.isObject()) {
    const QJsonObject o = doc.object();
    tolerant([&] { (void)GetChatByChatIdResponse::fromJson(o); });
    tolerant([&] { (void)ChatInfo::fromJson(o); });
    tolerant([&] { (void)Datalist::fromJson(o); });
    tolerant([&] { (void)SearchResponse::fromJson(o); });
    tolerant([&] { (void)MapData::fromJson(o); });
    tolerant([&] { (void)Coordinates::fromJson(o); });
    tolerant([&] { (void)ImageModel::fromJson(o); });
    tolerant([&] { (void)KeywordLink::fromJson(o); });
    tolerant([&] { (void)Response::fromJson(o); });
  } else if (doc.isArray()) {
    const QJsonArray a = doc.array();
    tolerant([&] { (void)MapData::listFromJson(a); });
    tolerant([&] { (void)ImageModel::listFromJson(a); });
    tolerant([&] { (void)Response::fromJson(a); });
  }
  return 0;
}
