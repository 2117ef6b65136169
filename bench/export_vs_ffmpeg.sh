#!/usr/bin/env bash
# Export speed and memory of `orvanto-cli export-avi` against `ffmpeg -c copy` of the same video into an
# AVI file. The recording: a 704x480 libx264 baseline stream (2 Mbit/s, 30-picture GOPs, one minute,
# looped) wrapped by `mkdemo --from-h264` as CHANNELS codec 2 channels with sound. The channel's Annex-B
# bytes are taken once from our own export (ffmpeg -c copy -f h264), so that both write the same video.
#
# usage: bench/export_vs_ffmpeg.sh [ORVANTO_CLI] [SECONDS] [CHANNELS]
#   ORVANTO_CLI defaults to build/src/cli/orvanto-cli; SECONDS defaults to 3600, CHANNELS to 1 (at most 3
#   for an hour: a backup file ends at 4 GiB). With more channels the export reads them all, as playback does.
# Needs ffmpeg with libx264, hyperfine, python3 and GNU time; about 2 GB of scratch space per channel-hour
# under $TMPDIR. Prints both times, their ratio, and the peak resident memory of each.
set -euo pipefail

cli=${1:-build/src/cli/orvanto-cli}
seconds=${2:-3600}
channels=${3:-1}
for tool in ffmpeg hyperfine python3 /usr/bin/time "$cli"; do
  command -v "$tool" >/dev/null || { echo "export_vs_ffmpeg: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i "testsrc2=size=704x480:rate=30,noise=alls=12:allf=t" \
  -frames:v 1800 -pix_fmt yuv420p -c:v libx264 -profile:v baseline -bf 0 -g 30 -b:v 2M -f h264 "$work/minute.h264"
"$cli" mkdemo "$work" --channels "$channels" --seconds "$seconds" --res 0 --from-h264 "$work/minute.h264" >/dev/null
file=$work/sample.backupdb

"$cli" export-avi "$file" --channel 0 "$work/first.avi" >/dev/null 2>&1
ffmpeg -hide_banner -nostdin -loglevel error -i "$work/first.avi" -map 0:v -c copy -f h264 "$work/channel.h264"
rm "$work/first.avi"
echo "recording: $(du -h "$file" | cut -f1) for $channels channel(s) of $seconds s; channel 0 as Annex-B: $(du -h "$work/channel.h264" | cut -f1)"

ours="$cli export-avi $file --channel 0 $work/ours.avi >/dev/null 2>&1"
theirs="ffmpeg -hide_banner -nostdin -loglevel error -y -framerate 30 -i $work/channel.h264 -c copy $work/theirs.avi"
# Each run starts without the dirty pages of the one before (our export syncs its file, ffmpeg does not).
hyperfine --warmup 1 --runs 5 --prepare "rm -f $work/ours.avi $work/theirs.avi; sync" --export-json "$work/times.json" \
  -n "orvanto-cli export-avi" "$ours" -n "ffmpeg -c copy" "$theirs"

rss() { /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -1; }
sync
ours_rss=$(rss "$ours")
theirs_rss=$(rss "$theirs")

python3 - "$work/times.json" "$ours_rss" "$theirs_rss" <<'PY'
import json, sys
ours, theirs = json.load(open(sys.argv[1]))["results"]
for label, time_of in (("wall", lambda r: r["mean"]), ("cpu", lambda r: r["user"] + r["system"])):
    print(f"{label:4} export-avi {time_of(ours):7.2f} s, ffmpeg -c copy {time_of(theirs):7.2f} s, "
          f"speed ours/ffmpeg {time_of(theirs) / time_of(ours):.2f}x")
print(f"peak resident memory: export-avi {int(sys.argv[2]) / 1024:.0f} MB, ffmpeg -c copy {int(sys.argv[3]) / 1024:.0f} MB")
PY
