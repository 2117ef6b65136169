#include "evidence/EvidenceExport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>

#include "codec/NalUnits.h"
#include "evidence/ChannelFile.h"
#include "evidence/CueBuilder.h"
#include "stream/FrameRate.h"
#include "evidence/TimeText.h"
#include "foundation/BoundedQueue.h"
#include "foundation/FolderLock.h"
#include "foundation/JsonText.h"
#include "foundation/PartFile.h"
#include "foundation/RegularFile.h"
#include "foundation/Sha256.h"
#include "media/ChannelDecoder.h"
#include "media/H264Parser.h"
#include "evidence/VideoTimeline.h"

namespace orvanto::evidence {

namespace {

namespace fs = std::filesystem;

constexpr char kManifestName[] = "manifest.json";
constexpr char kSumsName[] = "SHA256SUMS";
constexpr double kProgressStep = 0.005;

bool IsKey(const RangeFrame& f) { return f.video && (f.header.type & stream::kFrameI) != 0; }

// GOPs waiting between the reading thread and the writing one: enough to ride out an uneven GOP or two.
constexpr size_t kGopsInFlight = 64;

// What one channel's export holds while the range is read.
struct ChannelJob {
  ChannelJob(int channel, bool restrictedLabels) : exported(channel), cues(restrictedLabels) {}

  ExportedFile exported;
  CueBuilder cues;
  media::ChannelSoundDecoder sound;
  std::unique_ptr<ChannelFile> file;
  int64_t originUs = 0;  // the first frame written: time 0 of the file
  std::optional<VideoTimeline> timeline;
  media::H264Parser parser;  // the pictures' presentation order
  std::vector<int16_t> samples;
};

// Reading (the source, the conversions, the watermark checks) runs on the calling thread; writing (sound
// decoding, the containers, the disk) on a thread of its own, so that the two take a core each.
class EvidenceJob final : public RangeReader::Handler {
 public:
  EvidenceJob(const EvidenceRequest& request, const EvidenceCallbacks& callbacks, const SourceDescription& source)
      : request_(request), callbacks_(callbacks), source_(source), writer_([this] { WriteHeldGops(); }) {}
  ~EvidenceJob() { EndReading(); }

  // Reading thread.
  void Gop(RangeGop gop) override { held_.Push(std::move(gop)); }
  void Damaged(const DamagedGop& gop) override { damaged_.push_back(gop); }
  void Reached(double fraction) override;
  bool StopRequested() override { return Failed() || (callbacks_.stopRequested && callbacks_.stopRequested()); }
  // The writing thread writes what is held, then ends.
  void EndReading() {
    held_.Close();
    if (writer_.joinable()) writer_.join();
  }

  bool Failed() const { return failed_.load(); }
  // After EndReading.
  const std::string& Error() const { return error_; }
  const std::vector<DamagedGop>& DamagedGops() const { return damaged_; }
  // Completes, digests and renames every file; false at the first that fails.
  bool FinishFiles(std::vector<ExportedFile>& written, std::vector<ExportedFile>& startless);
  std::vector<std::string> PartFiles() const;

 private:
  // Writing thread.
  ChannelJob& Channel(int ch);
  // Opens the channel's file at the GOP's first key frame with parameter sets (index `first`).
  bool Start(ChannelJob& c, std::span<RangeFrame> frames, size_t& first);
  ChannelFileSetup Setup(std::span<RangeFrame> frames, size_t first) const;
  void WriteHeldGops();
  void WriteGop(std::span<RangeFrame> frames);
  VideoTimeline::Gop PlacePictures(ChannelJob& c, std::span<const RangeFrame> frames);
  void WriteVideo(ChannelJob& c, const RangeFrame& f, const VideoTimeline::Stamp& stamp);
  void WriteSound(ChannelJob& c, const RangeFrame& f);
  void WriteCues(ChannelJob& c, const std::vector<VideoTimeline::Shown>& pictures);
  // The writing thread (and after it, the finish) fails the job: the reader stops at its next GOP.
  void Fail(const std::string& error) {
    if (!failed_.load()) {
      error_ = error;
      failed_.store(true);
      held_.Close();
    }
  }

  const EvidenceRequest& request_;
  const EvidenceCallbacks& callbacks_;
  const SourceDescription& source_;
  std::array<std::unique_ptr<ChannelJob>, 16> channels_;
  std::vector<DamagedGop> damaged_;
  std::string error_;
  std::atomic<bool> failed_{false};
  double reported_ = -1;
  foundation::BoundedQueue<RangeGop> held_{kGopsInFlight};
  std::thread writer_;  // last: it starts once everything it uses is there
};

ChannelJob& EvidenceJob::Channel(int ch) {
  auto& c = channels_[static_cast<size_t>(ch)];
  if (!c) c = std::make_unique<ChannelJob>(ch, request_.restrictedLabels);
  return *c;
}

void EvidenceJob::Reached(double fraction) {
  if (callbacks_.progress && (fraction >= 1.0 || fraction - reported_ >= kProgressStep)) {
    reported_ = fraction;
    callbacks_.progress(fraction);
  }
}

void EvidenceJob::WriteHeldGops() {
  while (std::optional<RangeGop> gop = held_.Pop()) {
    WriteGop(gop->frames);
  }
}

void EvidenceJob::WriteGop(std::span<RangeFrame> frames) {
  ChannelJob& c = Channel(frames.front().header.ch);
  size_t first = 0;
  if (!c.file && !Start(c, frames, first)) {
    return;
  }
  frames = frames.subspan(first);
  const VideoTimeline::Gop pictures = PlacePictures(c, frames);
  size_t video = 0;
  for (size_t i = 0; i < frames.size() && !Failed(); ++i) {
    if (frames[i].video) {
      WriteVideo(c, frames[i], pictures.stamps[video++]);
    }
    if (frames[i].split.soundBytes > 0 && !Failed()) {
      WriteSound(c, frames[i]);
    }
  }
  WriteCues(c, pictures.shown);
}

// The GOP's pictures in the order they are shown, by their picture order counts (stored order when a
// frame has none), and the times each takes.
VideoTimeline::Gop EvidenceJob::PlacePictures(ChannelJob& c, std::span<const RangeFrame> frames) {
  std::vector<media::PictureTimes::Frame> video;
  std::vector<int> order;
  bool counted = true;
  for (const RangeFrame& f : frames) {
    if (!f.video) continue;
    const std::optional<media::H264Parser::Picture> picture = c.parser.Parse(media::AccessUnit(f.split));
    counted = counted && picture.has_value();
    order.push_back(picture ? picture->order : 0);
    video.push_back({f.header, f.forged});
  }
  if (!counted) {
    std::iota(order.begin(), order.end(), 0);
  }
  return c.timeline->Place(video, order);
}

bool EvidenceJob::Start(ChannelJob& c, std::span<RangeFrame> frames, size_t& first) {
  for (first = 0; first < frames.size(); ++first) {
    const RangeFrame& f = frames[first];
    if (IsKey(f) && !codec::ParameterSetsOf(media::AccessUnit(f.split)).empty()) {
      break;
    }
    c.exported.beforeParameterSets += f.video ? 1 : 0;
  }
  if (first == frames.size()) {
    return false;
  }
  const ChannelFileSetup setup = Setup(frames, first);
  std::error_code exists;
  if (fs::exists(setup.path, exists)) {
    Fail("'" + setup.path + "' exists already: export into a folder of its own");
    return false;
  }
  std::string error;
  c.file = ChannelFile::Create(setup, error);
  if (!c.file) {
    Fail(error);
    return false;
  }
  c.exported.name = fs::path(setup.path).filename().string();
  c.exported.soundRate = setup.soundRate;
  c.originUs = frames[first].timeUs;
  c.timeline.emplace(c.originUs);
  return true;
}

ChannelFileSetup EvidenceJob::Setup(std::span<RangeFrame> frames, size_t first) const {
  const RangeFrame& key = frames[first];
  const int ch = key.header.ch;
  ChannelFileSetup setup;
  setup.path = (fs::path(request_.outDir) / EvidenceFileName(ch, request_.range, request_.format)).string();
  setup.format = request_.format;
  // The size the stream's own parameter sets give; the recorder's header may say another.
  key.header.resolution(setup.width, setup.height);
  if (const std::optional<media::H264Parser::Picture> picture = media::H264Parser().Parse(media::AccessUnit(key.split));
      picture && picture->width > 0 && picture->height > 0) {
    setup.width = picture->width;
    setup.height = picture->height;
  }
  setup.parameterSets = codec::ParameterSetsOf(media::AccessUnit(key.split));
  for (size_t i = first; i < frames.size() && setup.soundRate == 0; ++i) {
    if (frames[i].split.soundBytes > 0) setup.soundRate = media::ChannelSoundDecoder::SampleRate(frames[i].header.codec);
  }
  const std::string channel = ChannelName(ch);
  setup.metadata = {
      {"creation_time", IsoUtc(key.timeUs)},
      {"title", channel + " " + LocalText(request_.range.from) + " - " + LocalText(request_.range.to)},
      {"channel", channel},
      {"source", foundation::EscapeInvalidUtf8(source_.path) + " (" + SourceKindName(source_.kind) + ")"},
      {"orvanto_version", ORVANTO_VERSION},
  };
  setup.cueTitle = "Recorder time, event and watermark";
  return setup;
}

void EvidenceJob::WriteVideo(ChannelJob& c, const RangeFrame& f, const VideoTimeline::Stamp& stamp) {
  const std::span<const uint8_t> accessUnit = media::AccessUnit(f.split);
  if (!accessUnit.empty() &&
      !c.file->WriteVideo(accessUnit, IsKey(f), stamp.ptsMs * 1000, stamp.dtsMs * 1000, stream::FrameIntervalUs(f.header.ips))) {
    Fail(c.file->PartPath() + ": a picture cannot be written" + c.file->Why());
    return;
  }
  c.exported.ledger.Add(f);
}

// The text of each picture is that of the frame whose time it shows.
void EvidenceJob::WriteCues(ChannelJob& c, const std::vector<VideoTimeline::Shown>& pictures) {
  for (const VideoTimeline::Shown& picture : pictures) {
    if (Failed()) {
      return;
    }
    if (picture.retimed) {
      c.exported.retimed.push_back(FrameTimeUs(picture.frame.header));
    }
    const std::optional<Cue> cue = c.cues.Add(picture.frame.header, picture.ptsMs * 1000, picture.frame.forged);
    if (cue && !c.file->WriteCue(*cue)) {
      Fail(c.file->PartPath() + ": a text cue cannot be written" + c.file->Why());
    }
  }
}

// Sound from before the file's first picture is left out: the file starts with it.
void EvidenceJob::WriteSound(ChannelJob& c, const RangeFrame& f) {
  const int rate = c.exported.soundRate;
  if (media::ChannelSoundDecoder::SampleRate(f.header.codec) != rate || rate == 0) {
    ++c.exported.soundLeftOut;
    return;
  }
  c.samples.clear();
  c.sound.Decode(f.header, f.split, c.samples);
  std::span<const int16_t> samples = c.samples;
  int64_t startUs = media::SoundStartUs(f.header, samples.size()) - c.originUs;
  if (startUs < 0) {
    const size_t early = std::min(samples.size(), static_cast<size_t>((-startUs * rate + 999999) / 1000000));
    samples = samples.subspan(early);
    startUs = std::max<int64_t>(0, startUs + static_cast<int64_t>(early) * 1000000 / rate);
  }
  if (!c.file->WriteSound(samples, startUs)) {
    Fail(c.file->PartPath() + ": sound cannot be written" + c.file->Why());
  }
}

// Each file's digest is taken in the background while the next one is completed and synced; the files
// keep their .part names (CommitExport gives them theirs).
bool EvidenceJob::FinishFiles(std::vector<ExportedFile>& written, std::vector<ExportedFile>& startless) {
  std::vector<std::pair<ChannelJob*, std::future<std::optional<std::string>>>> digests;
  for (auto& channel : channels_) {
    if (!channel) continue;
    ChannelJob& c = *channel;
    if (!c.file) {
      startless.push_back(c.exported);
      continue;
    }
    std::string error;
    if (const std::optional<Cue> cue = c.cues.Finish(); cue && !c.file->WriteCue(*cue)) {
      Fail(c.file->PartPath() + ": a text cue cannot be written" + c.file->Why());
      return false;
    }
    if (!c.file->Finish(error)) {
      Fail(error);
      return false;
    }
    digests.emplace_back(&c, std::async(std::launch::async, foundation::Sha256OfFile, c.file->PartPath()));
  }
  for (auto& [c, pending] : digests) {
    const std::optional<std::string> digest = pending.get();
    if (!digest) {
      Fail(c->file->PartPath() + ": cannot be read back for its digest");
      return false;
    }
    c->exported.sha256 = *digest;
    written.push_back(c->exported);
  }
  return true;
}

std::vector<std::string> EvidenceJob::PartFiles() const {
  std::vector<std::string> parts;
  for (const auto& c : channels_) {
    if (c && c->file) parts.push_back(c->file->PartPath());
  }
  return parts;
}

void Tell(const EvidenceCallbacks& callbacks, ExportPhase phase) {
  if (callbacks.phaseReached) {
    callbacks.phaseReached(phase);
  }
}

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The export's files take their names last and all together: first everything is complete under .part
// names (the channel files, manifest.json and SHA256SUMS over them), then the channel files are renamed,
// then the manifest, then SHA256SUMS. A folder without SHA256SUMS thus never looks like a finished
// export, and one that was interrupted says so by its .part names.
bool CommitExport(const ManifestData& data, const std::string& outDir, const EvidenceCallbacks& callbacks,
                  EvidenceResult& result) {
  std::vector<std::string> names;
  std::string sums;
  for (const ExportedFile& file : data.files) {
    names.push_back(file.name);
    sums += foundation::Sha256SumsLine(file.sha256, file.name);
  }
  const auto path = [&outDir](const std::string& name) { return (fs::path(outDir) / name).string(); };
  const auto leaveParts = [&](size_t from) {
    for (size_t i = from; i < names.size(); ++i) result.partFiles.push_back(foundation::PartPath(path(names[i])));
  };
  std::string reason;
  if (!foundation::WritePartFile(path(kManifestName), ManifestJson(data), reason)) {
    result.error = reason;
    leaveParts(0);
    result.partFiles.push_back(foundation::PartPath(path(kManifestName)));
    return false;
  }
  names.push_back(kManifestName);
  const std::optional<std::string> manifestDigest = foundation::Sha256OfFile(foundation::PartPath(path(kManifestName)));
  if (!manifestDigest) {
    result.error = "'" + foundation::PartPath(path(kManifestName)) + "' cannot be read back for its digest";
    leaveParts(0);
    return false;
  }
  sums += foundation::Sha256SumsLine(*manifestDigest, kManifestName);
  if (!foundation::WritePartFile(path(kSumsName), sums, reason)) {
    result.error = reason;
    leaveParts(0);
    result.partFiles.push_back(foundation::PartPath(path(kSumsName)));
    return false;
  }
  names.push_back(kSumsName);
  Tell(callbacks, ExportPhase::kSumsWritten);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!foundation::CommitPartFile(path(names[i]))) {
      result.error = "'" + foundation::PartPath(path(names[i])) + "' cannot be renamed to its name: " +
                     foundation::SystemError(errno);
      leaveParts(i);
      return false;
    }
    result.files.push_back(names[i]);
    Tell(callbacks, names[i] == kSumsName ? ExportPhase::kDone : ExportPhase::kRenamed);
  }
  return true;
}

// What an earlier export left in the folder, in words (empty: nothing): a finished one has SHA256SUMS;
// anything else of an export's names there is an interrupted one.
std::string EarlierExport(const std::string& outDir) {
  std::error_code error;
  if (fs::exists(fs::path(outDir) / kSumsName, error)) {
    return "'" + outDir + "' holds an earlier export (its SHA256SUMS is there)";
  }
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(outDir, error)) {
    const std::string name = entry.path().filename().string();
    const std::string bare = name.ends_with(".part") ? name.substr(0, name.size() - 5) : name;
    if (bare == kManifestName || bare == kSumsName || (bare.starts_with("CAM-") && (bare.ends_with(".mkv") || bare.ends_with(".mp4")))) {
      found.push_back(name);
    }
  }
  if (found.empty()) {
    return {};
  }
  std::sort(found.begin(), found.end());
  std::string list;
  for (size_t i = 0; i < found.size() && i < 4; ++i) list += (i ? ", " : "") + found[i];
  if (found.size() > 4) list += " and " + std::to_string(found.size() - 4) + " more";
  return "'" + outDir + "' holds an interrupted export without SHA256SUMS (" + list + ")";
}

// The checks before anything is read: a sensible range and a folder of the job's own, which holds no
// earlier export (checked once the folder is locked).
bool CheckRequest(const EvidenceRequest& request, foundation::FolderLock& lock, std::string& error) {
  if (request.range.from > request.range.to) {
    error = "the range ends before it starts";
  } else if (request.format == ContainerFormat::kMp4 &&
             int64_t{request.range.to} - request.range.from > kMaxMp4RangeSeconds) {
    error = "an MP4 file cannot hold gaps of days; export ranges over 72 hours as MKV";
  } else if (request.channels == 0) {
    error = "no channel chosen";
  } else {
    std::error_code fsError;
    fs::create_directories(request.outDir, fsError);
    if (fsError) {
      error = "cannot create '" + request.outDir + "': " + fsError.message();
    } else if (lock.Take(request.outDir, error)) {
      error = EarlierExport(request.outDir);
      if (!error.empty()) {
        error += ": export into a folder of its own";
      }
    }
  }
  return error.empty();
}

// Every asked channel that got no file, and why. Asking for every camera asks for those the source has.
std::vector<ChannelWithoutFile> ChannelsWithoutFile(uint16_t asked, int sourceChannels, const ManifestData& data,
                                                    const std::vector<ExportedFile>& startless) {
  std::vector<ChannelWithoutFile> without;
  for (int ch = 0; ch < 16; ++ch) {
    const bool wanted = asked == 0xFFFF ? ch < sourceChannels : (asked >> ch) & 1;
    const auto has = [ch](const ExportedFile& f) { return f.ledger.Channel() == ch; };
    if (!wanted || std::any_of(data.files.begin(), data.files.end(), has)) {
      continue;
    }
    if (const auto s = std::find_if(startless.begin(), startless.end(), has); s != startless.end()) {
      without.push_back({ch, s->beforeParameterSets, "no key frame with parameter sets to start at"});
    } else if (ch >= sourceChannels) {
      without.push_back({ch, 0, "the source has " + std::to_string(sourceChannels) + " cameras"});
    } else if (std::any_of(data.damaged.begin(), data.damaged.end(), [ch](const DamagedGop& g) { return g.channel == ch; })) {
      without.push_back({ch, 0, "its GOPs in the range are damaged"});
    } else {
      without.push_back({ch, 0, "no frames in the range"});
    }
  }
  return without;
}

// "CAM-1, CAM-2: no frames in the range; CAM-9: the source has 4 cameras".
std::string WhyNoFile(const std::vector<ChannelWithoutFile>& without) {
  std::vector<std::pair<std::string, std::string>> byReason;  // reason, cameras
  for (const ChannelWithoutFile& c : without) {
    auto same = std::find_if(byReason.begin(), byReason.end(), [&c](const auto& r) { return r.first == c.reason; });
    if (same == byReason.end()) {
      byReason.emplace_back(c.reason, ChannelName(c.channel));
    } else {
      same->second += ", " + ChannelName(c.channel);
    }
  }
  std::string text;
  for (const auto& [reason, cameras] : byReason) {
    text += (text.empty() ? "" : "; ") + cameras + ": " + reason;
  }
  return text;
}

}  // namespace

std::string EvidenceFileName(int channel, const TimeRange& range, ContainerFormat format) {
  return ChannelName(channel) + "_" + FileNameTime(range.from) + "_" + FileNameTime(range.to) + "." + FormatName(format);
}

EvidenceResult ExportEvidence(const EvidenceRequest& request, const EvidenceCallbacks& callbacks) {
  EvidenceResult result;
  foundation::FolderLock lock;
  if (!CheckRequest(request, lock, result.error)) {
    return result;
  }
  std::optional<EvidenceSource> source = OpenEvidenceSource(request.source, request.range, request.sourceSettings, result.error);
  if (!source) {
    return result;
  }
  EvidenceJob job(request, callbacks, source->description);
  RangeReader reader(*source->source, source->opened, request.range, request.channels);
  const RangeReader::Outcome outcome = reader.Run(job);
  job.EndReading();
  result.damaged = job.DamagedGops();
  ManifestData data{source->description, reader.UsedGops(), request.range, request.format, {}, {}, result.damaged, NowUs()};
  std::vector<ExportedFile> startless;
  if (!job.Failed() && outcome == RangeReader::Outcome::kDone) {
    job.FinishFiles(data.files, startless);
  }
  result.exported = data.files;
  if (job.Failed() || outcome == RangeReader::Outcome::kStopped) {
    result.status = job.Failed() ? EvidenceResult::Status::kFailed : EvidenceResult::Status::kStopped;
    result.error = job.Error();
    result.partFiles = job.PartFiles();
    return result;
  }
  data.withoutFile = ChannelsWithoutFile(request.channels, reader.Opened().channelCount, data, startless);
  if (data.files.empty()) {
    result.error = "nothing to export, no file was written (" + WhyNoFile(data.withoutFile) + ")";
    return result;
  }
  Tell(callbacks, ExportPhase::kFilesWritten);
  result.status = CommitExport(data, request.outDir, callbacks, result) ? EvidenceResult::Status::kDone
                                                                        : EvidenceResult::Status::kFailed;
  return result;
}

}  // namespace orvanto::evidence
