#pragma once
// The viewer's model without a window, as the verbs that play a recording drive it: a task queue the
// main thread drains, scripted dialogs, silent sound and the playback timer stepped by hand (or the
// real one).

#include <memory>
#include <string>

#include "media/NullAudioDevice.h"
#include "platform/HeadlessTaskQueue.h"
#include "platform/ScriptedUi.h"
#include "viewer/ViewerSession.h"
#include "settings/AppSettings.h"

namespace orvanto::cli {

struct HeadlessViewer {
  explicit HeadlessViewer(player::ClockMode clockMode) : model(tasks, ui, settings, Options(clockMode)) {
    model.Initialize();
  }

  // Opens FILE as "&File" does; with block "G,B", the recorder disk (or its image) FILE from that block
  // with the disk dialog's channel count, as "&Disk" does. False when block is not of that form.
  bool Open(const std::string& file, const std::string& block);
  // What the message boxes said about a recording that did not open (each box's detail, else its text).
  std::string WhyNotOpened() const;

  static viewer::ViewerSession::Options Options(player::ClockMode clockMode) {
    viewer::ViewerSession::Options options;
    options.clockMode = clockMode;
    options.openAudio = [](const media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<media::AudioDevice> {
      return std::make_unique<media::NullAudioDevice>(format, bytes);
    };
    return options;
  }

  platform::HeadlessTaskQueue tasks;
  platform::ScriptedUi ui{tasks};
  const settings::AppSettings settings;
  viewer::ViewerSession model;
};

// What --block wants, for the verbs' messages.
inline constexpr const char* kBlockForm = "--block wants a block group and a block number, as G,B (for example 3,0)";

}  // namespace orvanto::cli
