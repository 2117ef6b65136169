#pragma once
// Forwards every event of a worker to the owner's events on the owner's UI thread: each event is
// copied into a task and handed to post, which queues it there (and drops it when the owner is gone).

#include <functional>

#include "diskbackup/BackupEvents.h"

namespace orvanto::diskbackup {

class PostedEvents final : public BackupEvents {
 public:
  using Post = std::function<void(std::function<void()> task)>;

  PostedEvents(BackupEvents& target, Post post) : target_(target), post_(std::move(post)) {}

  void RowListed(const Row& row, uint32_t sizeMegabytes) override;
  void Progress(int percent) override;
  void GroupCopied(const CopiedGroup& group) override;
  void Finished(const Outcome& outcome) override;

 private:
  BackupEvents& target_;
  Post post_;
};

}  // namespace orvanto::diskbackup
