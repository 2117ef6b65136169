/*
 * Muxes one channel's evidence into a .part file through libavformat with custom I/O. Create
 * builds the object and runs Start, which opens the part file, sets up the I/O context, the
 * container, the video and text streams and any sound stream, and writes the header. WritePacket
 * and Seek are libavformat's callbacks: they keep position_, end_ and writtenBack_ and set
 * ioFailed_ when a write or seek fails. Packets go through WriteVideo, WriteSound and WriteCue.
 * Finish writes the trailer, flushes, syncs, checks the size and closes, and Release frees
 * everything either way.
 */
#include "evidence/ChannelFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "evidence/CueTrack.h"
#include "evidence/LibavHandles.h"
#include "evidence/SoundTrack.h"
#include "foundation/PartFile.h"
#include "foundation/RegularFile.h"
#include "media/LibavLog.h"

namespace orvanto::evidence {

namespace {

// libavformat gathers what it writes in a buffer of this size; each full buffer goes straight to the file.
constexpr int kIoBufferBytes = 1 << 20;
// Written bytes are sent on to the disk in steps of this size while the export goes on.
constexpr int64_t kWriteBackStep = 16 << 20;

}  // namespace

std::unique_ptr<ChannelFile> ChannelFile::Create(const ChannelFileSetup& setup, std::string& error) {
  media::RouteLibavLog();
  std::unique_ptr<ChannelFile> file(new ChannelFile(setup.path));
  if (!file->Start(setup, error)) {
    // The message is prefixed with the .part path, which is the file any failure concerns.
    error = file->PartPath() + ": " + error;
    return nullptr;
  }
  return file;
}

ChannelFile::ChannelFile(std::string path)
    : path_(std::move(path)), partPath_(foundation::PartPath(path_)) {}

ChannelFile::~ChannelFile() { Release(); }

// The tracks are reset first because they hold references to container_, which is freed after
// them.
void ChannelFile::Release() {
  // Each free below nulls its pointer, so the destructor's call after Finish's Release frees
  // nothing twice.
  sound_.reset();
  cues_.reset();
  av_packet_free(&packet_);
  avformat_free_context(container_);
  container_ = nullptr;
  if (io_) {
    // libavformat may replace the I/O buffer, so it is freed through io_->buffer rather than the
    // pointer first allocated.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  file_.Close();
}

int ChannelFile::WritePacket(void* opaque, uint8_t* bytes, int size) {
  auto& self = *static_cast<ChannelFile*>(opaque);
  // A short write counts as a failure too; ioFailed_ lets Finish report it even if libavformat
  // ignores the error code.
  if (self.file_.Write(bytes, size) != size) {
    self.ioFailed_ = true;
    return AVERROR(EIO);
  }
  self.position_ += size;
  // end_ only grows, so rewriting earlier bytes after a seek back does not shrink the file's known
  // length.
  self.end_ = std::max(self.end_, self.position_);
  // The disk can take what is written now rather than all of it at the end.
  if (self.end_ - self.writtenBack_ >= kWriteBackStep) {
    // With the 16 MiB step, once end_ is 16 MiB past writtenBack_, the bytes from writtenBack_ to
    // end_ are handed to the disk and the mark moves up to end_.
    self.file_.StartWriteBack(self.writtenBack_, self.end_ - self.writtenBack_);
    self.writtenBack_ = self.end_;
  }
  return size;
}

int64_t ChannelFile::Seek(void* opaque, int64_t offset, int whence) {
  auto& self = *static_cast<ChannelFile*>(opaque);
  int64_t target = 0;
  // AVSEEK_FORCE is only a hint, so it is masked off before the mode is matched; AVSEEK_SIZE asks
  // for the size without moving.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return self.end_;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = self.position_ + offset; break;
    case SEEK_END: target = self.end_ + offset; break;
    default: return AVERROR(EINVAL);
  }
  // A negative target is refused before the file is touched.
  if (target < 0 || self.file_.Seek(target, foundation::ByteStream::kBegin) != 0) {
    self.ioFailed_ = true;
    return AVERROR(EIO);
  }
  self.position_ = target;
  return target;
}

bool ChannelFile::AddVideo(const ChannelFileSetup& setup) {
  video_ = avformat_new_stream(container_, nullptr);
  // Keeps the size plus padding within int, which extradata_size needs.
  if (!video_ || setup.parameterSets.size() > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE) {
    return false;
  }
  AVCodecParameters& p = *video_->codecpar;
  p.codec_type = AVMEDIA_TYPE_VIDEO;
  p.codec_id = AV_CODEC_ID_H264;
  p.width = setup.width;
  p.height = setup.height;
  // av_mallocz leaves the padding after the parameter sets zeroed.
  p.extradata = static_cast<uint8_t*>(av_mallocz(setup.parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!p.extradata) {
    return false;
  }
  std::memcpy(p.extradata, setup.parameterSets.data(), setup.parameterSets.size());
  p.extradata_size = static_cast<int>(setup.parameterSets.size());
  // Frame times are rescaled to the stream's time base at write time, because writing the header
  // may change it.
  video_->time_base = AVRational{1, 1000};
  return true;
}

bool ChannelFile::Start(const ChannelFileSetup& setup, std::string& error) {
  if (const std::string clash = foundation::OutputClash(path_); !clash.empty()) {
    error = clash;
    return false;
  }
  if (!file_.Open(partPath_, foundation::FileStream::kCreateFresh)) {
    error = "cannot be created" + Why();
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  io_ = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, WritePacket, Seek) : nullptr;
  packet_ = av_packet_alloc();
  const char* muxer = setup.format == ContainerFormat::kMp4 ? "mp4" : "matroska";
  if (!io_ || !packet_ || avformat_alloc_output_context2(&container_, nullptr, muxer, nullptr) < 0) {
    // Once io_ exists it owns the buffer and Release frees it; without io_, nothing else would
    // free the buffer.
    if (!io_) av_free(buffer);
    error = "no memory for the container";
    return false;
  }
  container_->pb = io_;
  // The same range exported again gives the same bytes: no random identifiers, no library version.
  container_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
  if (!AddVideo(setup)) {
    error = "cannot add the video track";
    return false;
  }
  // A sound track is added only for a positive rate; without one, WriteSound accepts everything.
  if (setup.soundRate > 0 && !(sound_ = SoundTrack::Create(*container_, setup.format, setup.soundRate, error))) {
    return false;
  }
  if (!(cues_ = CueTrack::Create(*container_, setup.format, setup.cueTitle, error))) {
    return false;
  }
  for (const auto& [key, value] : setup.metadata) {
    av_dict_set(&container_->metadata, key.c_str(), value.c_str(), 0);
  }
  AVDictionary* options = nullptr;
  if (setup.format == ContainerFormat::kMkv) {
    // The SHA-256 of the whole file guards every byte; a CRC-32 per cluster would only cost time.
    av_dict_set(&options, "write_crc32", "0", 0);
  } else {
    // Keys of our own (channel, source, version) need the metadata-tags box; millisecond video times
    // keep long gaps within the 32-bit sample durations.
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    av_dict_set(&options, "video_track_timescale", "1000", 0);
  }
  const int rc = avformat_write_header(container_, &options);
  // avformat_write_header takes the options it recognises; whatever is left is freed here.
  av_dict_free(&options);
  if (rc < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    error = std::string("the container's header cannot be written: ") + text;
    return false;
  }
  headerWritten_ = true;
  return true;
}

bool ChannelFile::WriteVideo(std::span<const uint8_t> accessUnit, bool key, int64_t ptsUs, int64_t dtsUs,
                             int64_t durationUs) {
  // av_new_packet takes an int size, so an empty access unit or one over INT_MAX is refused before
  // any allocation.
  if (accessUnit.empty() || accessUnit.size() > INT_MAX || av_new_packet(packet_, static_cast<int>(accessUnit.size())) < 0) {
    return false;
  }
  std::memcpy(packet_->data, accessUnit.data(), accessUnit.size());
  packet_->pts = ToStreamTime(ptsUs, *video_);
  packet_->dts = ToStreamTime(dtsUs, *video_);
  packet_->duration = ToStreamTime(durationUs, *video_);
  packet_->flags = key ? AV_PKT_FLAG_KEY : 0;
  packet_->stream_index = video_->index;
  // av_interleaved_write_frame takes the packet's data, leaving packet_ empty for the next call.
  return av_interleaved_write_frame(container_, packet_) == 0;
}

bool ChannelFile::WriteSound(std::span<const int16_t> samples, int64_t startUs) {
  return !sound_ || sound_->Write(samples, startUs);
}

// cues_ is set on every ChannelFile that Create returns.
bool ChannelFile::WriteCue(const Cue& cue) { return cues_->Write(cue); }

std::string ChannelFile::Why() const {
  return file_.Error() != 0 ? ": " + foundation::SystemError(file_.Error()) : std::string();
}

bool ChannelFile::Finish(std::string& error) {
  // Every failure releases all handles and leaves what was written in the .part file.
  const auto fail = [&](const std::string& what) {
    error = partPath_ + ": " + what + Why();
    Release();
    return false;
  };
  if (!headerWritten_) {
    return fail("was never started");
  }
  // Sound still buffered is written before the trailer closes the streams.
  if (sound_ && !sound_->Flush()) {
    return fail("the last sound cannot be written");
  }
  if (av_write_trailer(container_) < 0) {
    return fail("the container cannot be completed");
  }
  // The flush can still call WritePacket, so ioFailed_ is complete only after it.
  avio_flush(io_);
  if (ioFailed_) {
    return fail("a write failed");
  }
  if (!file_.Sync()) {
    return fail("cannot be synced to the disk");
  }
  // The size on disk has to equal the furthest byte written, e.g. 1000 bytes on disk against an
  // end_ of 1200 fails.
  if (const int64_t size = file_.Size(); size != end_) {
    return fail("holds " + std::to_string(size) + " bytes of the " + std::to_string(end_) + " written");
  }
  if (!file_.Close()) {
    return fail("cannot be closed");
  }
  Release();
  return true;
}

}  // namespace orvanto::evidence
