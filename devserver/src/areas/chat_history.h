// The chat history: every question a user asks (streamed or multipart) is filed in a thread of
// theirs, and app/get_user_history lists the threads in date buckets. The thread store is read by
// the saved threads and the spaces too. A thread belongs to the user who asked its first question
// (a guest's thread to nobody until it is handed to an account); only its owner reads, shares or
// deletes it, a guest's thread is read by its id. The ids "thread-" + digits name a sample thread
// of two turns that anyone may read, for the tests of the chat, until it is deleted. Seeded with
// the demo account's history.
#pragma once

#include "devserver/src/area.h"
#include "devserver/src/scenario.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devserver {

class LibraryArea;

struct SavedTurn {
  std::string prompt;
  std::string response;  // the stored answer: the JSON text of {"ai_response": HTML}
  std::string feedback;  // "", "like" or "dislike"
  long long at = 0;      // seconds since the epoch, UTC
  bool deepResearch = false;
  bool canvas = false;
  std::string images = "[]";   // the JSON text of the answer's pictures, as its stream sent them
  std::string mapData = "[]";  // the JSON text of the answer's places
};
struct SavedThread {
  std::string id;
  std::string ownerKey;  // SessionCheck::userKey() of the owner; "" for a guest's thread
  std::string name;
  long long createdAt = 0, updatedAt = 0;
  std::vector<SavedTurn> turns;
};
struct ThreadStore {
  // Seeded with the demo account's history, dated back from `now` (seconds since the epoch).
  explicit ThreadStore(long long now);
  std::mutex mutex;
  std::set<std::string> deleted;  // every id deleted so far
  std::map<std::string, SavedThread> byId;

  static bool isSampleId(const std::string& id);
  // The thread `id` as `userKey` ("" for a guest) may see it; nothing when it is unknown, deleted
  // or another user's. Call with the mutex held.
  std::optional<SavedThread> visible(const std::string& id, const std::string& userKey);
};

class ChatHistoryArea : public Area {
 public:
  ChatHistoryArea(Context& context, LibraryArea& library) : Area(context), threads(context.now()), library_(library) {}
  void routes(Router& api) override;

  // Files the question of a /search request under the account of its uid (a thread of its own,
  // or the next turn of the user's thread currentChatId), with the answer the plan will send.
  void recordQuestion(const Incoming& in, const std::string& threadId, const StreamPlan& plan);
  // A question and its answer, filed in the asker's thread (the streamed and the multipart path).
  struct AskedQuestion {
    std::string prompt, answerHtml, uid;
    bool deepResearch = false, canvas = false, image = false;
    std::string images = "[]", mapData = "[]";  // JSON texts of lists
  };
  void fileQuestion(const AskedQuestion& question, const std::string& threadId);
  // Drops every thread of `userKey` (app/delete_chat_history).
  void forgetHistory(const std::string& userKey);
  // A well-formed id that was not deleted (what a space may take in).
  bool threadExists(const std::string& id);

  ThreadStore threads;

 private:
  void userHistory(const Incoming& in, httplib::Response& res);

  LibraryArea& library_;
};

}  // namespace devserver
