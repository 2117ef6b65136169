#!/usr/bin/env bash
# Decoding speed of `orvanto-cli decode --null` against `ffmpeg -threads 1 ... -f null -` on the same
# H.264 stream: a 704x480 libx264 baseline stream with 30-picture GOPs, wrapped by `mkdemo --from-h264`
# as one codec 2 channel of a backup file. Both decode on one thread; ours also converts every picture
# to 24-bit B,G,R, checks the watermark and (480 rows) blends row pairs, as the frame path does.
#
# usage: bench/decode_vs_ffmpeg.sh [ORVANTO_CLI] [SECONDS]
#   ORVANTO_CLI defaults to build/src/cli/orvanto-cli; SECONDS (default 20) of 30 frames each.
# Needs ffmpeg with libx264, hyperfine and python3. Prints both frame rates and their ratio, by wall
# time and by CPU time.
set -euo pipefail

cli=${1:-build/src/cli/orvanto-cli}
seconds=${2:-20}
frames=$((seconds * 30))
for tool in ffmpeg hyperfine python3 "$cli"; do
  command -v "$tool" >/dev/null || { echo "decode_vs_ffmpeg: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Moving pattern with sensor-like noise at a recorder's bit rate, so that decoding costs what it does on
# real recordings.
ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i "testsrc2=size=704x480:rate=30,noise=alls=12:allf=t" \
  -frames:v "$frames" -pix_fmt yuv420p -c:v libx264 -profile:v baseline -bf 0 -g 30 -b:v 2M -f h264 \
  "$work/stream.h264"
"$cli" mkdemo "$work" --channels 1 --seconds "$seconds" --res 0 --from-h264 "$work/stream.h264" >/dev/null
ours=$("$cli" decode "$work/sample.backupdb" --channel 0 --crc 2>/dev/null | wc -l)
echo "stream: $frames pictures 704x480; decode gives $ours pictures from the backup file"

hyperfine --warmup 1 --runs 10 --export-json "$work/times.json" \
  -n "orvanto-cli decode --null" "$cli decode $work/sample.backupdb --channel 0 --null 2>/dev/null" \
  -n "ffmpeg -threads 1 -f null" "ffmpeg -hide_banner -nostdin -loglevel error -threads 1 -i $work/stream.h264 -f null -"

python3 - "$work/times.json" "$ours" "$frames" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
frames = {"ours": int(sys.argv[2]), "ffmpeg": int(sys.argv[3])}
# Wall time, and CPU time (user + system), which a machine busy with other work disturbs less.
for label, time_of in (("wall", lambda r: r["mean"]), ("cpu", lambda r: r["user"] + r["system"])):
    ours = frames["ours"] / time_of(results[0])
    ffmpeg = frames["ffmpeg"] / time_of(results[1])
    print(f"{label:4} orvanto-cli decode --null {ours:6.0f} frames/s, ffmpeg -threads 1 {ffmpeg:6.0f} frames/s, "
          f"ratio ours/ffmpeg {ours / ffmpeg:.2f}")
PY
