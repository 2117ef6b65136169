/*
 * Checks ScriptedUi over a HeadlessTaskQueue: it logs every request in order and answers dialogs
 * from a queue of scripted answers, cancelling when the script runs dry. A message box asked for
 * on another thread is posted to the UI thread and returns at once. A dialog asked for there
 * blocks its caller until the UI thread has answered it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/HeadlessTaskQueue.h"
#include "platform/ScriptedUi.h"

namespace orvanto::platform {
namespace {

using namespace std::chrono_literals;
using Kind = ScriptedUi::RequestKind;

constexpr char kFilter[] = "DVR DB Files (*.dat;*.backupdb)|*.dat;*.backupdb|";

TEST(ScriptedUiTest, RecordsRequestsInOrderAndAnswersFromTheScript) {
  HeadlessTaskQueue loop;
  ScriptedUi ui(loop);
  // Answers are consumed in order by dialogs only; the message box below takes none.
  ui.ScriptAnswer("/rec/a.backupdb");
  ui.ScriptAnswer(std::nullopt);  // the folder browser is cancelled

  ui.MessageBox("Failed.");
  // The three fields land in the request as text, pathMustExist and hideReadOnly.
  EXPECT_EQ(ui.OpenFileDialog({kFilter, true, true}), "/rec/a.backupdb");
  EXPECT_EQ(ui.BrowseForFolder("Select a folder to save the backup files.", "/start"), std::nullopt);
  EXPECT_EQ(ui.BrowseForFolder("", "/start"), std::nullopt);  // script empty: cancel

  const std::vector<ScriptedUi::Request> requests = ui.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].kind, Kind::kMessageBox);
  EXPECT_EQ(requests[0].text, "Failed.");
  EXPECT_EQ(requests[1].kind, Kind::kOpenFile);
  EXPECT_EQ(requests[1].text, kFilter);
  EXPECT_TRUE(requests[1].pathMustExist);
  EXPECT_TRUE(requests[1].hideReadOnly);
  EXPECT_EQ(requests[2].kind, Kind::kBrowseFolder);
  EXPECT_EQ(requests[2].text, "Select a folder to save the backup files.");
  EXPECT_EQ(requests[2].initialFolder, "/start");
  EXPECT_EQ(requests[3].kind, Kind::kBrowseFolder);
  // MessageTexts keeps message box texts only, not the dialog requests.
  EXPECT_EQ(ui.MessageTexts(), (std::vector<std::string>{"Failed."}));
}

TEST(ScriptedUiTest, AMessageBoxFromAnotherThreadIsShownLaterOnTheUiThreadWithoutBlockingTheCaller) {
  HeadlessTaskQueue loop;
  ScriptedUi ui(loop);
  ui.MessageBox("first");
  // The worker finishes before the UI thread delivers anything: it was not held up.
  std::thread worker([&] {
    ui.MessageBox("Failed to read");
    ui.MessageBox("Backup done.");
  });
  worker.join();
  // Nothing from the worker is recorded until the UI thread delivers, and it then handles both in
  // one batch.
  EXPECT_EQ(ui.MessageTexts(), (std::vector<std::string>{"first"}));
  EXPECT_EQ(loop.DeliverPending(), 2u);
  EXPECT_EQ(ui.MessageTexts(), (std::vector<std::string>{"first", "Failed to read", "Backup done."}));
}

TEST(ScriptedUiTest, AMessageBoxKeepsItsDetailAlsoWhenHandedOver) {
  HeadlessTaskQueue loop;
  ScriptedUi ui(loop);
  ui.MessageBox("Failed.", "This file is not a recording.\n/rec/a.backupdb");
  std::thread([&] { ui.MessageBox("Failed to read", "The recording ends early."); }).join();
  loop.DeliverPending();
  const std::vector<ScriptedUi::Request> requests = ui.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].detail, "This file is not a recording.\n/rec/a.backupdb");
  EXPECT_EQ(requests[1].text, "Failed to read");
  EXPECT_EQ(requests[1].detail, "The recording ends early.");
}

// The ui is destroyed while its handed-over message is still queued, so the queue has nothing left
// to run.
TEST(ScriptedUiTest, AMessageBoxHandedOverIsDroppedWhenTheUiGoesAway) {
  HeadlessTaskQueue loop;
  {
    ScriptedUi ui(loop);
    std::thread([&] { ui.MessageBox("late"); }).join();
  }
  EXPECT_EQ(loop.DeliverPending(), 0u);
}

// The worker blocks in BrowseForFolder until RunUntil lets the UI thread answer from the script.
TEST(ScriptedUiTest, ADialogAskedForOnAnotherThreadRunsOnTheUiThreadAndTheCallerWaits) {
  HeadlessTaskQueue loop;
  ScriptedUi ui(loop);
  ui.ScriptAnswer("/shots");
  std::optional<std::string> answer;
  std::atomic<bool> answered{false};
  std::thread worker([&] {
    answer = ui.BrowseForFolder("", "/home");
    answered = true;
  });
  ASSERT_TRUE(loop.RunUntil([&] { return answered.load(); }, 30s));
  worker.join();
  EXPECT_EQ(answer, "/shots");
  ASSERT_EQ(ui.Requests().size(), 1u);
  // The initial folder given on the worker reaches the recorded request.
  EXPECT_EQ(ui.Requests()[0].initialFolder, "/home");
}

}  // namespace
}  // namespace orvanto::platform
