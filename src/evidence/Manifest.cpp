/*
 * Builds the text of manifest.json from ManifestData. ManifestJson turns each exported file into
 * an object through FileJson and folds the files' first and last times into the range found. It
 * then adds the source through SourceJson and UsedPlaces, the asked range in UTC and local time,
 * the channels without a file and the damaged GOPs through DamagedJson. ordered_json keeps keys in
 * the order they are inserted, so the output's layout follows the code. Times go out as UTC text
 * through IsoUtc, and values that are not known become JSON null.
 */
#include "evidence/Manifest.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "evidence/TimeText.h"
#include "foundation/JsonText.h"

namespace orvanto::evidence {

namespace {

using Json = nlohmann::ordered_json;

double Seconds(int64_t us) { return static_cast<double>(us) / 1e6; }

// Where the GOPs used lie: a backup file's GOP offsets, a pair's blocks, a disk's groups and blocks.
Json UsedPlaces(const ManifestData& data) {
  // A backup file is placed by GOP offsets, listed in the order the GOPs were used, with repeats
  // included.
  if (data.source.kind == SourceKind::kBackupFile) {
    Json offsets = Json::array();
    for (const auto& origin : data.usedGops) offsets.push_back(origin.offset);
    return {{"gopOffsets", offsets}};
  }
  // Other sources are placed by group and block; the map and set sort both and drop repeats, so
  // blocks 5, 2, 5 of group 0 become [2, 5].
  std::map<int32_t, std::set<int32_t>> blocks;
  for (const auto& origin : data.usedGops) blocks[origin.group].insert(origin.block);
  if (data.source.kind == SourceKind::kDatPair) {
    // Only the lowest group's set is written for a pair, and an empty array when no GOP was used.
    return {{"blocks", blocks.empty() ? Json::array() : Json(blocks.begin()->second)}};
  }
  Json groups = Json::array();
  // A disk gets one object per group, in ascending group order.
  for (const auto& [group, list] : blocks) groups.push_back({{"group", group}, {"blocks", list}});
  return {{"blockGroups", groups}};
}

Json SourceJson(const ManifestData& data) {
  const SourceDescription& s = data.source;
  Json source{{"path", s.path}, {"kind", SourceKindName(s.kind)}};
  // indexPath is written only for a pair and searchedBlockGroups only for a disk; diskSerial is
  // always present, and null when the source gives none.
  if (s.kind == SourceKind::kDatPair) source["indexPath"] = s.indexPath;
  source["databaseVersion"] = s.databaseVersion;
  source["diskSerial"] = s.diskSerial ? Json(*s.diskSerial) : Json(nullptr);
  if (s.kind == SourceKind::kDisk) source["searchedBlockGroups"] = s.blockGroups;
  // update merges UsedPlaces' single key into the source object, after the fields above.
  source.update(UsedPlaces(data));
  return source;
}

Json FileJson(const ExportedFile& file) {
  const ChannelLedger& l = file.ledger;
  Json gaps = Json::array();
  // A gap's start is the time after which the pause began; its length goes from microseconds to
  // fractional seconds, so 2500000 becomes 2.5.
  for (const Gap& gap : l.Gaps()) gaps.push_back({{"start", IsoUtc(gap.afterUs)}, {"seconds", Seconds(gap.lengthUs)}});
  Json forged = Json::array();
  for (const ForgedFrame& f : l.Forged()) forged.push_back(IsoUtc(f.timeUs));
  Json retimed = Json::array();
  for (const int64_t t : file.retimed) retimed.push_back(IsoUtc(t));
  Json json{{"name", file.name},
            {"channel", ChannelName(l.Channel())},
            {"first", IsoUtc(l.FirstUs())},
            {"last", IsoUtc(l.LastUs())},
            {"frames", l.Frames()},
            {"watermarkedFrames", l.Watermarked()},
            {"gaps", gaps},
            {"forged", forged},
            {"retimed", retimed},
            {"leftOutBeforeParameterSets", file.beforeParameterSets},
            {"soundLeftOut", file.soundLeftOut},
            {"soundRate", file.soundRate},
            {"sha256", file.sha256}};
  return json;
}

Json DamagedJson(const DamagedGop& gop) {
  // An unknown value, marked by a negative number or a start of 0, is written as null; a known
  // start second is turned into microseconds for IsoUtc.
  return {{"channel", gop.channel < 0 ? Json(nullptr) : Json(ChannelName(gop.channel))},
          {"start", gop.start == 0 ? Json(nullptr) : Json(IsoUtc(int64_t{gop.start} * 1000000))},
          {"offset", gop.origin.offset < 0 ? Json(nullptr) : Json(gop.origin.offset)},
          {"group", gop.origin.group < 0 ? Json(nullptr) : Json(gop.origin.group)},
          {"block", gop.origin.block < 0 ? Json(nullptr) : Json(gop.origin.block)},
          {"reason", gop.reason}};
}

}  // namespace

// Channels count from zero inside the code and from one in names: channel 0 is CAM-1.
std::string ChannelName(int channel) { return "CAM-" + std::to_string(channel + 1); }

std::string ManifestJson(const ManifestData& data) {
  Json files = Json::array();
  Json found = nullptr;
  for (const ExportedFile& file : data.files) {
    files.push_back(FileJson(file));
    // The first file seeds the found range and later files only widen it through min and max, so
    // any order of files gives the same range.
    if (found.is_null()) {
      found = {{"first", file.ledger.FirstUs()}, {"last", file.ledger.LastUs()}};
    }
    found["first"] = std::min(found["first"].get<int64_t>(), file.ledger.FirstUs());
    found["last"] = std::max(found["last"].get<int64_t>(), file.ledger.LastUs());
  }
  // Times stay integers while they are compared and become ISO text only after the loop; with no
  // files, rangeFound stays null.
  if (!found.is_null()) {
    found = {{"first", IsoUtc(found["first"].get<int64_t>())}, {"last", IsoUtc(found["last"].get<int64_t>())}};
  }
  Json leftOut = Json::array();
  for (const ChannelWithoutFile& channel : data.withoutFile) {
    leftOut.push_back(
        {{"channel", ChannelName(channel.channel)}, {"videoFrames", channel.videoFrames}, {"reason", channel.reason}});
  }
  Json damaged = Json::array();
  for (const DamagedGop& gop : data.damaged) damaged.push_back(DamagedJson(gop));
  // The asked end is a whole second, so it is written as its last microsecond: to = 100 gives
  // 100.999999 s.
  const Json manifest{
      {"orvanto", ORVANTO_VERSION},
      {"exported", IsoUtc(data.exportedAtUs)},
      {"source", SourceJson(data)},
      {"localTimeZone", LocalZone(data.asked.from)},
      {"rangeAsked",
       {{"from", IsoUtc(int64_t{data.asked.from} * 1000000)},
        {"to", IsoUtc(int64_t{data.asked.to} * 1000000 + 999999)},
        {"fromLocal", LocalText(data.asked.from)},
        {"toLocal", LocalText(data.asked.to)}}},
      {"rangeFound", found},
      {"format", FormatName(data.format)},
      {"files", files},
      {"channelsWithoutFile", leftOut},
      {"damagedGops", damaged}};
  // Indented by two spaces and ended with a newline.
  return foundation::JsonText(manifest, 2) + "\n";
}

}  // namespace orvanto::evidence
