/*
 * Sends formatted diagnostic text to one process-wide sink, or to stdout when none is set, under a
 * mutex so that lines from different threads do not interleave. Detail output can be switched off.
 * Capture installs a sink that appends to shared state and puts back the previous sink when
 * destroyed, so captures nest in last-in, first-out order.
 */
#include "foundation/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace orvanto::foundation {

namespace diag {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

Sink& CurrentSink() {
  static Sink sink;
  return sink;
}

std::atomic<bool>& DetailsOn() {
  static std::atomic<bool> on{true};
  return on;
}

void WriteFormatted(const char* format, va_list args) {
  // A va_list can be consumed only once, so the measuring pass uses a copy.
  va_list copy;
  va_copy(copy, args);
  // With a null buffer, vsnprintf returns the length needed; a negative result (a format error)
  // leaves the text empty.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) {
    // The size + 1 lets the terminator land on the string's own trailing null.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }

  std::lock_guard lock(SinkMutex());
  if (CurrentSink()) {
    CurrentSink()(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace

void Write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void Detail(const char* format, ...) {
  if (!DetailsOn().load()) {
    return;
  }
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void SetDetails(bool on) { DetailsOn().store(on); }

// Returns the previous sink so the caller can restore it, as Capture does.
Sink SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

struct Capture::State {
  mutable std::mutex mutex;
  std::string text;
};

Capture::Capture() : state_(std::make_shared<State>()) {
  // The lambda holds the state by shared_ptr, so the state lives as long as any copy of the sink.
  previous_ = SetSink([state = state_](std::string_view text) {
    std::lock_guard lock(state->mutex);
    state->text.append(text);
  });
}

Capture::~Capture() { SetSink(std::move(previous_)); }

std::string Capture::Text() const {
  std::lock_guard lock(state_->mutex);
  return state_->text;
}

void Capture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->text.clear();
}

}  // namespace diag

}  // namespace orvanto::foundation
