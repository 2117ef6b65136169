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

}  // namespace orvanto::stream
