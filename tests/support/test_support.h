// Shared helpers of the tests: an isolated data folder and store, and the session reset.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <memory>

namespace testing {

// Points the client's settings at a fresh temporary data folder and opens the store there with an
// in-memory secret store. Keeps the folder alive while the object lives.
class IsolatedStore {
 public:
  IsolatedStore();
  ~IsolatedStore();
  QString dir() const { return dir_.path(); }
  QString storeFile() const;
  // Reopens the store file and re-reads every cell, as a new run of the client would.
  void restart();

 private:
  QTemporaryDir dir_;
};

// Runs a task to its end on the event loop and rethrows its exception (QCoro::waitFor alone never
// returns when the task throws).
void runTask(QCoro::Task<> task);
template <typename T>
T runTaskValue(QCoro::Task<T> task) {
  std::optional<T> out;
  auto wrapper = [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<> { o->emplace(co_await t); };
  runTask(wrapper(std::move(task), &out));
  return std::move(*out);
}

// Signs in through the backend, as the login page does, so that the session holds real tokens;
// false when the backend refused.
bool signIn(const QString& email, const QString& password);

// The path of a program in build/bin next to the tests' folder.
QString binPath(const QString& name);

// A picture of `size` filled with `color`, as the bytes of a PNG file.
QByteArray pngBytes(QSize size, QColor color, QImage::Format format = QImage::Format_RGB32);

}  // namespace testing
