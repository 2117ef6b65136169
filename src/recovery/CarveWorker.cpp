/*
 * Runs Carve on the worker thread and hands its progress and its result to the UI thread as tasks
 * posted through owner_.
 */
#include "recovery/CarveWorker.h"

namespace orvanto::recovery {

CarveWorker::CarveWorker(platform::TaskQueue& tasks, Listener listener) : owner_(tasks), listener_(std::move(listener)) {}

CarveWorker::~CarveWorker() {
  Stop();
  Join();
}

int CarveWorker::Begin(CarveRequest request) {
  if (IsRunning()) {
    return -1;
  }
  // Joins the thread of an earlier job that has ended before request_ is replaced, so a running
  // Run never sees it change.
  Join();
  request_ = std::move(request);
  return Start();
}

void CarveWorker::Run() {
  CarveCallbacks callbacks;
  callbacks.progress = [this](CarvePhase phase, double fraction) {
    owner_.Post([this, phase, fraction] {
      if (listener_.progress) listener_.progress(phase, fraction);
    });
  };
  callbacks.stopRequested = [this] { return IsStopRequested(); };
  CarveResult result = Carve(request_, callbacks);
  // The result is moved into the posted task, so the finished listener reads it on the UI thread
  // once the job's thread has let it go.
  owner_.Post([this, result = std::move(result)] {
    if (listener_.finished) listener_.finished(result);
  });
}

}  // namespace orvanto::recovery
