/*
 * Forwards each event as a task to post. Row, outcome, percent and the copied group are captured
 * by value, so the task no longer needs the worker's objects once queued. The target is captured
 * by reference.
 */
#include "diskbackup/PostedEvents.h"

namespace orvanto::diskbackup {

void PostedEvents::RowListed(const Row& row, uint32_t sizeMegabytes) {
  post_([&target = target_, row, sizeMegabytes] { target.RowListed(row, sizeMegabytes); });
}

void PostedEvents::Progress(int percent) {
  post_([&target = target_, percent] { target.Progress(percent); });
}

void PostedEvents::GroupCopied(const CopiedGroup& group) {
  post_([&target = target_, group] { target.GroupCopied(group); });
}

void PostedEvents::Finished(const Outcome& outcome) {
  post_([&target = target_, outcome] { target.Finished(outcome); });
}

}  // namespace orvanto::diskbackup
