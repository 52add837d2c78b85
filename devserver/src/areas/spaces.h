// Spaces: folders of threads with their own instructions, each owned by one user and shared with
// others by invitation. Spaces cross users, so the store holds every space under one lock. Seeded
// for the demo account and the friend account.
#pragma once

#include "devserver/src/area.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class ChatHistoryArea;
struct SavedThread;

struct SpaceInvite {
  std::string shareId;
  std::string email;   // lower-cased
  std::string status;  // "pending", "accepted" or "declined"
};
struct SpaceThread {
  std::string chatId;
  std::string authorKey;  // SessionCheck::userKey() of who asked it
  std::string authorUserId;
  std::string prompt;
  std::string response;
  long long timestamp = 0;
  bool shared = false;  // shared with the members of the space
};
struct SpaceRecord {
  std::string id;       // the record id
  std::string spaceId;  // the public key, chosen by the client that created it
  std::string ownerKey;
  std::string ownerUserId;
  std::string title, description, instructions;
  std::string createdAt, updatedAt;  // "yyyy-MM-dd HH:mm:ss", UTC
  std::vector<SpaceInvite> invites;
  std::vector<SpaceThread> threads;
};
struct SpaceStore {
  SpaceStore();
  std::mutex mutex;
  std::vector<SpaceRecord> spaces;  // in creation order
  long long nextId = 101;
  long long nextShareId = 501;
};

class SpacesArea : public Area {
 public:
  SpacesArea(Context& context, ChatHistoryArea& history) : Area(context), history(history) {}
  void routes(Router& api) override;

  // A thread shared into a space, for the owner or an accepted member of that space: the author's
  // saved thread, or the space's record of it. Nothing for anyone else or a thread not shared.
  std::optional<SavedThread> sharedThreadForMember(const std::string& chatId, const SessionCheck& session);
  // A question asked with a space's encrypted id by a member (named by the query's uid) puts its
  // thread into that space.
  void noteSpaceQuestion(const std::string& encryptedSpaceId, const std::string& uid, const std::string& chatId,
                         const std::string& prompt);

  SpaceStore spaceStore;
  ChatHistoryArea& history;

 private:
  void getSpaces(const Incoming& in, httplib::Response& res);
  void createSpace(const Incoming& in, httplib::Response& res);
  void viewSpace(const Incoming& in, httplib::Response& res);
  void editSpace(const Incoming& in, httplib::Response& res);
  void deleteSpace(const Incoming& in, httplib::Response& res);
  void shareSpace(const Incoming& in, httplib::Response& res);
  void shareActionPerform(const Incoming& in, httplib::Response& res);
  void shareSpaceChat(const Incoming& in, httplib::Response& res);
  void removeChatFromSpace(const Incoming& in, httplib::Response& res);
  void makeChatPrivate(const Incoming& in, httplib::Response& res);
};

}  // namespace devserver
