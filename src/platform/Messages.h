#pragma once
// Window message ids and payloads. The numbers are the recorder software's own (WM_USER based), so
// traces and stored expectations keep matching.

#include <cstdint>

namespace orvanto::platform {

class Window;

// One message as posted or sent to a window.
struct Message {
  uint32_t id = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

namespace msg {

inline constexpr uint32_t kClose = 0x0010;   // WM_CLOSE
inline constexpr uint32_t kNotify = 0x004E;  // WM_NOTIFY: wParam control id, lParam a NotifyHeader*
inline constexpr uint32_t kUser = 0x0400;    // WM_USER

inline constexpr uint32_t kEndOfData = kUser + 200;        // 0x4C8, controller to itself (posted)
inline constexpr uint32_t kPositionChanged = kUser + 300;  // 0x52C, controller to main window (posted)
inline constexpr uint32_t kBackupMessage = kUser + 300;    // 0x52C, backup worker to its dialog: text to show
inline constexpr uint32_t kBlockGroupDone = kUser + 301;   // 0x52D, backup worker: one block group copied
inline constexpr uint32_t kPaneDoubleClicked = 0x2797;     // wParam pane index (sent)
inline constexpr uint32_t kPaneClicked = 0x2798;           // wParam pane index

static_assert(kEndOfData == 0x4C8 && kPositionChanged == 0x52C && kBlockGroupDone == 0x52D);

}  // namespace msg

// WM_NOTIFY codes and the ids of the controls that send them.
namespace notify {

inline constexpr uint32_t kLayoutChanged = 0x464;       // pane grid, PaneGridNotify
inline constexpr uint32_t kCalendarDayClicked = 0x464;  // calendar, CalendarNotify
inline constexpr uint32_t kTimeMapMinuteChosen = 0x4C8;  // time map double click, TimeMapNotify
inline constexpr uint32_t kTimeMapSelectionShown = 0x4C9;  // time map selection, TimeMapNotify

inline constexpr uint32_t kPaneGridControlId = 300;
inline constexpr uint32_t kCalendarControlId = 8888;
inline constexpr uint32_t kTimeMapControlId = 9999;

}  // namespace notify

// Every WM_NOTIFY payload starts with this header; the receiver reads `code` before the rest.
struct NotifyHeader {
  const Window* from = nullptr;
  uint32_t controlId = 0;
  uint32_t code = 0;
};

struct PaneGridNotify {
  NotifyHeader header;
  int32_t layout = 0;  // panes per row and column: 1, 2, 3 or 4
  int32_t firstVisiblePane = 0;
};

struct CalendarNotify {
  NotifyHeader header;
  int32_t day = 0;
};

struct TimeMapNotify {
  NotifyHeader header;
  uint16_t hour = 0;
  uint16_t minute = 0;
};

// A WM_NOTIFY payload travels as a pointer in lParam; it is only valid while the send lasts.
template <typename Payload>
intptr_t NotifyParam(const Payload& payload) {
  return reinterpret_cast<intptr_t>(&payload.header);
}

inline const NotifyHeader* NotifyHeaderOf(intptr_t lParam) {
  return reinterpret_cast<const NotifyHeader*>(lParam);
}

// Valid once the header's code has told the receiver which payload it is.
template <typename Payload>
const Payload* NotifyPayloadOf(intptr_t lParam) {
  return reinterpret_cast<const Payload*>(lParam);
}

}  // namespace orvanto::platform
