/*
 * Implements the helpers that the AVI tests use to inspect files and feed writers. A recursive
 * walker seeks from one 8-byte chunk header to the next, reading list types but never loading
 * chunk data, and Find and ReadAt then pick chunks and bytes out by offset. MakeGop, ImaBlocks and
 * PcmChunks produce real H.264 and sound from the sample generators. Run, Probe and
 * DecodedPictureCrcs drive ffprobe and ffmpeg through popen, so that an independent reader can
 * check what was written.
 */
#include "support/AviFiles.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "codec/H264BitStream.h"
#include "support/ParameterSetBytes.h"
#include "codec/ImaAdpcm.h"
#include "sample/H264SliceWriter.h"
#include "sample/PictureDrawer.h"
#include "sample/ToneGenerator.h"

namespace orvanto::avitest {
namespace {

// The size is taken in the host's byte order exactly as it stands in the file.
struct RawHeader {
  char id[4];
  uint32_t size;
};

// A list's children start 12 bytes after its header (8 header bytes plus the 4-byte list type) and
// end at at + 8 + size. A broken child sets broken, which also stops every enclosing loop.
void Walk(std::ifstream& in, uint64_t from, uint64_t to, int depth, std::vector<Chunk>& out, bool& broken) {
  for (uint64_t at = from; at + 8 <= to && !broken;) {
    RawHeader header{};
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(&header), sizeof header);
    // Odd sizes are followed by a pad byte, so a 5-byte chunk at 100 is followed by the next
    // header at 100 + 8 + 5 + 1 = 114.
    const uint64_t end = at + 8 + header.size + (header.size & 1);
    // The bound uses the unpadded size, so a last odd-sized chunk without its pad byte still
    // passes.
    if (!in || at + 8 + header.size > to) {
      broken = true;
      return;
    }
    Chunk chunk{std::string(header.id, 4), "", header.size, at, depth};
    const bool list = chunk.id == "RIFF" || chunk.id == "LIST";
    if (list) {
      char type[4] = {};
      in.read(type, 4);
      chunk.listType.assign(type, 4);
    }
    // The chunk is stored before recursing, so each list precedes its contents in the result.
    out.push_back(chunk);
    if (list) {
      Walk(in, at + 12, at + 8 + header.size, depth + 1, out, broken);
    }
    at = end;
  }
}

}  // namespace

std::vector<Chunk> WalkChunks(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Chunk> chunks;
  bool broken = !in;
  if (!broken) {
    Walk(in, 0, std::filesystem::file_size(path), 0, chunks, broken);
  }
  // A broken walk returns nothing at all, never the chunks found before the break.
  return broken ? std::vector<Chunk>{} : chunks;
}

std::vector<Chunk> Find(const std::vector<Chunk>& chunks, const std::string& id, const std::string& listType) {
  std::vector<Chunk> found;
  for (const Chunk& c : chunks) {
    // An empty listType matches every chunk with that id, plain chunks and lists alike.
    if (c.id == id && (listType.empty() || c.listType == listType)) {
      found.push_back(c);
    }
  }
  return found;
}

std::string ReadAt(const std::string& path, uint64_t offset, size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // The result is cut to what was actually read, so past the end of the file it is shorter than
  // size, down to empty.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::vector<VideoFrame> MakeGop(int width, int height, int frames) {
  sample::H264SliceWriter writer(width, height);
  sample::Picture picture(width, height);
  std::vector<VideoFrame> gop;
  for (int i = 0; i < frames; ++i) {
    sample::DrawSampleFrame(picture, 3, "2012-05-04 13:22:05." + std::to_string(100 + i), static_cast<uint32_t>(i));
    // Only the first frame is a key frame; it gets the parameter sets for this size in front of
    // its slice.
    VideoFrame frame{i == 0 ? test::ParameterSetBytes(width, height) : std::vector<uint8_t>{}, i == 0};
    const std::vector<uint8_t> slice = writer.Write(picture, frame.key);
    frame.bytes.insert(frame.bytes.end(), slice.begin(), slice.end());
    gop.push_back(std::move(frame));
  }
  return gop;
}

std::vector<std::vector<uint8_t>> ImaBlocks(int count) {
  sample::ToneGenerator tone(400, 7907);
  codec::ImaAdpcm::Encoder encoder;
  std::vector<std::vector<uint8_t>> blocks;
  for (int i = 0; i < count; ++i) {
    std::array<int16_t, codec::ImaAdpcm::kBlockSamples> samples{};
    tone.Fill(samples);
    std::vector<uint8_t> block(codec::ImaAdpcm::kBlockBytes);
    // Each block is kBlockBytes encoded from kBlockSamples samples of the tone.
    encoder.EncodeBlock(samples, std::span<uint8_t, codec::ImaAdpcm::kBlockBytes>(block.data(), block.size()));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

std::vector<std::vector<uint8_t>> PcmChunks(int count) {
  sample::ToneGenerator tone(500, 16000);
  std::vector<std::vector<uint8_t>> chunks;
  for (int i = 0; i < count; ++i) {
    std::array<int16_t, 128> samples{};
    tone.Fill(samples);
    std::vector<uint8_t> bytes(sizeof samples);
    // The samples are copied in host byte order: 128 samples × 2 bytes = 256 bytes.
    std::memcpy(bytes.data(), samples.data(), sizeof samples);
    chunks.push_back(std::move(bytes));
  }
  return chunks;
}

// Both tools are required because Probe uses ffprobe and DecodedPictureCrcs uses ffmpeg.
bool HaveFfprobe() { return std::system("ffprobe -version >/dev/null 2>&1") == 0 && std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

CommandOutput Run(const std::string& command) {
  CommandOutput output;
  // Standard error is merged into the pipe, so text holds both outputs; a failed popen gives empty
  // text and ok false.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return output;
  }
  std::array<char, 65536> buffer{};
  for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    output.text.append(buffer.data(), got);
  }
  // ok is set only by a zero status from pclose, after the output has been read to its end.
  output.ok = pclose(pipe) == 0;
  return output;
}

std::optional<std::vector<ProbedStream>> Probe(const std::string& path) {
  const CommandOutput out = Run("ffprobe -v error -count_packets -show_entries "
                                "stream=codec_type,codec_name,nb_frames,nb_read_packets,sample_rate:"
                                "packet=stream_index,dts_time,duration_time -of json '" + path + "' 2>/dev/null");
  if (!out.ok) {
    return std::nullopt;
  }
  const auto json = nlohmann::json::parse(out.text, nullptr, false);
  if (json.is_discarded() || !json.contains("streams")) {
    return std::nullopt;
  }
  // The values are read only when the JSON holds them as strings; a missing or non-string value
  // yields the fallback, so a missing nb_frames leaves frames at -1.
  const auto number = [](const nlohmann::json& s, const char* key, double fallback) {
    return s.contains(key) && s[key].is_string() ? std::strtod(s[key].get<std::string>().c_str(), nullptr) : fallback;
  };
  std::vector<ProbedStream> streams;
  for (const auto& s : json["streams"]) {
    ProbedStream p;
    p.type = s.value("codec_type", "");
    p.codec = s.value("codec_name", "");
    p.frames = static_cast<int64_t>(number(s, "nb_frames", -1));
    p.packets = static_cast<int64_t>(number(s, "nb_read_packets", -1));
    p.sampleRate = static_cast<int>(number(s, "sample_rate", 0));
    streams.push_back(p);
  }
  for (const auto& packet : json.value("packets", nlohmann::json::array())) {
    // A packet without stream_index falls back to streams.size() and is skipped by the bound
    // check.
    const size_t index = packet.value("stream_index", streams.size());
    if (index < streams.size()) {
      // duration ends up as the latest dts_time + duration_time of the stream's packets, for
      // example 1.9 + 0.1 = 2.0, and stays -1 for a stream with no packets.
      streams[index].duration = std::max(streams[index].duration, number(packet, "dts_time", 0) + number(packet, "duration_time", 0));
    }
  }
  return streams;
}

std::optional<std::vector<uint32_t>> DecodedPictureCrcs(const std::string& path, int width, int height) {
  FILE* pipe = popen(("ffmpeg -nostdin -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 - 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    return std::nullopt;
  }
  std::vector<uint32_t> crcs;
  std::vector<uint8_t> picture(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // Only whole pictures are hashed, 352 × 240 × 3 = 253,440 bytes each at that size, and a
  // trailing partial picture is dropped.
  while (fread(picture.data(), 1, picture.size(), pipe) == picture.size()) {
    crcs.push_back(static_cast<uint32_t>(crc32(0L, picture.data(), static_cast<uInt>(picture.size()))));
  }
  // A nonzero exit discards every CRC already gathered.
  if (pclose(pipe) != 0) {
    return std::nullopt;
  }
  return crcs;
}

}  // namespace orvanto::avitest
