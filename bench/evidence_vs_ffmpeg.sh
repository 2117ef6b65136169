#!/usr/bin/env bash
# Speed of `orvanto-cli evidence` against `ffmpeg -c copy` remuxing the same channels' Annex-B streams to
# MKV in one run: a 704x480 libx264 baseline stream at 2 Mbit/s with 30-picture GOPs, wrapped by `mkdemo
# --from-h264` as every channel of a 16-channel codec 2 backup file (with IMA sound), and given to ffmpeg
# as 16 inputs. Ours also checks every watermark, decodes the sound, writes the text track, syncs every
# file and takes its SHA-256; ffmpeg is timed alone and followed by `sync` of its files.
#
# usage: bench/evidence_vs_ffmpeg.sh [ORVANTO_CLI] [SECONDS] [CHANNELS]
#   ORVANTO_CLI defaults to build/src/cli/orvanto-cli; SECONDS (default 600) per channel; CHANNELS 16.
# Needs ffmpeg with libx264, hyperfine and python3, and about 6 GB of free space. Prints the times, the
# throughput ratios by wall time and by CPU time (user + system), and the resident memory of shorter and
# longer ranges.
set -euo pipefail

cli=$(realpath "${1:-build/src/cli/orvanto-cli}")
seconds=${2:-600}
channels=${3:-16}
for tool in ffmpeg hyperfine python3 "$cli"; do
  command -v "$tool" >/dev/null || { echo "evidence_vs_ffmpeg: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i "testsrc2=size=704x480:rate=30,noise=alls=12:allf=t" \
  -frames:v $((seconds * 30)) -pix_fmt yuv420p -c:v libx264 -preset veryfast -profile:v baseline -bf 0 -g 30 \
  -b:v 2M -f h264 stream.h264
"$cli" mkdemo . --channels "$channels" --seconds "$seconds" --res 0 --codec 2 --from-h264 stream.h264 >/dev/null 2>&1
start=1748779200  # mkdemo's first second
end=$((start + seconds))

inputs=() outputs=()
for ((i = 0; i < channels; ++i)); do
  cp stream.h264 "s$i.h264"
  inputs+=(-framerate 30 -i "s$i.h264")
  outputs+=(-map "$i" -c copy "f/o$i.mkv")
done
ours="$cli evidence sample.backupdb --from $start --to $end out >/dev/null 2>&1"
theirs="ffmpeg -hide_banner -nostdin -loglevel error ${inputs[*]} ${outputs[*]}"

hyperfine --runs 4 --export-json times.json \
  -n "orvanto-cli evidence" --prepare "rm -rf out; sync" "$ours" \
  -n "ffmpeg -c copy" --prepare "rm -rf f; mkdir f; sync" "$theirs" \
  -n "ffmpeg -c copy, then sync" --prepare "rm -rf f; mkdir f; sync" "$theirs && sync f/*.mkv"

for range in 60 "$seconds"; do
  rm -rf m
  /usr/bin/time -f "range $range s: %M KB resident at most" "$cli" evidence sample.backupdb --from "$start" \
    --to $((start + range)) m 2>&1 >/dev/null | tail -1
done

python3 - times.json <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
cpu = lambda x: x["user"] + x["system"]
for i, name in ((1, "ffmpeg"), (2, "ffmpeg + sync")):
    print(f"throughput vs {name}: wall {r[i]['mean'] / r[0]['mean']:.2f}x, cpu {cpu(r[i]) / cpu(r[0]):.2f}x "
          f"(ours {r[0]['mean']:.1f} s, {cpu(r[0]):.1f} s cpu; {name} {r[i]['mean']:.1f} s, {cpu(r[i]):.1f} s cpu)")
PY
