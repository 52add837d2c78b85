// The transforms of a whole answer at its end (the final clean, the keyword links), carried out in
// the order they were asked for. While none is pending, a short answer is transformed at once; a
// long one, and whatever is asked for while a transform is pending, off the UI thread, the turn
// showing what it holds until the result is there. Used on the UI thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class AnswerFinisher {
 public:
  // An answer this long (characters) is transformed off the UI thread.
  static constexpr qsizetype kOffThreadChars = 24 * 1024;
  // Pure: touches nothing but its argument and what it holds, so it may run on any thread.
  using Transform = std::function<QString(const QString& answer)>;
  // On the UI thread: `before` is the answer the transform was given (what the turn should hold
  // still, unless something else wrote it meanwhile), `after` its result.
  using Apply = std::function<void(const QString& before, const QString& after)>;

  AnswerFinisher();
  // Results still on their way are given all the same: `apply` decides what to do with them.
  ~AnswerFinisher();
  AnswerFinisher(const AnswerFinisher&) = delete;
  AnswerFinisher& operator=(const AnswerFinisher&) = delete;

  // Transforms `answer` (the answer as it stands), or the result of the transform still pending.
  // `work`: the length that decides where it runs when not that of `answer`.
  void run(const QString& answer, Transform transform, Apply apply, qsizetype work = -1);
  // A transform is pending.
  bool isBusy() const;

 private:
  struct State;
  // Runs the first queued transform off the UI thread, and the next once its result was given.
  static void runNext(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};
