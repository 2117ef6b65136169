/*
 * Runs ExportEvidence on the worker thread and posts each progress step and the final result to
 * the UI thread's queue through owner_, so the listener runs only there.
 */
#include "evidence/EvidenceWorker.h"

namespace orvanto::evidence {

EvidenceWorker::EvidenceWorker(platform::TaskQueue& tasks, Listener listener)
    : owner_(tasks), listener_(std::move(listener)) {}

EvidenceWorker::~EvidenceWorker() {
  Stop();
  Join();
}

int EvidenceWorker::Export(EvidenceRequest request) {
  if (IsRunning()) {
    return -1;
  }
  // A finished earlier thread is joined before request_ is overwritten, because its Run read
  // request_.
  Join();
  request_ = std::move(request);
  return Start();
}

void EvidenceWorker::Run() {
  EvidenceCallbacks callbacks;
  callbacks.progress = [this](double fraction) {
    owner_.Post([this, fraction] {
      if (listener_.progress) listener_.progress(fraction);
    });
  };
  // Stop(), which the destructor also calls, makes the job see a stop request.
  callbacks.stopRequested = [this] { return IsStopRequested(); };
  EvidenceResult result = ExportEvidence(request_, callbacks);
  // The result is moved into the posted task, so the UI thread reads its own copy.
  owner_.Post([this, result = std::move(result)] {
    if (listener_.finished) listener_.finished(result);
  });
}

}  // namespace orvanto::evidence
