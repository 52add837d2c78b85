/*
 * Keeps one process-wide map from type and tag to an object or to the factory that will make it.
 * Registrations take the innermost scope still collecting, or 0 when permanent or when no scope is
 * open, and ending a scope drops the entries that carry its id. An entry enters the map before its
 * hooks start and leaves the map before onClose runs, so hooks that use the container see a
 * settled state.
 */
#include "platform/reactive/deps.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <map>

namespace reactive {
namespace {

// An empty holder with a factory is a lazy entry not made yet. The controller pointer doesn't own:
// it points into the held object, or is null when the type is no Controller.
struct Entry {
  std::shared_ptr<void> holder;
  Controller* controller = nullptr;
  Deps::Key key{typeid(void), {}};
  std::function<std::pair<std::shared_ptr<void>, Controller*>()> factory;
  bool permanent = false;
  int scope = 0;  // 0: no route owns it
};

struct State {
  std::map<Deps::Key, Entry> entries;
  QList<int> collecting;  // scopes whose binding is running, innermost last
  int nextScope = 1;
};

State& state() {
  static State s;
  return s;
}

// Whether `c` is still handed out (a controller of a closed route may live on a moment unregistered).
bool isRegistered(const Controller* c) {
  for (const auto& [key, e] : state().entries) {
    if (e.controller == c) return true;
  }
  return false;
}

int currentScope() { return state().collecting.isEmpty() ? 0 : state().collecting.last(); }

// onInit now, onReady once the event loop has run (after the first frame of the page).
void start(Controller* c) {
  if (!c) return;
  c->onInit();
  QPointer<Controller> guard(c);
  // The timer's context drops the call if the controller is deleted first; the look-up also skips
  // one that is unregistered but still held for its page.
  QTimer::singleShot(0, c, [guard] {
    if (guard && isRegistered(guard)) guard->onReady();
  });
}

void dispose(Entry& e) {
  if (e.controller) e.controller->onClose();
  e.holder.reset();
  e.controller = nullptr;
}

}  // namespace

void* Deps::putRaw(const Key& key, std::shared_ptr<void> holder, bool permanent, Controller* ctrl) {
  auto& entries = state().entries;
  auto it = entries.find(key);
  // A made object wins over the new one, which is deleted with the unused holder. A lazy entry
  // filled here keeps its own scope and permanence, not those passed now.
  if (it != entries.end() && (it->second.holder || it->second.factory)) {
    if (!it->second.holder) {
      // A lazy registration is replaced by the instance put now.
      it->second.holder = std::move(holder);
      it->second.controller = ctrl;
      start(ctrl);
    }
    return it->second.holder.get();
  }
  Entry e;
  e.key = key;
  e.holder = std::move(holder);
  e.controller = ctrl;
  e.permanent = permanent;
  e.scope = permanent ? 0 : currentScope();
  // Taken before the move below empties the local entry.
  void* raw = e.holder.get();
  entries.insert_or_assign(key, std::move(e));
  start(ctrl);
  return raw;
}

void Deps::lazyPutRaw(const Key& key, Factory factory, bool permanent) {
  auto& entries = state().entries;
  if (entries.count(key)) return;
  Entry e;
  e.key = key;
  e.factory = std::move(factory);
  e.permanent = permanent;
  e.scope = permanent ? 0 : currentScope();
  entries.insert_or_assign(key, std::move(e));
}

void* Deps::findRaw(const Key& key) {
  auto& entries = state().entries;
  auto it = entries.find(key);
  if (it == entries.end()) return nullptr;
  Entry& e = it->second;
  if (!e.holder && e.factory) {
    auto [holder, ctrl] = e.factory();
    // The factory may itself have looked up other dependencies; find the entry again.
    auto again = entries.find(key);
    // If the factory removed its own key, the object just made is deleted on return.
    if (again == entries.end()) return nullptr;
    again->second.holder = std::move(holder);
    again->second.controller = ctrl;
    // Stored first, so an onInit that looks up its own key gets this object instead of running the
    // factory again.
    start(ctrl);
    return again->second.holder.get();
  }
  return e.holder.get();
}

void* Deps::findMadeRaw(const Key& key) {
  auto& entries = state().entries;
  auto it = entries.find(key);
  return it == entries.end() ? nullptr : it->second.holder.get();
}

bool Deps::isRegisteredRaw(const Key& key) { return state().entries.count(key) > 0; }

bool Deps::removeRaw(const Key& key, bool force) {
  auto& entries = state().entries;
  auto it = entries.find(key);
  if (it == entries.end()) return false;
  if (it->second.permanent && !force) return false;
  // Moved out and erased first, so onClose already finds the key free.
  Entry e = std::move(it->second);
  entries.erase(it);
  dispose(e);
  return true;
}

int Deps::openScope() {
  // Ids start at 1, as 0 means no owner. With scopes 1 and 2 open, registrations go to 2, and to 1
  // again once 2 closes.
  int id = state().nextScope++;
  state().collecting.append(id);
  return id;
}

void Deps::closeScopeRegistration(int scope) { state().collecting.removeAll(scope); }

void Deps::endScope(int scope, QObject* releaseWith) {
  closeScopeRegistration(scope);
  auto& entries = state().entries;
  QList<Entry> gone;
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second.scope == scope && !it->second.permanent) {
      gone.append(std::move(it->second));
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  if (releaseWith && !gone.isEmpty()) {
    // Closed now, deleted with the page.
    for (auto& e : gone) {
      if (e.controller) e.controller->onClose();
      e.controller = nullptr;
    }
    // The connection owns the list, so the objects outlive their registration until the signal
    // clears it.
    auto held = std::make_shared<QList<Entry>>(std::move(gone));
    QObject::connect(releaseWith, &QObject::destroyed, [held] { held->clear(); });
    return;
  }
  for (auto& e : gone) dispose(e);
}

void Deps::reset() {
  auto& entries = state().entries;
  QList<Entry> gone;
  for (auto& [k, e] : entries) gone.append(std::move(e));
  entries.clear();
  // nextScope runs on, so a late endScope with an old id can't match newer entries.
  state().collecting.clear();
  for (auto& e : gone) dispose(e);
}

}  // namespace reactive
