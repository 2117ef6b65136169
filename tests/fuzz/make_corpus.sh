#!/usr/bin/env bash
# Regenerates the fuzz targets' seed corpus in tests/fuzz/corpus/<target>/ from sample material written by
# `orvanto-cli mkdemo`, each seed at most 64 KiB (fuzz_seeds cuts the large files down to their used parts).
# usage: tests/fuzz/make_corpus.sh ORVANTO_CLI FUZZ_SEEDS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$1
seeds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$here/corpus
rm -rf "$out"
mkdir -p "$out"/fuzz_backup "$out"/fuzz_decode "$out"/fuzz_recdb_dat "$out"/fuzz_recdb_disk "$out"/fuzz_verify "$out"/fuzz_carve
export TZ=UTC0

# Backup files: a tiny 64x48 H.264 stream on every channel keeps a GOP near its 16 KiB of headers.
ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:rate=5 -t 2 -c:v libx264 -g 5 -bf 0 -f h264 "$work/tiny.h264"
backup() {  # NAME mkdemo-options...
  local name=$1
  shift
  "$cli" mkdemo "$work/$name" --from-h264 "$work/tiny.h264" "$@" >/dev/null
  "$seeds" backup "$work/$name/sample.backupdb" "$out/fuzz_backup/$name"
  "$seeds" decode "$work/$name/sample.backupdb" "$out/fuzz_decode/$name"
}
backup two-channels --channels 2 --seconds 2 --ips 4
backup events --channels 1 --seconds 3 --ips 5 --events
backup forged --channels 1 --seconds 2 --ips 4 --forge 2 --no-audio
backup gap --channels 1 --seconds 2 --ips 5 --gap 30 --no-audio --start "2030-10-26 01:30:00"

# The decoder also gets the sample generator's own slices (codec 5 with G.726 sound): its P frames and
# sound fit a packet, its key frames do not.
"$cli" mkdemo "$work/g726" --channels 1 --seconds 1 --codec 5 >/dev/null
"$seeds" decode "$work/g726/sample.backupdb" "$out/fuzz_decode/g726"

# Block groups as .dat/.idx pairs, and disk images of both versions.
for v in v3 v4; do
  "$cli" mkdemo "$work/dat-$v" --dat "$v" --channels 2 --seconds 4 --events >/dev/null
  "$seeds" dat "$work/dat-$v/0000-00000000.dat" "$out/fuzz_recdb_dat/$v"
  "$cli" mkdemo "$work/disk-$v" --disk "$v" --groups 3 --days 2 --channels 2 --seconds 4 >/dev/null
  "$seeds" disk "$work/disk-$v/disk-$v.img" "$out/fuzz_recdb_disk/$v"
  "$cli" mkdemo "$work/wrap-$v" --disk "$v" --groups 4 --wrap --sparse --channels 1 --seconds 2 >/dev/null
  "$seeds" disk "$work/wrap-$v/disk-$v.img" "$out/fuzz_recdb_disk/$v-wrapped"
  # The carve reads the same disks.
  cp "$out/fuzz_recdb_disk/$v" "$out/fuzz_carve/$v"
done
# The integrity report damages samples of its own: a seed picks one (0 backup file, 1 and 2 .dat pairs of
# versions 4 and 3) and may patch it (offset u32, length u8, bytes): here the times of the first GOP's
# entry in the backup file's list.
printf '\000' >"$out/fuzz_verify/backup"
printf '\001' >"$out/fuzz_verify/dat-v4"
printf '\002' >"$out/fuzz_verify/dat-v3"
printf '\000\004\002\000\000\010\377\377\377\377\377\377\377\377' >"$out/fuzz_verify/backup-list-times"
ls -l "$out"/*
