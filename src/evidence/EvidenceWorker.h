#pragma once
// An evidence export on a worker thread, for the viewer: progress and the result reach the UI thread as
// posted tasks, so nothing the job does touches a widget. Made, started and destroyed on the UI thread;
// destroying it stops the job and waits for it.

#include <functional>

#include "evidence/EvidenceExport.h"
#include "foundation/WorkerThread.h"
#include "platform/TaskQueue.h"

namespace orvanto::evidence {

class EvidenceWorker final : public foundation::WorkerThread {
 public:
  struct Listener {
    std::function<void(double fraction)> progress;          // on the UI thread
    std::function<void(const EvidenceResult&)> finished;    // on the UI thread, once per job
  };

  EvidenceWorker(platform::TaskQueue& tasks, Listener listener);
  ~EvidenceWorker() override;

  // Starts the job: 0, or -1 when it is running already or no thread can be made.
  int Export(EvidenceRequest request);

 private:
  void Run() override;

  platform::TaskOwner owner_;
  Listener listener_;
  EvidenceRequest request_;
};

}  // namespace orvanto::evidence
