#!/usr/bin/env bash
# Orvanto's one entry point: setup | build | test | demo | bench | package | fuzz [SECONDS] | fuzz-corpus
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${JOBS:-2}

# Debian 12 packages the build, the tests and the demo need.
PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev libgl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libsdl2-dev zlib1g-dev libssl-dev
  libcli11-dev nlohmann-json3-dev fonts-liberation tzdata
  ffmpeg libspandsp-dev xvfb xauth hyperfine
  dpkg-dev shared-mime-info desktop-file-utils
)

log() { printf '== %s\n' "$*" >&2; }

cmd_setup() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  log "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DORVANTO_WERROR=ON "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$JOBS"
}

cmd_build() {
  configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

run_tests() {
  local dir=$1
  # Widgets render offscreen and sound goes to SDL's dummy driver, display or not.
  (cd "$dir" && QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ctest --output-on-failure -j "$JOBS" --timeout 900)
}

cmd_test() {
  cmd_setup
  cmd_build
  log "tests"
  run_tests build
  log "AddressSanitizer + UndefinedBehaviorSanitizer build"
  configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANTO_SANITIZE='address;undefined' -DORVANTO_BENCH=OFF
  log "tests under AddressSanitizer + UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests build-asan
  log "ThreadSanitizer build of the tests that start threads"
  # Every test binary whose code starts a thread: the player's thread, the workers, the evidence export's
  # reader, the disk copy, the carve, the sound output.
  local threaded=(playback/playback_tests player/player_tests viewer/viewer_tests display/display_tests
    evidence/evidence_tests diskbackup/diskbackup_tests foundation/tests_foundation platform/tests_platform
    recovery/recovery_tests media/tests_media)
  if [ ! -f build-tsan/build.ninja ]; then
    cmake -S "$ROOT" -B build-tsan -G Ninja -DORVANTO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DORVANTO_SANITIZE=thread -DORVANTO_GUI=OFF -DORVANTO_BENCH=OFF >/dev/null
  fi
  cmake --build build-tsan -j "$JOBS" --target "${threaded[@]##*/}"
  log "those tests under ThreadSanitizer"
  local t
  for t in "${threaded[@]}"; do
    log "  $t"
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      "build-tsan/tests/$t"
  done
}

cmd_demo() {
  cmd_setup
  cmd_build
  local viewer=build/src/app/orvanto
  local sample=build/demo/sample.backupdb
  log "making a 4-channel sample with sound and events: $sample"
  rm -f "$sample"  # mkdemo writes new files only
  build/src/cli/orvanto-cli mkdemo build/demo --channels 4 --events --seconds 120 >/dev/null
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$viewer" "$@" "$sample"
  fi
  log "no display: playing it under xvfb-run, screenshot in build/demo.png"
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s '-screen 0 1280x1024x24' \
    "$viewer" --screenshot "$ROOT/build/demo.png" --screenshot-delay 4000 "$@" "$sample" >/dev/null
  log "wrote build/demo.png"
}

cmd_bench() {
  cmd_setup
  cmd_build
  local found=0
  for b in build/bench/bench_*; do
    [ -x "$b" ] || continue
    found=1
    log "$b"
    "$b" "$@"
  done
  [ $found -eq 1 ] || log "no benchmarks built"
}

# The Debian package of the release build (build/orvanto_VERSION_ARCH.deb), then the package's checks.
cmd_package() {
  cmd_setup
  cmd_build
  (cd build && cpack -G DEB)
  log "$(ls build/orvanto_*.deb)"
  (cd build && ctest --output-on-failure -R DebPackageTest)
}

FUZZ_TARGETS=(fuzz_backup fuzz_decode fuzz_recdb_dat fuzz_recdb_disk fuzz_verify fuzz_carve)

# The libFuzzer targets and the seed tools, with clang, AddressSanitizer and UndefinedBehaviorSanitizer.
build_fuzz() {
  if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTO_FUZZ=ON \
      -DORVANTO_SANITIZE='address;undefined' -DORVANTO_GUI=OFF -DORVANTO_BENCH=OFF >/dev/null
  fi
  cmake --build build-fuzz -j "$JOBS" --target "${FUZZ_TARGETS[@]}" fuzz_seeds orvanto-cli
}

cmd_fuzz_corpus() {
  cmd_setup
  build_fuzz
  log "seed corpus from mkdemo: tests/fuzz/corpus"
  tests/fuzz/make_corpus.sh build-fuzz/src/cli/orvanto-cli build-fuzz/tests/fuzz/fuzz_seeds
}

# Runs each target for SECONDS from the committed seeds and the inputs of faults found before
# (tests/fuzz/regressions/, run first); the grown corpus stays in build-fuzz/corpus/. Prints each target's
# executions, coverage and crashes with the command that reproduces each.
cmd_fuzz() {
  local seconds=${1:-600}
  cmd_setup
  build_fuzz
  local failed=0
  for t in "${FUZZ_TARGETS[@]}"; do
    local work=build-fuzz/corpus/$t crashes=build-fuzz/crashes/$t out=build-fuzz/fuzz-$t.log
    rm -rf "$crashes"
    mkdir -p "$work" "$crashes"
    log "$t: ${seconds} s"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "build-fuzz/tests/fuzz/$t" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work" "tests/fuzz/corpus/$t" $(ls -d "tests/fuzz/regressions/$t" 2>/dev/null) \
      >"$out" 2>&1 || true
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out" | tail -1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9]*[a-zA-Z]*' "$out" | tail -1 || true)
    printf '%-16s executions %-10s %s\n' "$t" "${runs:-?}" "${cov:-(no coverage line: see $out)}"
    for crash in "$crashes"/*; do
      [ -e "$crash" ] || continue
      failed=1
      printf '  CRASH %s\n    reproduce: build-fuzz/tests/fuzz/%s %s\n' "$crash" "$t" "$crash"
      grep -m1 -E 'ERROR: |runtime error|fuzz harness:' "$out" | sed 's/^/    /' || true
    done
  done
  return $failed
}

case "${1:-}" in
  setup) shift; cmd_setup "$@" ;;
  build) shift; cmd_setup; cmd_build "$@" ;;
  test) shift; cmd_test "$@" ;;
  demo) shift; cmd_demo "$@" ;;
  bench) shift; cmd_bench "$@" ;;
  package) shift; cmd_package "$@" ;;
  fuzz) shift; cmd_fuzz "$@" ;;
  fuzz-corpus) shift; cmd_fuzz_corpus "$@" ;;
  *) echo "usage: ./run.sh setup|build|test|demo|bench|package|fuzz [SECONDS]|fuzz-corpus" >&2; exit 2 ;;
esac
