#pragma once
// Stored GOP images and backup files made in memory for the playback tests. Payloads carry no real
// pictures: their first bytes name the channel and the frame so tests can tell frames apart.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "backup/BackupFileHeader.h"
#include "stream/FrameHeader.h"
#include "stream/DBGopHdr.h"
#include "stream/GopLayout.h"

namespace orvanto::fixture {

struct Frame {
  int32_t sec = 0;
  int32_t usec = 0;
  uint8_t type = stream::kFrameP;
  uint32_t size = 64;
  uint8_t res = 2;
  uint16_t codec = 1;  // a codec no path decodes
  uint32_t payloadBytes = UINT32_MAX;  // bytes actually stored; UINT32_MAX: size
};

struct Gop {
  uint8_t ch = 0;
  std::vector<Frame> frames;
  uint16_t event = 0;
  // Stored overrides for bad-input tests (0: derived from the frames).
  uint32_t storedSize = 0;
};

// `count` frames from (sec, 0), `stepMs` apart, the first an I-frame.
inline Gop MakeGop(uint8_t ch, int32_t sec, int count, int stepMs = 100) {
  Gop gop;
  gop.ch = ch;
  for (int i = 0; i < count; ++i) {
    Frame f;
    const int64_t ms = int64_t{sec} * 1000 + int64_t{i} * stepMs;
    f.sec = static_cast<int32_t>(ms / 1000);
    f.usec = static_cast<int32_t>(ms % 1000) * 1000;
    f.type = i == 0 ? stream::kFrameI : stream::kFrameP;
    gop.frames.push_back(f);
  }
  return gop;
}

inline stream::v4::DBGopHdr StoredHeader(const Gop& gop) {
  stream::v4::DBGopHdr hdr;
  hdr.ch = gop.ch;
  hdr.event = gop.event;
  for (const Frame& f : gop.frames) {
    (f.type & stream::kFrameI) ? ++hdr.I : ++hdr.P;
  }
  hdr.start = gop.frames.empty() ? 0 : static_cast<uint32_t>(gop.frames.front().sec);
  hdr.end = gop.frames.empty() ? 0 : static_cast<uint32_t>(gop.frames.back().sec);
  hdr.res = gop.frames.empty() ? 0 : gop.frames.front().res;
  return hdr;
}

// The version 4 image: header, 30 slots of 512 bytes, payloads.
inline std::vector<uint8_t> V4Image(const Gop& gop) {
  using namespace stream::gop_layout;
  std::vector<uint8_t> image(kV4PayloadStart);
  stream::v4::DBGopHdr hdr = StoredHeader(gop);
  for (size_t i = 0; i < gop.frames.size(); ++i) {
    const Frame& f = gop.frames[i];
    stream::DBDataHdr slot;
    slot.ch = gop.ch;
    slot.type = f.type;
    slot.res = f.res;
    slot.size = f.size;
    slot.timeSec = f.sec;
    slot.timeUsec = f.usec;
    slot.codec = f.codec;
    slot.frameIdx = static_cast<uint16_t>(i);
    std::memcpy(image.data() + kV4HeaderSize + kV4SlotSize * i, &slot, sizeof slot);
    std::vector<uint8_t> payload(f.payloadBytes == UINT32_MAX ? f.size : f.payloadBytes, static_cast<uint8_t>(i));
    if (payload.size() >= 8) {
      std::memcpy(payload.data() + 4, &f.sec, 4);
    }
    image.insert(image.end(), payload.begin(), payload.end());
  }
  hdr.size = gop.storedSize ? gop.storedSize : static_cast<uint32_t>(image.size());
  std::memcpy(image.data(), &hdr, 52);
  return image;
}

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("orvanto-playback-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Writes a backup file holding the GOPs in the given order.
inline void WriteBackupFile(const std::string& path, const std::vector<Gop>& gops, uint8_t maxChannel,
                            uint32_t channelMask) {
  backup::BackupFileHeader fileHdr;
  fileHdr.m_maxChannel = maxChannel;
  fileHdr.m_gopCount = static_cast<uint32_t>(gops.size());
  fileHdr.m_channel = channelMask;
  std::vector<stream::v4::DBGopHdr> headers;
  std::vector<uint8_t> images;
  uint64_t offset = 512 * (uint64_t{gops.size()} + 1);
  for (const Gop& gop : gops) {
    const std::vector<uint8_t> image = V4Image(gop);
    stream::v4::DBGopHdr hdr = StoredHeader(gop);
    hdr.size = gop.storedSize ? gop.storedSize : static_cast<uint32_t>(image.size());
    hdr.offset = static_cast<uint32_t>(offset + images.size());
    headers.push_back(hdr);
    images.insert(images.end(), image.begin(), image.end());
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fileHdr), sizeof fileHdr);
  out.write(reinterpret_cast<const char*>(headers.data()), static_cast<std::streamsize>(headers.size() * 512));
  out.write(reinterpret_cast<const char*>(images.data()), static_cast<std::streamsize>(images.size()));
}

}  // namespace orvanto::fixture
