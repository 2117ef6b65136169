#pragma once
// One-line diagnostics ("Class::operation what happened\n"), written to standard output by default.
// The command-line tool moves them to standard error so that its records stay clean; tests capture them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orvanto::foundation {

namespace diag {

using Sink = std::function<void(std::string_view text)>;

// Writes printf-formatted text exactly as formatted (callers include the "\n").
void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for the engine's dumps (record prints, seek traces, per-frame notes): written only while
// details are on (the default; the viewer's log leaves them out unless --verbose).
void Detail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetDetails(bool on);

// Replaces where diagnostics go; an empty sink restores standard output. Returns the previous sink.
Sink SetSink(Sink sink);

// Collects every diagnostic written while it lives (on any thread), for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::string Text() const;
  bool Contains(std::string_view needle) const { return Text().find(needle) != std::string::npos; }
  void Clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  Sink previous_;
};

}  // namespace diag

}  // namespace orvanto::foundation
