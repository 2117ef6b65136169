#pragma once
// How many channels a recording has, from what its stored records say: the channel bit sets of its
// groups, blocks or file (bit n: channel n recorded) and, where a header states it, the recorder's own
// count. Recorders come with 4, 8 or 16 channels; every source, the disk dialog and the exports count by
// this one rule, so the dialog's rows, the player's panes and an export's channels always agree.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace orvanto::stream {

// The smallest recorder size that holds channels 0 .. channels - 1: 4, 8 or 16.
constexpr int RecorderChannelCount(int channels) { return channels > 8 ? 16 : channels > 4 ? 8 : 4; }

// 16 when any of channels 8..15 records, 8 when any of 4..7 does, else 4.
constexpr int ChannelCountOf(uint16_t channelMask) { return RecorderChannelCount(std::bit_width(channelMask)); }

// As above, and never below `atLeast` (a count the recorder states or the person was shown), which is
// rounded up to a recorder size.
constexpr int ChannelCountOf(uint16_t channelMask, int atLeast) {
  return std::max(ChannelCountOf(channelMask), RecorderChannelCount(atLeast));
}

// A header's maxChannel as a count: 4, 8 or 16; any other value states nothing.
constexpr std::optional<int> StatedChannelCount(int maxChannel) {
  if (maxChannel == 4 || maxChannel == 8 || maxChannel == 16) return maxChannel;
  return std::nullopt;
}

// The count of a recording made of block groups (a disk): every group's channel bit set counts, so a
// channel that starts recording in a later group still has its row and its pane.
template <class GroupHeaders>
constexpr int ChannelCountOfGroups(const GroupHeaders& groups, int atLeast = 4) {
  uint16_t mask = 0;
  for (const auto& group : groups) {
    static_assert(std::is_same_v<decltype(group.ch), uint16_t>, "a group's ch is its channel bit set");
    mask = static_cast<uint16_t>(mask | group.ch);
  }
  return ChannelCountOf(mask, atLeast);
}

}  // namespace orvanto::stream
