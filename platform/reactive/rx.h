// Observable values: a value with a change signal. Views connect to `changed` and rebuild the part
// of the screen that reads the value.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <functional>
#include <utility>

namespace reactive {

class RxNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 signals:
  void changed();
};

template <typename T>
class Rx {
 public:
  Rx() = default;
  explicit Rx(T initial) : value_(std::move(initial)) {}
  Rx(const Rx&) = delete;
  Rx& operator=(const Rx&) = delete;

  const T& value() const { return value_; }
  const T& operator()() const { return value_; }

  // Sets the value and notifies when it differs from the current one.
  void set(T v) {
    if constexpr (requires(const T& a, const T& b) { a == b; }) {
      if (value_ == v) return;
    }
    value_ = std::move(v);
    emit notifier_.changed();
  }
  Rx& operator=(T v) {
    set(std::move(v));
    return *this;
  }
  // Notifies without a change of value (after a change in place through `mutate`).
  void refresh() { emit notifier_.changed(); }
  template <typename F>
  void mutate(F&& f) {
    f(value_);
    emit notifier_.changed();
  }

  RxNotifier* notifier() const { return &notifier_; }

  // Calls `fn` with the new value on each change while `context` lives.
  QMetaObject::Connection listen(const QObject* context, std::function<void(const T&)> fn) const {
    return QObject::connect(&notifier_, &RxNotifier::changed, context, [this, fn = std::move(fn)] { fn(value_); });
  }

 private:
  T value_{};
  mutable RxNotifier notifier_;
};

template <typename T>
using RxList = Rx<QList<T>>;
template <typename K, typename V>
using RxMap = Rx<QMap<K, V>>;

}  // namespace reactive
