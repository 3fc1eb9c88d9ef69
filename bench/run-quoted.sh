#!/usr/bin/env bash
# Runs, one after another, every benchmark bench/README.md quotes, each pinned
# to two cores (CORES, "4,5" unless given), and prints the load average
# before each: the README's tables are one run of this.
#
# LOAD=N (0 unless given) keeps N busy processes running for the whole run,
# free to run on any core, so that a quiet machine is loaded as a shared one
# is; they stop when the run ends.
#
#   scripts/build --bench && LOAD=8 bench/run-quoted.sh > run.txt 2>&1
set -uo pipefail
cd "$(dirname "$0")/../build/bench/bench" || { echo "build the benchmarks first: scripts/build --bench" >&2; exit 2; }
cores=${CORES:-4,5}
load=${LOAD:-0}
case $load in ''|*[!0-9]*) echo "LOAD must be a whole number: $load" >&2; exit 2 ;; esac
spinners=()
stop_spinners() { ((${#spinners[@]})) && kill "${spinners[@]}" 2>/dev/null; wait 2>/dev/null; }
trap stop_spinners EXIT
if ((load > 0)); then
    # Free to run on any core, the pinned ones too, as other people's work
    # on a shared machine is.
    for ((i = 0; i < load; i++)); do sh -c 'while :; do :; done' & spinners+=($!); done
    sleep 60  # the load average catches up
fi
run() {
    echo "### $(date -u +%H:%M:%S) load $(cut -d' ' -f1-3 /proc/loadavg): taskset -c $cores $*"
    taskset -c "$cores" "$@"
}
run ./appapi/bench_appapi --benchmark_filter=Paired
run ./localdb/bench_localdb --benchmark_filter=OverRaw
run ./concurrency/bench_multicast --benchmark_filter=Over
run ./persistence/bench_persistence --benchmark_filter=BatchingOverBare
run ./transcripts/bench_transcripts --benchmark_filter=Beside
run ./startup/bench_startup --benchmark_filter='Cold|Warm'
run ./startup/bench_startup --starts=5 --benchmark_filter=SignedIn
run ./startup/bench_startup --starts=5 --calls=10000 --benchmark_filter=SignedIn
run ./concurrency/bench_synchronized --benchmark_filter=Over
run ./crypto/bench_crypto --benchmark_filter=Over
run ./recordings/bench_recordings --calls=10000
run ./recordings/bench_recordings --calls=20000 --benchmark_filter=/20000
run ./recordingslist/bench_recordings_list
run ./recordings/bench_library_scroll --calls=1000
run ./recordings/bench_library_scroll --calls=10000
run ./playback/bench_playback --minutes=10 --benchmark_filter=FirstWaveform
run ./playback/bench_player_open --minutes=10
run ./playback/bench_playback --minutes=60 --benchmark_filter=FirstWaveform
run ./playback/bench_player_open --minutes=60
echo "### $(date -u +%H:%M:%S) load $(cut -d' ' -f1-3 /proc/loadavg): done"
