// decode and sound: one channel of a backup file through the decoders, as the frame path reads it.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "backup/BackupFile.h"
#include "cli/Verbs.h"
#include "media/ChannelDecoder.h"
#include "media/FramePayload.h"
#include "stream/GopConversion.h"

namespace orvanto::cli {
namespace {

constexpr int kBitsPerPixel = 24;

[[noreturn]] void Fail(const std::string& verb, const std::string& message) {
  std::cerr << "orvanto-cli: " << verb << ": " << message << '\n';
  throw CLI::RuntimeError(1);
}

using FrameVisitor = std::function<void(const stream::FrameHeader& h, uint8_t* p)>;

// Hands every frame of the channel's GOPs, in file order, to visit; the payload may be written to. A GOP
// that cannot be read is left out with a line on standard error, as playback goes on without it.
void ForEachChannelFrame(const std::string& verb, const std::string& path, int channel, const FrameVisitor& visit) {
  backup::BackupFile file;
  if (file.open(path) != 0) {
    Fail(verb, "cannot read the backup file header of '" + path + "'");
  }
  std::vector<stream::v4::DBGopHdr> headers;
  if (file.gopHdrList(headers) < 0 && headers.empty()) {
    Fail(verb, "'" + path + "' holds no readable GOP headers");
  }
  std::vector<uint8_t> buffer(backup::BackupFile::kGopBufferSize);
  for (size_t g = 0; g < headers.size(); ++g) {
    if (headers[g].ch != channel) {
      continue;
    }
    if (file.readGop(headers[g].offset, buffer, headers[g].size) != 0) {
      std::cerr << "orvanto-cli: " << verb << ": GOP " << g << " cannot be read; left out\n";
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

// A P6 file of the 24-bit B,G,R picture, turned into R,G,B.
void WritePpm(const std::string& path, const media::ChannelPictureDecoder& decoder) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << decoder.Width() << ' ' << decoder.Height() << "\n255\n";
  const std::span<const uint8_t> picture = decoder.Picture();
  std::vector<char> row(static_cast<size_t>(decoder.Width()) * 3);
  for (int y = 0; y < decoder.Height(); ++y) {
    const uint8_t* bgr = picture.data() + static_cast<size_t>(y) * static_cast<size_t>(decoder.Stride());
    for (size_t x = 0; x < row.size(); x += 3) {
      row[x] = static_cast<char>(bgr[x + 2]);
      row[x + 1] = static_cast<char>(bgr[x + 1]);
      row[x + 2] = static_cast<char>(bgr[x]);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  if (!out) {
    Fail("decode", "cannot write '" + path + "'");
  }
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
      Fail("decode", "cannot create '" + args.ppmDir + "': " + error.message());
    }
  }
  media::ChannelPictureDecoder decoder(kBitsPerPixel, !args.noWatermark, !args.noDeinterlace);
  RecordPrinter printer(options, std::cout);
  size_t pictures = 0;
  ForEachChannelFrame("decode", args.path, args.channel, [&](const stream::FrameHeader& h, uint8_t* p) {
    if ((h.type & (stream::kFrameI | stream::kFrameP)) == 0 || !decoder.Decode(h, p)) {
      return;
    }
    if (output == PictureOutput::kPpm) {
      WritePpm((std::filesystem::path(args.ppmDir) /
                ("ch" + std::to_string(args.channel) + "_" + std::to_string(pictures) + ".ppm"))
                   .string(),
               decoder);
    } else if (output == PictureOutput::kCrc) {
      printer.Print(Record{{"sec", h.timeSec}, {"usec", h.timeUsec}, {"crc", PictureCrc(decoder)},
                           {"forged", decoder.Forged() ? 1 : 0}});
    }
    ++pictures;
  });
}

struct SoundArgs {
  std::string path;
  int channel = 0;
  std::string wavPath;
};

void Put16(std::ostream& out, uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(bytes, 2);
}

void Put32(std::ostream& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// A canonical 44-byte-header PCM WAV file: 16-bit mono.
void WriteWav(const std::string& path, int rate, const std::vector<int16_t>& samples) {
  const uint64_t dataBytes = uint64_t{samples.size()} * sizeof(int16_t);
  if (dataBytes > 0xFFFFFFFFull - 36) {
    Fail("sound", "the sound is too long for a WAV file");
  }
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  Put32(out, static_cast<uint32_t>(36 + dataBytes));
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(rate));
  Put32(out, static_cast<uint32_t>(rate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, static_cast<uint32_t>(dataBytes));
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(dataBytes));
  if (!out) {
    Fail("sound", "cannot write '" + path + "'");
  }
}

// The WAV file takes the rate of the first frame with sound; sound of the other family (another rate)
// is left out and counted.
void RunSound(const SoundArgs& args) {
  media::ChannelSoundDecoder decoder;
  std::vector<int16_t> samples;
  int rate = 0;
  size_t otherRate = 0;
  ForEachChannelFrame("sound", args.path, args.channel, [&](const stream::FrameHeader& h, uint8_t* p) {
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
    decoder.Decode(h.codec, split, samples);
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
