// decode and sound: one channel of a backup file through the decoders, as the frame path reads it.

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include "backup/BackupFile.h"
#include "cli/BackupInput.h"
#include "cli/Verbs.h"
#include "foundation/PartFile.h"
#include "media/ChannelDecoder.h"
#include "media/FramePayload.h"
#include "stream/GopConversion.h"

namespace orvanto::cli {
namespace {

constexpr int kBitsPerPixel = 24;

using FrameVisitor = std::function<void(const stream::FrameHeader& h, uint8_t* p)>;

// The channels that have GOPs in the list, as "0, 1 and 5".
std::string ChannelList(const std::vector<stream::v4::DBGopHdr>& headers) {
  std::set<int> channels;
  for (const auto& g : headers) {
    channels.insert(g.ch);
  }
  std::string text;
  for (auto it = channels.begin(); it != channels.end(); ++it) {
    if (it != channels.begin()) {
      text += std::next(it) == channels.end() ? " and " : ", ";
    }
    text += std::to_string(*it);
  }
  return text;
}

// Hands every frame of the channel's GOPs in the opened file, in file order, to visit (the payload may be
// written to), and calls endGop (when given) after each GOP. A GOP that cannot be read is left out with a
// line on standard error, as playback goes on without it; when any was, or the channel has no GOPs, the
// verb fails once the rest is done.
void ForEachChannelFrame(const std::string& verb, backup::BackupFile& file, const std::string& path, int channel,
                         const FrameVisitor& visit, const std::function<void()>& endGop = {}) {
  const std::vector<stream::v4::DBGopHdr> headers = ListGops(file, path, verb);
  std::vector<uint8_t> buffer(backup::BackupFile::kGopBufferSize);
  size_t channelGops = 0;
  size_t leftOut = 0;
  for (size_t g = 0; g < headers.size(); ++g) {
    if (headers[g].ch != channel) {
      continue;
    }
    ++channelGops;
    if (file.readGop(headers[g].offset, buffer, headers[g].size) != 0) {
      std::cerr << "orvanto-cli: " << verb << ": " << UnreadableGop(g, headers[g]) << "; left out\n";
      ++leftOut;
      continue;
    }
    const auto gop = stream::fromVersion4Image(std::span<const uint8_t>(buffer).first(headers[g].size));
    const std::span<uint8_t> all = gop->bytes();
    for (int i = 0; i < gop->hdr().frameCount() && i < static_cast<int>(stream::gop_layout::kSlots); ++i) {
      const stream::FrameHeader h = gop->frameHdr(i);
      const std::span<const uint8_t> payload = gop->payload(i);
      if (h.ch == channel && payload.size() == h.size && h.size > 0) {
        visit(h, all.data() + (payload.data() - all.data()));
      }
    }
    if (endGop) {
      endGop();
    }
  }
  if (channelGops == 0) {
    Fail(verb, "'" + path + "' has no GOPs of channel " + std::to_string(channel) + "; it has GOPs of channel " +
                   ChannelList(headers));
  }
  if (leftOut > 0) {
    Fail(verb, std::to_string(leftOut) + " of the " + std::to_string(channelGops) + " GOPs of channel " +
                   std::to_string(channel) + " cannot be read; what they hold is missing");
  }
}

enum class PictureOutput { kPpm, kCrc, kNull };

struct DecodeArgs {
  std::string path;
  int channel = 0;
  std::string ppmDir;
  bool crc = false;
  bool null = false;
  bool noWatermark = false;
  bool noDeinterlace = false;
};

// Writes the whole file through NAME.part, or ends the verb with the system's reason and the path.
void WriteWholeFile(const std::string& verb, const std::string& path, const std::vector<uint8_t>& bytes) {
  foundation::PartFile file(path);
  if (!file.Create() || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
    Fail(verb, file.Error());
  }
}

// A P6 file of the 24-bit B,G,R picture, turned into R,G,B.
void WritePpm(const std::string& path, const media::ChannelPictureDecoder& decoder) {
  const std::string header =
      "P6\n" + std::to_string(decoder.Width()) + ' ' + std::to_string(decoder.Height()) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  const std::span<const uint8_t> picture = decoder.Picture();
  const size_t rowBytes = static_cast<size_t>(decoder.Width()) * 3;
  bytes.reserve(bytes.size() + rowBytes * static_cast<size_t>(decoder.Height()));
  for (int y = 0; y < decoder.Height(); ++y) {
    const uint8_t* bgr = picture.data() + static_cast<size_t>(y) * static_cast<size_t>(decoder.Stride());
    for (size_t x = 0; x < rowBytes; x += 3) {
      bytes.insert(bytes.end(), {bgr[x + 2], bgr[x + 1], bgr[x]});
    }
  }
  WriteWholeFile("decode", path, bytes);
}

uint32_t PictureCrc(const media::ChannelPictureDecoder& decoder) {
  const std::span<const uint8_t> picture = decoder.Picture();
  return static_cast<uint32_t>(crc32(0L, picture.data(), static_cast<uInt>(picture.size())));
}

void RunDecode(const DecodeArgs& args, const GlobalOptions& options) {
  const PictureOutput output = !args.ppmDir.empty() ? PictureOutput::kPpm
                               : args.crc           ? PictureOutput::kCrc
                                                    : PictureOutput::kNull;
  if (output == PictureOutput::kPpm) {
    std::error_code error;
    std::filesystem::create_directories(args.ppmDir, error);
    if (error) {
      Fail("decode", "cannot create the folder '" + args.ppmDir + "': " + error.message());
    }
  }
  media::ChannelPictureDecoder decoder(kBitsPerPixel, !args.noWatermark, !args.noDeinterlace);
  RecordPrinter printer(options, std::cout);
  size_t pictures = 0;
  backup::BackupFile file;  // open while the pictures are written: none may replace it
  OpenBackupFile(file, args.path, "decode");
  // Pictures come in the order they are shown, each with the stored time it takes.
  const auto emit = [&] {
    if (output == PictureOutput::kPpm) {
      WritePpm((std::filesystem::path(args.ppmDir) /
                ("ch" + std::to_string(args.channel) + "_" + std::to_string(pictures) + ".ppm"))
                   .string(),
               decoder);
    } else if (output == PictureOutput::kCrc) {
      const stream::FrameHeader& h = decoder.Shown().header;
      printer.Print(Record{{"sec", h.timeSec}, {"usec", h.timeUsec}, {"crc", PictureCrc(decoder)},
                           {"forged", decoder.Shown().forged ? 1 : 0}});
    }
    ++pictures;
  };
  ForEachChannelFrame(
      "decode", file, args.path, args.channel,
      [&](const stream::FrameHeader& h, uint8_t* p) {
        if ((h.type & (stream::kFrameI | stream::kFrameP)) != 0 && decoder.Decode(h, p)) {
          emit();
        }
      },
      [&] {
        while (decoder.Drain()) {
          emit();
        }
      });
  if (pictures == 0) {
    Fail("decode", "channel " + std::to_string(args.channel) + " of '" + args.path + "' has no picture that decodes");
  }
}

struct SoundArgs {
  std::string path;
  int channel = 0;
  std::string wavPath;
};

void Put16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)}); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

void PutText(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

// A canonical 44-byte-header PCM WAV file: 16-bit mono.
void WriteWav(const std::string& path, int rate, const std::vector<int16_t>& samples) {
  const uint64_t dataBytes = uint64_t{samples.size()} * sizeof(int16_t);
  if (dataBytes > 0xFFFFFFFFull - 36) {
    Fail("sound", "the sound is too long for a WAV file");
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + dataBytes);
  PutText(bytes, "RIFF");
  Put32(bytes, static_cast<uint32_t>(36 + dataBytes));
  PutText(bytes, "WAVEfmt ");
  Put32(bytes, 16);
  Put16(bytes, 1);  // PCM
  Put16(bytes, 1);  // mono
  Put32(bytes, static_cast<uint32_t>(rate));
  Put32(bytes, static_cast<uint32_t>(rate) * 2);
  Put16(bytes, 2);
  Put16(bytes, 16);
  PutText(bytes, "data");
  Put32(bytes, static_cast<uint32_t>(dataBytes));
  const auto* pcm = reinterpret_cast<const uint8_t*>(samples.data());
  bytes.insert(bytes.end(), pcm, pcm + dataBytes);
  WriteWholeFile("sound", path, bytes);
}

// The WAV file takes the rate of the first frame with sound; sound of the other family (another rate)
// is left out and counted.
void RunSound(const SoundArgs& args) {
  backup::BackupFile file;  // open until the WAV file is written: it may not replace the recording
  OpenBackupFile(file, args.path, "sound");
  RefuseOutputOverSource("sound", args.wavPath);
  media::ChannelSoundDecoder decoder;
  std::vector<int16_t> samples;
  int rate = 0;
  size_t otherRate = 0;
  ForEachChannelFrame("sound", file, args.path, args.channel, [&](const stream::FrameHeader& h, uint8_t* p) {
    media::FramePayload split;
    if (!(h.type & stream::kFrameAudio) || !media::SplitFramePayload(h, p, split) || split.soundBytes == 0) {
      return;
    }
    const int frameRate = media::ChannelSoundDecoder::SampleRate(h.codec);
    if (rate == 0) {
      rate = frameRate;
    }
    if (frameRate != rate) {
      ++otherRate;
      return;
    }
    decoder.Decode(h, split, samples);
  });
  if (rate == 0) {
    Fail("sound", "channel " + std::to_string(args.channel) + " of '" + args.path + "' has no sound");
  }
  if (otherRate > 0) {
    std::cerr << "orvanto-cli: sound: " << otherRate << " frames of another sample rate left out\n";
  }
  WriteWav(args.wavPath, rate, samples);
}

}  // namespace

void AddDecodeVerbs(CLI::App& app, GlobalOptions& options) {
  auto decodeArgs = std::make_shared<DecodeArgs>();
  auto* decode = app.add_subcommand("decode", "Decode one channel's pictures of a backup file, in file order");
  decode->add_option("FILE", decodeArgs->path, "Backup file (*.backupdb)")->required();
  decode->add_option("--channel", decodeArgs->channel, "Channel (0 = CAM-1)")->required()->check(CLI::Range(0, 15));
  auto* output = decode->add_option_group("output", "What becomes of each picture");
  output->add_option("--ppm", decodeArgs->ppmDir, "Write DIR/ch<C>_<n>.ppm for picture n (from 0)");
  output->add_flag("--crc", decodeArgs->crc, "Print {sec, usec, crc, forged} per picture (CRC-32 of its B,G,R bytes)");
  output->add_flag("--null", decodeArgs->null, "Only decode (for timing)");
  output->require_option(1);
  decode->add_flag("--no-watermark", decodeArgs->noWatermark, "Do not test codec 0/2 watermarks (forged is 0)");
  decode->add_flag("--no-deinterlace", decodeArgs->noDeinterlace, "Do not blend row pairs of pictures over 288 rows");
  decode->callback([decodeArgs, &options] { RunDecode(*decodeArgs, options); });

  auto soundArgs = std::make_shared<SoundArgs>();
  auto* sound = app.add_subcommand("sound", "Decode one channel's sound of a backup file into a 16-bit mono WAV");
  sound->add_option("FILE", soundArgs->path, "Backup file (*.backupdb)")->required();
  sound->add_option("--channel", soundArgs->channel, "Channel (0 = CAM-1)")->required()->check(CLI::Range(0, 15));
  sound->add_option("OUT", soundArgs->wavPath, "WAV file to write")->required();
  sound->callback([soundArgs] { RunSound(*soundArgs); });
}

}  // namespace orvanto::cli
