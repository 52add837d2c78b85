/*
 * Runs transforms one after another, each on the output of the one before, in a thread pool, and
 * delivers every result through the application object's event loop. The jobs hold the shared
 * state themselves, so a chain finishes even after the finisher is destroyed.
 */
#include "app/modules/chat/controllers/answer_finisher.h"

#include <QCoreApplication>
#include <QList>
#include <QThreadPool>

struct AnswerFinisher::State {
  struct Job {
    Transform transform;
    Apply apply;
  };
  QList<Job> queue;
  bool running = false;
  QString carry;  // the input of the next job: the result of the one before
};

void AnswerFinisher::runNext(const std::shared_ptr<State>& state) {
  if (state->queue.isEmpty()) {
    state->running = false;
    state->carry.clear();
    return;
  }
  state->running = true;
  auto job = state->queue.takeFirst();
  QThreadPool::globalInstance()->start([state, job = std::move(job), input = state->carry]() mutable {
    QString output = job.transform(input);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, apply = std::move(job.apply), input = std::move(input), output = std::move(output)] {
          // Stored before runNext() starts the next job, which takes its input from here.
          state->carry = output;
          apply(input, output);
          runNext(state);
        },
        Qt::QueuedConnection);
  });
}

AnswerFinisher::AnswerFinisher() : state_(std::make_shared<State>()) {}

AnswerFinisher::~AnswerFinisher() = default;

void AnswerFinisher::run(const QString& answer, Transform transform, Apply apply, qsizetype work) {
  if (!state_->running) {
    // The limit is 24 * 1024 = 24576: a length of 24575 is transformed right here, 24576 goes to
    // the pool.
    if ((work < 0 ? answer.size() : work) < kOffThreadChars) {
      apply(answer, transform(answer));
      return;
    }
    state_->carry = answer;
  }
  // While a job is pending, `answer` is not used: this transform gets the carried result instead.
  state_->queue.append({std::move(transform), std::move(apply)});
  if (!state_->running) runNext(state_);
}

bool AnswerFinisher::isBusy() const { return state_->running; }
