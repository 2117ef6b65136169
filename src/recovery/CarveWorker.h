#pragma once
// A carve on a worker thread, for the viewer: progress and the result reach the UI thread as posted tasks,
// so nothing the job does touches a widget. Made, started and destroyed on the UI thread; destroying it
// stops the job and waits for it.

#include <functional>

#include "foundation/WorkerThread.h"
#include "platform/TaskQueue.h"
#include "recovery/Carve.h"

namespace orvanto::recovery {

class CarveWorker final : public foundation::WorkerThread {
 public:
  struct Listener {
    std::function<void(CarvePhase phase, double fraction)> progress;  // on the UI thread
    std::function<void(const CarveResult&)> finished;                 // on the UI thread, once per job
  };

  CarveWorker(platform::TaskQueue& tasks, Listener listener);
  ~CarveWorker() override;

  // Starts the job: 0, or -1 when it is running already or no thread can be made.
  int Begin(CarveRequest request);

 private:
  void Run() override;

  platform::TaskOwner owner_;
  Listener listener_;
  CarveRequest request_;
};

}  // namespace orvanto::recovery
