// Stand-ins the tests share.
#pragma once

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <stdexcept>

#include "app/data/models/user_entity.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/plugins/file_saver/file_saver.h"

namespace testing {

// The save-as dialog that saves nothing and remembers what it was offered.
class FakeFileSaver : public plugins::FileSaver {
 public:
  struct Saved {
    QString name, ext;
    int kind;
    QByteArray bytes;
  };
  QList<Saved> saved;
  enum class Answer { save, cancel, fail } answer = Answer::save;
  QCoro::Task<std::optional<QString>> saveFile(QString name, QString ext, plugins::FileKind kind,
                                               QByteArray bytes) override {
    if (answer == Answer::cancel) co_return std::nullopt;
    if (answer == Answer::fail) throw std::runtime_error("Permission denied");
    saved.append({name, ext, int(kind), bytes});
    co_return name;
  }
};

// The open-file dialog answering with the next path of a list (an empty entry, or an empty list:
// cancelled); counts how often it was opened.
class FakeFilePicker : public plugins::FilePicker {
 public:
  QStringList answers;
  int opened = 0;
  QCoro::Task<std::optional<QString>> pickFile(QString, QStringList) override {
    ++opened;
    const QString next = answers.isEmpty() ? QString() : answers.takeFirst();
    if (next.isEmpty()) co_return std::nullopt;
    co_return next;
  }
};

// The open-file dialog answering with the same path every time (none: cancelled); counts how
// often it was opened.
class FixedFilePicker : public plugins::FilePicker {
 public:
  std::optional<QString> next;
  int opened = 0;
  QCoro::Task<std::optional<QString>> pickFile(QString, QStringList) override {
    ++opened;
    std::optional<QString> copy = next;  // co_return moves from what it is given
    co_return copy;
  }
};

// A signed-in user with an id and an e-mail address.
inline UserEntity someone() {
  UserEntity u;
  u.uid = "u-1";
  u.email = "ana@example.com";
  return u;
}

// A TCP server on loopback that accepts connections and never answers.
class SilentServer : public QTcpServer {
 public:
  SilentServer() {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) s->setParent(this);
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
};

// Whether `w` shows as its window is shown now.
inline bool visibleIn(QWidget* w) { return w && w->isVisibleTo(w->window()); }

}  // namespace testing
