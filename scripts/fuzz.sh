#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer: one target of tests/fuzz (its name
# without "fuzz_") or all of them, each for the given number of seconds (default 60).
#   scripts/fuzz.sh [target|all] [seconds]
# Builds the fuzz preset (clang) in build/fuzz. Inputs that reach further collect in
# build/fuzz/corpus/<target>; the checked-in seeds and regression inputs are read, never
# changed. A finding is written to build/fuzz/findings/<target>/: once the fault is
# mended, copy it into tests/fuzz/regressions/<target>/, which the unit tests replay.
# KAVNIR_FUZZ_JOBS sets the build's parallel jobs (default 3), KAVNIR_FUZZ_WORKERS the
# fuzzing processes per target (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
seconds=${2:-60}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed (scripts/setup.sh installs it); nothing fuzzed"
    exit 0
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${KAVNIR_FUZZ_JOBS:-3}"

targets=()
if [ "$which" = all ]; then
    for source in tests/fuzz/fuzz_*.cpp; do
        name=$(basename "$source" .cpp)
        targets+=("${name#fuzz_}")
    done
else
    [ -f "tests/fuzz/fuzz_$which.cpp" ] || { echo "fuzz: no target $which" >&2; exit 2; }
    targets=("$which")
fi

# Every run has a per-user folder of its own, as the tests do.
home=build/fuzz/home
rm -rf "$home"
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME="$PWD/$home/config" XDG_DATA_HOME="$PWD/$home/data"
export XDG_CACHE_HOME="$PWD/$home/cache" XDG_RUNTIME_DIR="$PWD/$home/runtime"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

workers=${KAVNIR_FUZZ_WORKERS:-1}
parallel=()
[ "$workers" -gt 1 ] && parallel=(-workers="$workers" -jobs="$workers")

status=0
for name in "${targets[@]}"; do
    corpus=build/fuzz/corpus/$name
    findings=build/fuzz/findings/$name
    log=build/fuzz/$name.log
    mkdir -p "$corpus" "$findings"
    seeds=("tests/fuzz/corpus/$name")
    [ -d "tests/fuzz/regressions/$name" ] && seeds+=("tests/fuzz/regressions/$name")
    echo "== fuzz_$name for $seconds s"
    result=0
    "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "${parallel[@]}" \
        "$corpus" "${seeds[@]}" >"$log" 2>&1 || result=$?
    grep -E '^stat::number_of_executed_units|^stat::new_units_added|^Done [0-9]+ runs' "$log" || true
    if [ "$result" -ne 0 ] || ls "$findings"/* >/dev/null 2>&1; then
        grep -E 'fuzz property broken|ERROR: |SUMMARY: ' "$log" | head -n 5 || true
        echo "fuzz_$name: finding kept in $findings (log: $log)"
        status=1
    fi
done
exit $status
