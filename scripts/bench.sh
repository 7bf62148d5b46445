#!/usr/bin/env bash
# Measures the launcher as a new user runs it, side by side with a bare Qt Quick window
# built in the same tree (tools/barewindow: a 1080 x 700 window in #050607 with one
# text), under a virtual X display with Qt's software renderer:
#   - start to first drawn frame and peak memory up to it, the median of several runs of
#     each, taken in turn, every run with a fresh per-user folder;
#   - the launcher's CPU over an idle spell at the lobby after login and in a connected
#     session, against the stand-in service and connector, beside the bare window's.
# Prints one table with the ratios and the targets. The machine's other load shows in
# the figures: quote the ratios, run it again when the spread is wide.
# Environment: KAVNIR_BENCH_RUNS (default 5), KAVNIR_BENCH_IDLE_SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${KAVNIR_BENCH_RUNS:-5}
idle_seconds=${KAVNIR_BENCH_IDLE_SECONDS:-60}
build=build/default
bin=$build/bin

bash scripts/build.sh default kavnir_launcher kavnir_bench_launcher kavnir_bare_window \
    kavnir_standin_service kavnir_standin_connector kavnir_standin_certs >/dev/null
for tool in Xvfb /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done

# The embedded browser's sandbox refuses to start for root (a container).
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

work=$(mktemp -d)
started_pids=()
cleanup() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    [ -n "${KAVNIR_BENCH_KEEP:-}" ] && echo "bench: kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

# A virtual display of our own; Xvfb picks a free display number and reports it.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
started_pids+=($!)
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software

source scripts/standin.sh
start_standin "$build" "$work/standin.out"
started_pids+=("$standin_pid")

# A new user each time: fresh per-user folders for the settings, the launch counter and
# the caches (the QML disk cache included).
fresh_home() {
    local home=$work/home
    rm -rf "$home"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
    export XDG_RUNTIME_DIR="$home/runtime"
}

# One start: prints the milliseconds from the start to the first frame and the peak
# resident memory in KiB.
measure_start() {
    local program=$1 before frame
    fresh_home
    before=$(date +%s%N)
    KAVNIR_REPORT_FIRST_FRAME=1 /usr/bin/time -f '%M' -o "$work/rss" "$program" \
        >"$work/start.out" 2>"$work/start.err" || true
    frame=$(awk '$1 == "first-frame-epoch-ns" { print $2 }' "$work/start.out")
    [ -n "$frame" ] || { echo "bench: $program drew no frame" >&2; cat "$work/start.err" >&2; exit 1; }
    echo "$(((frame - before) / 1000000)) $(tail -n 1 "$work/rss")"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "bench: $runs starts of each, in turn, after one warm-up" >&2
measure_start "$bin/kavnir_launcher" >/dev/null
measure_start "$bin/kavnir_bare_window" >/dev/null
: >"$work/launcher.starts"
: >"$work/bare.starts"
for _ in $(seq "$runs"); do
    measure_start "$bin/kavnir_launcher" >>"$work/launcher.starts"
    measure_start "$bin/kavnir_bare_window" >>"$work/bare.starts"
done

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() {
    # utime and stime; the command name in field 2 has no spaces for our programs.
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}
# The share of one core each process used over the idle spell, in per cent.
measure_idle_cpu() {
    local a0 b0 a1 b1
    a0=$(cpu_ticks "$1")
    b0=$(cpu_ticks "$2")
    sleep "$idle_seconds"
    a1=$(cpu_ticks "$1")
    b1=$(cpu_ticks "$2")
    awk -v a="$((a1 - a0))" -v b="$((b1 - b0))" -v hz="$ticks_per_second" -v s="$idle_seconds" \
        'BEGIN { printf "%.2f %.2f\n", 100 * a / hz / s, 100 * b / hz / s }'
}

# The driven launcher takes its steps on standard input and answers each on standard output.
fresh_home
coproc DRIVEN { exec "$bin/kavnir_bench_launcher" 2>"$work/driven.err"; }
driven_pid=$DRIVEN_PID
started_pids+=("$driven_pid")
"$bin/kavnir_bare_window" 2>/dev/null &
bare_pid=$!
started_pids+=("$bare_pid")

# Sets reply; no subshell, which would not see the coprocess's pipes.
step() {
    reply=
    printf '%s\n' "$@" >&"${DRIVEN[1]}"
    read -r -t 120 reply <&"${DRIVEN[0]}" || true
}

echo "bench: logging the demo member in" >&2
step login demo1234 demo5678
[ "$reply" = lobby ] || { echo "bench: login: ${reply:-no answer}" >&2; cat "$work/driven.err" >&2; exit 1; }
# Let the lobby's transitions and first requests settle before the spell.
sleep 5
echo "bench: ${idle_seconds} s idle at the lobby" >&2
read -r lobby_cpu bare_cpu_lobby < <(measure_idle_cpu "$driven_pid" "$bare_pid")

echo "bench: connecting to a stand-in seat" >&2
step connect
[ "$reply" = connected ] || { echo "bench: connect: ${reply:-no answer}" >&2; cat "$work/driven.err" >&2; exit 1; }
sleep 5
echo "bench: ${idle_seconds} s idle in the connected session" >&2
read -r connected_cpu bare_cpu_connected < <(measure_idle_cpu "$driven_pid" "$bare_pid")
# The stand-in connector is the driven launcher's child; it goes with it.
connector_pids=$(pgrep -P "$driven_pid" || true)
printf 'quit\n' >&"${DRIVEN[1]}" || true
for pid in $connector_pids; do
    kill "$pid" 2>/dev/null || true
done

launcher_ms=$(awk '{ print $1 }' "$work/launcher.starts" | median)
bare_ms=$(awk '{ print $1 }' "$work/bare.starts" | median)
launcher_kib=$(awk '{ print $2 }' "$work/launcher.starts" | median)
bare_kib=$(awk '{ print $2 }' "$work/bare.starts" | median)
spread() { awk -v c="$2" '{ print $c }' "$1" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }

awk -v lms="$launcher_ms" -v bms="$bare_ms" -v lkib="$launcher_kib" -v bkib="$bare_kib" \
    -v lspread="$(spread "$work/launcher.starts" 1)" -v bspread="$(spread "$work/bare.starts" 1)" \
    -v lobby="$lobby_cpu" -v blobby="$bare_cpu_lobby" \
    -v conn="$connected_cpu" -v bconn="$bare_cpu_connected" -v runs="$runs" -v secs="$idle_seconds" '
function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
BEGIN {
    printf "%-34s %14s %14s %7s  %s\n", "", "launcher", "bare window", "ratio", "target"
    printf "%-34s %11.0f ms %11.0f ms %7s  %s\n", "start to first frame (median of " runs ")", lms, bms, ratio(lms, bms), "<= 1.3"
    printf "%-34s %14s %14s\n", "  range of the runs (ms)", lspread, bspread
    printf "%-34s %10.1f MiB %10.1f MiB %7s  %s\n", "peak memory to first frame", lkib / 1024, bkib / 1024, ratio(lkib, bkib), "<= 1.3"
    printf "%-34s %12.2f %% %12.2f %% %7s  %s\n", "CPU idle at the lobby (" secs " s)", lobby, blobby, ratio(lobby, blobby), "< 0.5 % of a core"
    printf "%-34s %12.2f %% %12.2f %% %7s  %s\n", "CPU connected, idle (" secs " s)", conn, bconn, ratio(conn, bconn), "< 0.5 % of a core"
}'
