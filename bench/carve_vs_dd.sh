#!/usr/bin/env bash
# The carve's scan against `dd bs=4M of=/dev/null` over the same disk image in the page cache: a version 4
# image of GROUPS groups of four channels (each nearly full), the first two re-initialised over an older
# recording, two more groups never used (zeros). Both commands are timed whole with hyperfine; the scan's
# own throughput comes from the carve's summary (scanSeconds, bytesRead), its peak memory from GNU time.
#
# usage: bench/carve_vs_dd.sh [ORVANTO_CLI] [GROUPS]
#   ORVANTO_CLI defaults to build/src/cli/orvanto-cli; GROUPS defaults to 8 (a 1.3 GB image).
# Needs hyperfine, python3 and /usr/bin/time.
set -euo pipefail

cli=${1:-build/src/cli/orvanto-cli}
groups=${2:-8}
for tool in hyperfine python3 /usr/bin/time "$cli"; do
  command -v "$tool" >/dev/null || { echo "carve_vs_dd: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" mkdemo "$work" --disk v4 --groups "$groups" --seconds 155 --overwritten 2 >/dev/null
image=$work/disk-v4.img
cat "$image" >/dev/null  # into the page cache
bytes=$(stat -c %s "$image")

hyperfine --warmup 2 --runs 10 --export-json "$work/times.json" --prepare "rm -rf $work/out" \
  -n "dd bs=4M" "dd if=$image of=/dev/null bs=4M status=none" \
  -n "disk carve" "$cli disk carve $image $work/out >/dev/null 2>&1"

for run in 1 2 3 4 5 6 7; do
  rm -rf "$work/out"
  "$cli" --json disk carve "$image" "$work/out" 2>/dev/null | tail -1 >>"$work/scans.jsonl"
done
rm -rf "$work/out"
/usr/bin/time -f "%M" -o "$work/rss" "$cli" disk carve "$image" "$work/out" >/dev/null 2>&1

python3 - "$work/times.json" "$work/scans.jsonl" "$work/rss" "$bytes" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
dd, carve = results[0], results[1]
scans = [json.loads(line) for line in open(sys.argv[2])]
rss_kb = int(open(sys.argv[3]).read().split()[-1])
image = int(sys.argv[4])
mib = 1 << 20
dd_rate = image / dd["median"] / mib
scan_rate = statistics.median(s["bytesRead"] / s["scanSeconds"] for s in scans) / mib
cpu = lambda r: r["user"] + r["system"]
s = scans[-1]
print(f"image: {image / 1e9:.2f} GB, {s['gops']} GOPs ({s['indexed']} indexed, {s['recovered']} recovered, {s['damaged']} damaged)")
print(f"dd bs=4M:   {dd['median'] * 1000:.0f} ms median wall, {cpu(dd) * 1000:.0f} ms CPU: {dd_rate:.0f} MiB/s")
print(f"disk carve: {carve['median'] * 1000:.0f} ms median wall, {cpu(carve) * 1000:.0f} ms CPU (start-up, scan, "
      f"recovered files, carve.json and sums)")
print(f"the scan alone: {scan_rate:.0f} MiB/s median of {len(scans)}: {scan_rate / dd_rate:.2f}x dd's throughput")
print(f"peak resident memory of the carve: {rss_kb / 1024:.1f} MiB")
PY
