#include "viewer/SaveCommands.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "foundation/PartFile.h"
#include "settings/StringTable.h"

namespace orvanto::viewer {

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) {
    return true;
  }
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace

// The XDG documents folder where the environment names it, else ~/Documents.
std::string DefaultDocumentsFolder() {
  if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents == '/') {
    return documents;
  }
  const char* home = std::getenv("HOME");
  return Join(home && *home ? home : ".", "Documents");
}

SaveCommands::SaveCommands(display::PaneGrid& panes, platform::Ui& ui, const settings::AppSettings& settings,
                           Options options, player::Player& player)
    : panes_(panes),
      ui_(ui),
      settings_(settings),
      options_(std::move(options)),
      player_(player),
      export_(panes, options_.aviLimits) {
  // An export that ends by itself (a full disk) is told like a failed start.
  export_.SetFailureObserver([this] { Message(settings::kFailed, "Failed.", export_.Failure()); });
}

void SaveCommands::Message(int textId, const std::string& english, const std::string& detail) {
  ui_.MessageBox(settings::LocalizedText(textId, english, settings_.UseJapaneseText()), detail);
}

// The documents folder, made when it is missing; nothing (after "Failed." and why) when it cannot be.
std::optional<std::string> SaveCommands::DocumentsFolder() {
  std::error_code error;
  std::filesystem::create_directories(options_.documentsFolder, error);
  if (error) {
    Message(settings::kFailed, "Failed.", "The folder '" + options_.documentsFolder + "' cannot be made: " + error.message());
    return std::nullopt;
  }
  return options_.documentsFolder;
}

std::string SaveCommands::InDocuments(const std::string& fileName) const {
  return Join(options_.documentsFolder, fileName);
}

display::PaneModel* SaveCommands::SinglePane() {
  if (panes_.Layout() != 1) {
    Message(settings::kChangeTo1x1, "Please change to 1x1");
    return nullptr;
  }
  return panes_.Pane(panes_.FirstVisiblePane());
}

void SaveCommands::Snapshot() {
  if (!player_.Status().open && !panes_.Pane(panes_.FirstVisiblePane())->ShowingPicture()) {
    ui_.MessageBox("There is nothing to save: no recording is open.");
    return;
  }
  const display::PaneModel* pane = SinglePane();
  // The picture is taken before playback pauses, so that the file holds the picture it is named after.
  const std::optional<display::Still> still = pane ? pane->TakeStill() : std::nullopt;
  if (!still) {
    return;
  }
  if (player_.Status().state != sources::PlayState::kPaused) {
    player_.Ask(player::command::Pause{});
  }
  if (!DocumentsFolder()) {
    return;
  }
  const std::string fileName = still->Name() + ".bmp";
  const std::string path = InDocuments(fileName);
  const auto [width, height] = still->SaveSize();
  std::string reason;
  if (!display::SaveBitmap(*still, path, width, height, options_.writeScaledBitmap, reason)) {
    Message(settings::kFailed, "Failed.", reason);
    return;
  }
  const std::optional<std::string> folder = ui_.BrowseForFolder("", options_.documentsFolder);
  if (!folder) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return;
  }
  std::string where = path;
  if (!SameFolder(*folder, options_.documentsFolder) && foundation::MoveFile(path, Join(*folder, fileName))) {
    where = Join(*folder, fileName);
  }
  Message(settings::kSaved, "Captured '" + where + "'");
}

void SaveCommands::ToggleAviExport() {
  if (export_.Running()) {
    const bool complete = export_.Stop();
    Message(complete ? settings::kSaved : settings::kFailed, complete ? "Success." : "Failed.",
            complete ? std::string() : export_.Failure());
    return;
  }
  const display::PaneModel* pane = SinglePane();
  const std::string name = pane ? pane->SnapshotName() : std::string();
  if (name.empty()) {
    return;
  }
  const sources::PlayState state = player_.Status().state;
  if (sources::IsBackward(state)) {
    Message(settings::kFailed, "Failed.", "An AVI file records playback forward: play forward, then start it.");
    return;
  }
  if (state != sources::PlayState::kPaused) {
    player_.Ask(player::command::Pause{});
    player_.Ask(player::command::Play{false});
  }
  if (!DocumentsFolder()) {
    return;
  }
  // The first file takes the name the pane had when asked: the tick thread may have moved the pane on
  // (to the end, where it shows nothing) before the file opens.
  const std::string first = InDocuments(name + ".avi");
  const bool started = export_.Start(pane->Index(), [this, first](const display::PaneModel& shown, int index) {
    const std::string now = shown.SnapshotName();
    return index == 0 || now.empty() ? first : InDocuments(now + ".avi");
  });
  if (!started) {
    Message(settings::kFailed, "Failed.", export_.Failure());
    return;
  }
  Message(settings::kAviStart, "AVI Start");
}

}  // namespace orvanto::viewer
