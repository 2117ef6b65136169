#pragma once
// The main window's "S&ave" commands for the channel shown alone: "&BMP" saves its picture, "&AVI"
// starts and stops the export of its video and sound. Files are named after the shown picture and
// written in the documents folder; the snapshot then moves to the folder the person picks.
//
// Threads: the commands run on the UI thread; the export is fed on the tick thread (AviExport).

#include <functional>
#include <optional>
#include <string>

#include "display/PaneGrid.h"
#include "display/Snapshot.h"
#include "platform/Ui.h"
#include "viewer/AviExport.h"
#include "player/Player.h"
#include "settings/AppSettings.h"

namespace orvanto::viewer {

// $XDG_DOCUMENTS_DIR, else $HOME/Documents (the viewer asks Qt instead); made when a file is saved there.
std::string DefaultDocumentsFolder();

class SaveCommands {
 public:
  struct Options {
    std::string documentsFolder = DefaultDocumentsFolder();  // created when missing
    display::ScaledBitmapWriter writeScaledBitmap;           // the snapshot's scaled BMP
    exporting::AviIndexLimits aviLimits;                     // tests lower them
  };
  SaveCommands(display::PaneGrid& panes, platform::Ui& ui, const settings::AppSettings& settings, Options options,
               player::Player& player);

  // "&BMP": pauses playback, saves the shown picture as <documents>/<name>.bmp, lets the person pick a
  // folder and moves it there ("Captured '...'" names where it is); cancelling deletes it.
  void Snapshot();
  // "&AVI": stops a running export ("Success." or "Failed."), or starts one as <documents>/<name>.avi
  // ("AVI Start"); refused while playing backward.
  void ToggleAviExport();

  AviExport& Export() { return export_; }

 private:
  void Message(int textId, const std::string& english, const std::string& detail = {});
  std::optional<std::string> DocumentsFolder();
  // The pane shown alone; null (after telling the person when the layout is not 1) when there is none.
  display::PaneModel* SinglePane();
  std::string InDocuments(const std::string& fileName) const;

  display::PaneGrid& panes_;
  platform::Ui& ui_;
  const settings::AppSettings& settings_;
  const Options options_;
  player::Player& player_;
  AviExport export_;
};

}  // namespace orvanto::viewer
