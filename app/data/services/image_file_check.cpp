/*
 * Decodes a file on the global thread pool and passes the yes or no to the awaiting coroutine
 * through a promise.
 */
#include "app/data/services/image_file_check.h"

#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>
#include <memory>

QCoro::Task<bool> decodesAsImage(QString path) {
  // Shared because the pool's task must be copyable and a QPromise can only be moved.
  auto promise = std::make_shared<QPromise<bool>>();
  QFuture<bool> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, path] {
    bool ok = false;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      // The format from the content, not from the file's name.
      QImageReader reader(&file);
      reader.setDecideFormatFromContent(true);
      ok = !reader.read().isNull();
    }
    // Reached for unreadable files too; without a finish the awaiting coroutine would never
    // resume.
    promise->addResult(ok);
    promise->finish();
  });
  co_return co_await future;
}
