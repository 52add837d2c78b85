// The dependency container: objects registered by type and tag, permanent or owned by the route
// whose binding registered them, created at once or lazily at their first look-up.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>

#include "platform/reactive/controller.h"

namespace reactive {

class Deps {
 public:
  struct Key {
    std::type_index type;
    QString tag;
    bool operator<(const Key& o) const { return type != o.type ? type < o.type : tag < o.tag; }
  };

  // Registers `instance` (takes ownership). An existing registration under the same key stays and
  // the new instance is dropped, as a second put of a living dependency would be.
  template <typename T>
  static T* put(T* instance, const QString& tag = {}, bool permanent = false) {
    std::shared_ptr<void> holder(instance, [](void* p) { delete static_cast<T*>(p); });
    return static_cast<T*>(putRaw(Key{typeid(T), tag}, std::move(holder), permanent, lifecycle(instance)));
  }
  template <typename T>
  static void lazyPut(std::function<T*()> factory, const QString& tag = {}, bool permanent = false) {
    lazyPutRaw(
        Key{typeid(T), tag},
        [factory = std::move(factory)]() -> std::pair<std::shared_ptr<void>, Controller*> {
          T* obj = factory();
          return {std::shared_ptr<void>(obj, [](void* p) { delete static_cast<T*>(p); }), lifecycle(obj)};
        },
        permanent);
  }
  // The registered object; creates a lazy one. Throws when nothing is registered.
  template <typename T>
  static T* find(const QString& tag = {}) {
    void* p = findRaw(Key{typeid(T), tag});
    if (!p)
      throw std::runtime_error(std::string("\"") + typeid(T).name() + "\" not found. You need to register it first");
    return static_cast<T*>(p);
  }
  template <typename T>
  static T* tryFind(const QString& tag = {}) {
    return static_cast<T*>(findRaw(Key{typeid(T), tag}));
  }
  // The registered object if it was made already; a lazy one that nobody looked up yet is left
  // unmade (nullptr), as is a missing one.
  template <typename T>
  static T* findIfMade(const QString& tag = {}) {
    return static_cast<T*>(findMadeRaw(Key{typeid(T), tag}));
  }
  template <typename T>
  static bool isRegistered(const QString& tag = {}) {
    return isRegisteredRaw(Key{typeid(T), tag});
  }
  template <typename T>
  static bool remove(const QString& tag = {}, bool force = false) {
    return removeRaw(Key{typeid(T), tag}, force);
  }

  // Route scopes: registrations made while a scope is open belong to it and go when it ends.
  static int openScope();
  static void closeScopeRegistration(int scope);  // stop collecting (the binding has run)
  // The route closed: what it registered is unregistered and closed at once. The objects
  // themselves are deleted when `releaseWith` is destroyed (the route's page, whose views still
  // point at them until it goes), or at once without one.
  static void endScope(int scope, QObject* releaseWith = nullptr);
  static void reset();  // drops everything (tests)

 private:
  template <typename T>
  static Controller* lifecycle(T* obj) {
    if constexpr (std::is_base_of_v<Controller, T>)
      return obj;
    else
      return nullptr;
  }
  using Factory = std::function<std::pair<std::shared_ptr<void>, Controller*>()>;
  static void* putRaw(const Key& key, std::shared_ptr<void> holder, bool permanent, Controller* ctrl);
  static void lazyPutRaw(const Key& key, Factory factory, bool permanent);
  static void* findRaw(const Key& key);
  static void* findMadeRaw(const Key& key);
  static bool isRegisteredRaw(const Key& key);
  static bool removeRaw(const Key& key, bool force);
};

}  // namespace reactive
