#include "stream/GopConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "stream/DBGopHdr.h"
#include "stream/GopHeaderPrint.h"

namespace orvanto::stream {

using namespace gop_layout;

namespace {

// Capacities are 32-bit; an image cannot be larger.
std::span<const uint8_t> Bounded(std::span<const uint8_t> image) {
  return image.first(std::min<size_t>(image.size(), UINT32_MAX));
}

// A stored record from the start of the image; bytes the image lacks read as zero.
template <typename Record>
Record ReadRecord(std::span<const uint8_t> image) {
  Record record{};
  if (!image.empty()) {
    std::memcpy(&record, image.data(), std::min(image.size(), sizeof record));
  }
  return record;
}

// Where a stored layout puts its frame slots and payloads (the header area ends at the first slot).
struct Places {
  uint32_t headerSize;
  uint32_t slotSize;
  uint32_t payloadStart;
};
constexpr Places kVersion3Places{kHeaderSize, kSlotSize, kPayloadStart};
constexpr Places kVersion4Places{kV4HeaderSize, kV4SlotSize, kV4PayloadStart};

template <typename To, typename From>
std::vector<uint8_t> Relayout(std::span<const uint8_t> image, Places from, Places to) {
  const size_t payloads = image.size() > from.payloadStart ? image.size() - from.payloadStart : 0;
  std::vector<uint8_t> out(to.payloadStart + payloads, 0);
  const int64_t shift = int64_t{to.payloadStart} - from.payloadStart;
  for (uint32_t i = 0; i < kSlots; ++i) {
    const size_t slot = std::min<size_t>(image.size(), from.headerSize + i * from.slotSize);
    DBDataHdr frame = ReadRecord<DBDataHdr>(image.subspan(slot));
    if (frame.size != 0) {
      frame.offset = static_cast<int32_t>(frame.offset + shift);
    }
    std::memcpy(&out[to.headerSize + i * to.slotSize], &frame, sizeof frame);
  }
  if (payloads > 0) {
    std::memcpy(&out[to.payloadStart], image.data() + from.payloadStart, payloads);
  }
  To hdr{};
  gop_hdr::CopyFields(hdr, ReadRecord<From>(image));
  hdr.size = static_cast<uint32_t>(std::min<size_t>(out.size(), UINT32_MAX));
  std::memcpy(out.data(), &hdr, sizeof hdr);
  return out;
}

}  // namespace

std::unique_ptr<Gop> fromVersion4Image(std::span<const uint8_t> image) {
  image = Bounded(image);
  const auto stored = ReadRecord<stream::v4::DBGopHdr>(image);
  auto gop = std::make_unique<Gop>(static_cast<uint32_t>(image.size()));
  // Only 30 slots exist; a larger stored count names frames that are not there.
  const uint32_t frames = std::min(static_cast<uint32_t>(stored.frameCount()), kSlots);
  uint64_t payloadPos = kV4PayloadStart;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint64_t slotPos = kV4HeaderSize + uint64_t{kV4SlotSize} * i;
    if (slotPos + sizeof(DBDataHdr) > image.size()) {
      break;  // later slots lie further out
    }
    DBDataHdr slot;
    std::memcpy(&slot, image.data() + slotPos, sizeof slot);
    const FrameHeader hdr(slot);
    if (payloadPos + hdr.size <= image.size()) {
      gop->add(hdr, image.subspan(static_cast<size_t>(payloadPos), hdr.size));
    }
    payloadPos += hdr.size;
  }
  gop_hdr::AssignStored(gop->hdr(), stored);
  return gop;
}

std::unique_ptr<Gop> fromVersion3Image(std::span<const uint8_t> image) {
  image = Bounded(image);
  const auto stored = ReadRecord<stream::v3::DBGopHdr>(image);
  auto gop = std::make_unique<Gop>(static_cast<uint32_t>(image.size()));
  // The version 3 places are the Gop places: one copy, then the header in Gop order.
  if (!image.empty()) {
    std::memcpy(gop->bytes().data(), image.data(), image.size());
  }
  GopHeader& hdr = gop->hdr();
  hdr = GopHeader();
  gop_hdr::AssignStored(hdr, stored);
  return gop;
}

std::vector<uint8_t> version3ToVersion4Image(std::span<const uint8_t> image) {
  return Relayout<v4::DBGopHdr, v3::DBGopHdr>(image, kVersion3Places, kVersion4Places);
}

std::vector<uint8_t> version4ToVersion3Image(std::span<const uint8_t> image) {
  return Relayout<v3::DBGopHdr, v4::DBGopHdr>(image, kVersion4Places, kVersion3Places);
}

}  // namespace orvanto::stream
