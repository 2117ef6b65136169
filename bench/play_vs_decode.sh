#!/usr/bin/env bash
# The playback engine's cost over bare decoding: `orvanto-cli play --decode` (controller, merge, frame
# path, panes) against `orvanto-cli decode --null` run once per channel, on the same 16-channel sample
# (a 704x480 libx264 stream wrapped by `mkdemo --from-h264` as every channel).
#
# usage: bench/play_vs_decode.sh [ORVANTO_CLI] [SECONDS]
#   ORVANTO_CLI defaults to build/src/cli/orvanto-cli; SECONDS (default 10) of 30 frames per channel.
# Needs ffmpeg with libx264, hyperfine and python3. Prints both times and the engine's overhead.
set -euo pipefail

cli=${1:-build/src/cli/orvanto-cli}
seconds=${2:-10}
for tool in ffmpeg hyperfine python3 "$cli"; do
  command -v "$tool" >/dev/null || { echo "play_vs_decode: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i "testsrc2=size=704x480:rate=30,noise=alls=12:allf=t" \
  -frames:v $((seconds * 30)) -pix_fmt yuv420p -c:v libx264 -profile:v baseline -bf 0 -g 30 -b:v 2M -f h264 \
  "$work/stream.h264"
"$cli" mkdemo "$work" --channels 16 --seconds "$seconds" --res 0 --from-h264 "$work/stream.h264" >/dev/null
file=$work/sample.backupdb
frames=$("$cli" play "$file" --decode 2>/dev/null | grep -c '"ch"')
echo "play --decode presents $frames frames of 16 channels"

decode_all="for c in \$(seq 0 15); do $cli decode $file --channel \$c --null 2>/dev/null; done"
hyperfine --warmup 1 --runs 5 --export-json "$work/times.json" \
  -n "play --decode" "$cli play $file --decode >/dev/null 2>&1" \
  -n "decode --null x16" "$decode_all"

python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
play, decode = results[0], results[1]
cpu = lambda r: r["user"] + r["system"]
print(f"play --decode:     {play['mean'] * 1000:.0f} ms wall, {cpu(play) * 1000:.0f} ms CPU")
print(f"decode --null x16: {decode['mean'] * 1000:.0f} ms wall, {cpu(decode) * 1000:.0f} ms CPU")
print(f"engine overhead (CPU): {(cpu(play) / cpu(decode) - 1) * 100:+.1f} %")
PY
