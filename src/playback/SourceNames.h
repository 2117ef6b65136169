#pragma once
// The sources' vocabulary as the playback engine names it: the controller, the presenter and the main
// window's model speak of play states, messages and GOP sinks without the `sources::` prefix.

#include "sources/PlayState.h"
#include "sources/RecordingSource.h"
#include "sources/UserMessage.h"

namespace orvanto::playback {

using sources::CommandGate;
using sources::GopImageKind;
using sources::GopOrigin;
using sources::GopSink;
using sources::IsBackward;
using sources::IsForward;
using sources::IsPlaying;
using sources::IsStepping;
using sources::kMaxSpeedLevel;
using sources::OpenedRecording;
using sources::OpenFailure;
using sources::PlayState;
using sources::ReadRequest;
using sources::ReadResult;
using sources::RecordingSource;
using sources::SeekTarget;
using sources::SourceDamage;
using sources::StateText;
using sources::TransportCommand;
using sources::UserMessage;

}  // namespace orvanto::playback
