#!/usr/bin/env bash
# Measures the launcher as a member runs it (built as a member gets it: optimised, with a
# static core, in build/bench), against the stand-in service and connector under a
# virtual X display with Qt's software renderer, and prints one table:
#   - start to first drawn frame and peak memory up to it, the median of several runs,
#     side by side with a bare Qt Quick window built in the same tree (tools/barewindow:
#     a 1080 x 700 window in #050607 with one text), every run with a fresh user folder;
#   - the launcher's CPU over an idle spell at the lobby, in a connected session, and in
#     that session with the spectating viewer open at its fastest pace (a frame every
#     5 s from the stand-in seat), beside the bare window's;
#   - a long session: 8 hours of a connected session's heartbeats, billed-time refreshes,
#     control-socket pings, marker polls, time checks (one every 10 minutes) and ledger
#     entries, lived through with the session's periodic timings divided by the shrink
#     factor (and the stand-in billing as fast); resident memory, heap, descriptors,
#     threads, UI timers and live QObjects after a 30-minute warm-up and at the end, and
#     the ledger's bytes per hour;
#   - many sessions: cycles of connect, billing, the service's end (an operator's end
#     through the stand-in's console) and the member's reconnect from the server-ended
#     notice, with the same counts after the warm-up cycles and at the end, and the
#     launcher's own latency at each step, from stamps the stand-ins and the launcher
#     take on one monotonic clock, with the stand-ins answering at once;
#   - the viewer: the cost per frame of fetching, verifying, decrypting and decoding a
#     watch frame from the stand-in seat, against a plain decode of the same JPEG.
# The machine's other load shows in the time figures (the table prints it): quote the
# ratios, and run it again when the spread is wide.
# Environment: KAVNIR_BENCH_RUNS (default 5), KAVNIR_BENCH_IDLE_SECONDS (60),
# KAVNIR_BENCH_SHRINK (120: 8 hours in 4 minutes), KAVNIR_BENCH_CYCLES (100),
# KAVNIR_BENCH_WARMUP_CYCLES (10), KAVNIR_BENCH_FRAMES (300), KAVNIR_BUILD_JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${KAVNIR_BENCH_RUNS:-5}
idle_seconds=${KAVNIR_BENCH_IDLE_SECONDS:-60}
shrink=${KAVNIR_BENCH_SHRINK:-120}
cycles=${KAVNIR_BENCH_CYCLES:-100}
warmup_cycles=${KAVNIR_BENCH_WARMUP_CYCLES:-10}
frames=${KAVNIR_BENCH_FRAMES:-300}
viewer_interval=5
session_hours=8
warmup_minutes=30
timecheck_minutes=10
build=build/bench
bin=$build/bin

bash scripts/build.sh bench kavnir_launcher kavnir_bench_launcher kavnir_bare_window \
    kavnir_bench_viewer kavnir_standin_service kavnir_standin_connector kavnir_standin_certs \
    >/dev/null
for tool in Xvfb /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
cache_value() { awk -F= -v key="$1" 'index($1, key ":") == 1 { print $2 }' "$build/CMakeCache.txt"; }
build_described="$build ($(cache_value CMAKE_BUILD_TYPE), shared core $(cache_value KAVNIR_SHARED_LIBS))"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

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
fail() {
    echo "bench: $*" >&2
    [ -f "$work/driven.err" ] && tail -n 20 "$work/driven.err" >&2
    exit 1
}

# A virtual display of our own; Xvfb picks a free display number and reports it.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
started_pids+=($!)
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software

source scripts/standin.sh

# A new user each time: fresh per-user folders for the settings, the launch counter, the
# ledger's files and the caches (the QML disk cache included).
home=$work/home
fresh_home() {
    rm -rf "$home"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
    export XDG_RUNTIME_DIR="$home/runtime"
}

# Rows of the table, in order: label, launcher, reference, ratio, target (tab-separated).
rows=$work/rows
: >"$rows"
row() { printf '%s\t%s\t%s\t%s\t%s\n' "$1" "${2:-}" "${3:-}" "${4:-}" "${5:-}" >>"$rows"; }

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The 95th percentile by nearest rank.
p95() { sort -n | awk '{ v[NR] = $1 } END { i = int(NR * 0.95 + 0.999); print v[i < 1 ? 1 : i] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? sprintf("%.2f", a / b) : "-") }'; }

# ---- Start-up -----------------------------------------------------------------------

# One start: prints the milliseconds from the start to the first frame and the peak
# resident memory in KiB.
measure_start() {
    local program=$1 before frame
    fresh_home
    before=$(date +%s%N)
    KAVNIR_REPORT_FIRST_FRAME=1 /usr/bin/time -f '%M' -o "$work/rss" "$program" \
        >"$work/start.out" 2>"$work/start.err" || true
    frame=$(awk '$1 == "first-frame-epoch-ns" { print $2 }' "$work/start.out")
    [ -n "$frame" ] || { cat "$work/start.err" >&2; fail "$program drew no frame"; }
    echo "$(((frame - before) / 1000000)) $(tail -n 1 "$work/rss")"
}

start_standin "$build" "$work/standin.out"
started_pids+=("$standin_pid")

echo "bench: $runs starts of each, in turn, after one warm-up" >&2
measure_start "$bin/kavnir_launcher" >/dev/null
measure_start "$bin/kavnir_bare_window" >/dev/null
: >"$work/launcher.starts"
: >"$work/bare.starts"
for _ in $(seq "$runs"); do
    measure_start "$bin/kavnir_launcher" >>"$work/launcher.starts"
    measure_start "$bin/kavnir_bare_window" >>"$work/bare.starts"
done
column_of() { awk -v c="$2" '{ print $c }' "$1"; }
spread() { column_of "$1" "$2" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }
launcher_ms=$(column_of "$work/launcher.starts" 1 | median)
bare_ms=$(column_of "$work/bare.starts" 1 | median)
launcher_kib=$(column_of "$work/launcher.starts" 2 | median)
bare_kib=$(column_of "$work/bare.starts" 2 | median)
row "start to first frame (median of $runs)" "$launcher_ms ms" "$bare_ms ms bare" \
    "$(ratio "$launcher_ms" "$bare_ms")" "<= 1.3"
row "  range of the runs (ms)" "$(spread "$work/launcher.starts" 1)" "$(spread "$work/bare.starts" 1)"
row "peak memory to first frame" "$(awk -v k="$launcher_kib" 'BEGIN { printf "%.1f MiB", k / 1024 }')" \
    "$(awk -v k="$bare_kib" 'BEGIN { printf "%.1f MiB bare", k / 1024 }')" \
    "$(ratio "$launcher_kib" "$bare_kib")" "<= 1.3"

# ---- The driven launcher ------------------------------------------------------------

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

# The driven launcher takes its steps on standard input and answers each on standard
# output (tools/benchlauncher/benchdriver.h). Extra environment goes in as arguments.
start_driven() {
    fresh_home
    # Without the descriptors of the seat's and the operator's input, which would count
    # as its own.
    coproc DRIVEN { exec env "$@" "$bin/kavnir_bench_launcher" 2>"$work/driven.err" 7>&- 8>&-; }
    driven_pid=$DRIVEN_PID
    started_pids+=("$driven_pid")
}
send() { printf '%s\n' "$@" >&"${DRIVEN[1]}"; }
# Sets reply; no subshell, which would not see the coprocess's pipes.
receive() {
    reply=
    read -r -t 120 reply <&"${DRIVEN[0]}" || true
}
step() {
    send "$@"
    receive
}
expect() { [ "${reply%% *}" = "$1" ] || fail "$2: ${reply:-no answer}"; }
stop_driven() {
    # The stand-in connector is the driven launcher's child; it goes with it.
    local connector_pids pid
    connector_pids=$(pgrep -P "$driven_pid" || true)
    send quit || true
    for pid in $connector_pids; do
        kill "$pid" 2>/dev/null || true
    done
    wait "$driven_pid" 2>/dev/null || true
}
log_in() {
    step login demo1234 demo5678
    expect lobby login
    # Let the lobby's transitions and first requests settle.
    sleep 5
}
# The value of "name=value" in a stats reply.
count_of() { tr ' ' '\n' <<<"$1" | awk -v key="$2" 'index($0, key "=") == 1 { print substr($0, length(key) + 2) }'; }

start_driven
"$bin/kavnir_bare_window" 2>/dev/null &
bare_pid=$!
started_pids+=("$bare_pid")

echo "bench: logging the demo member in" >&2
log_in
echo "bench: ${idle_seconds} s idle at the lobby" >&2
read -r lobby_cpu bare_cpu_lobby < <(measure_idle_cpu "$driven_pid" "$bare_pid")

echo "bench: connecting to a stand-in seat" >&2
step connect
expect connected connect
sleep 5
echo "bench: ${idle_seconds} s idle in the connected session" >&2
read -r connected_cpu bare_cpu_connected < <(measure_idle_cpu "$driven_pid" "$bare_pid")

# The seat's frame endpoint in a process of its own, told its key on its standard input.
mkfifo "$work/seat.in"
exec 8<>"$work/seat.in"
"$bin/kavnir_bench_viewer" seat <&8 >"$work/seat.out" 2>"$work/seat.err" &
started_pids+=($!)
secret=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
printf 'bench-grant bench-viewer %s 960 540 45\n' "$secret" >&8
for _ in $(seq 100); do
    [ -s "$work/seat.out" ] && break
    sleep 0.1
done
read -r _ seat_port seat_pin frame_bytes <"$work/seat.out" || fail "the bench seat did not start"
echo "bench: ${idle_seconds} s in the connected session with the viewer open" >&2
step watch "$seat_port $seat_pin bench-grant bench-viewer $secret $viewer_interval"
expect watching "opening the viewer"
read -r viewer_cpu bare_cpu_viewer < <(measure_idle_cpu "$driven_pid" "$bare_pid")
step unwatch
expect unwatched "closing the viewer"
exec 8>&-
stop_driven
kill "$bare_pid" "$standin_pid" 2>/dev/null || true

percent() { awk -v v="$1" 'BEGIN { printf "%.2f %%", v }'; }
row "CPU idle at the lobby (${idle_seconds} s)" "$(percent "$lobby_cpu")" "$(percent "$bare_cpu_lobby") bare" \
    "$(ratio "$lobby_cpu" "$bare_cpu_lobby")" "< 0.5 % of a core"
row "CPU connected, idle (${idle_seconds} s)" "$(percent "$connected_cpu")" \
    "$(percent "$bare_cpu_connected") bare" "$(ratio "$connected_cpu" "$bare_cpu_connected")" "< 0.5 % of a core"
row "CPU connected, viewer every ${viewer_interval} s (${idle_seconds} s)" "$(percent "$viewer_cpu")" \
    "$(percent "$connected_cpu") no viewer" "$(ratio "$viewer_cpu" "$connected_cpu")"

# ---- Counts before and after --------------------------------------------------------

ledger_bytes() { cat "$home/data/KAVNIR/logs/"* 2>/dev/null | wc -c; }
# Rows of the counts between two stats replies. Memory that grows is the process's own
# (anonymous) memory and the allocator's heap; the total resident size also holds pages
# of the libraries, which the system drops and brings back as it needs. Threads that grow
# are the launcher's own: pool workers come and go with the work at hand.
count_rows() {
    local before=$1 after=$2 name label target
    mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
    growth() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f MiB", (b - a) / 1024 }'; }
    for name in rss_kib anon_kib heap_kib; do
        case $name in
        rss_kib) label="resident memory, all" target= ;;
        anon_kib) label="resident memory, own (anonymous)" target="growth <= 2 MiB" ;;
        heap_kib) label="heap in use" target="growth <= 2 MiB" ;;
        esac
        row "  $label" "$(mib "$(count_of "$after" $name)")" "$(mib "$(count_of "$before" $name)")" \
            "$(growth "$(count_of "$before" $name)" "$(count_of "$after" $name)")" "$target"
    done
    for name in fds threads own_threads timers objects ledger_entries; do
        case $name in
        fds) label="open file descriptors" target="the same" ;;
        threads) label="threads, all" target= ;;
        own_threads) label="threads, not pool workers" target="the same" ;;
        timers) label="timers on the UI thread" target="the same" ;;
        objects) label="live QObjects" target= ;;
        ledger_entries) label="ledger entries in memory (at most 500)" target= ;;
        esac
        row "  $label" "$(count_of "$after" $name)" "$(count_of "$before" $name)" \
            "$(($(count_of "$after" $name) - $(count_of "$before" $name)))" "$target"
    done
    local detail
    for detail in timer_owners descriptor_kinds; do
        echo "bench: $detail after the warm-up: $(count_of "$before" $detail)" >&2
        echo "bench: $detail at the end: $(count_of "$after" $detail)" >&2
    done
}

# ---- A long session -----------------------------------------------------------------

session_seconds=$((session_hours * 3600))
real_seconds=$(awk -v s="$session_seconds" -v f="$shrink" 'BEGIN { printf "%.0f", s / f }')
echo "bench: a ${session_hours} h session in ${real_seconds} s (session timings / $shrink)" >&2
# The stand-in bills as fast as the session runs.
KAVNIR_STANDIN_MINUTES_PER_SECOND=$(awk -v f="$shrink" 'BEGIN { print f / 60 }') \
    start_standin "$build" "$work/standin.out"
started_pids+=("$standin_pid")
start_driven KAVNIR_BENCH_SHRINK="$shrink"
log_in
step connect
expect connected "connect for the long session"
session_started=$(date +%s%N)
check_every=$(awk -v m="$timecheck_minutes" -v f="$shrink" 'BEGIN { printf "%.3f", m * 60 / f }')
checks=$((session_hours * 60 / timecheck_minutes))
warmup_checks=$((warmup_minutes / timecheck_minutes))
# The counts are taken just before a time check, once the last check's toast has
# gone: the same moment of the same state at the warm-up and at the end.
for check in $(seq "$checks"); do
    sleep "$check_every"
    if ((check == warmup_checks)); then
        step stats
        expect stats "counting after the warm-up"
        session_warm=$reply
        ledger_warm=$(ledger_bytes)
        warm_at=$(date +%s%N)
    fi
    if ((check % 2)); then step timecheck; else step "timecheck elapsed"; fi
    expect checked "time check $check"
done
sleep "$check_every"
step stats
expect stats "counting at the end of the long session"
session_end=$reply
ledger_end=$(ledger_bytes)
session_ended=$(date +%s%N)
stop_driven
kill "$standin_pid" 2>/dev/null || true
lived_hours=$(awk -v ns="$((session_ended - session_started))" -v f="$shrink" \
    'BEGIN { printf "%.1f", ns / 1e9 * f / 3600 }')
row "long session: ${lived_hours} h lived in $(((session_ended - session_started) / 1000000000)) s, session timings / $shrink" \
    "end" "after warm-up" "change"
count_rows "$session_warm" "$session_end"
row "  ledger written per session hour" "$(awk -v b="$((ledger_end - ledger_warm))" \
    -v ns="$((session_ended - warm_at))" -v f="$shrink" \
    'BEGIN { printf "%.0f bytes", b / (ns / 1e9 * f / 3600) }')"

# ---- Many sessions ------------------------------------------------------------------

echo "bench: $warmup_cycles + $cycles cycles of connect, billing, end and reconnect" >&2
mkfifo "$work/operator"
exec 7<>"$work/operator"
KAVNIR_STANDIN_STAMPS=1 start_standin "$build" "$work/standin.out" "$work/operator"
started_pids+=("$standin_pid")
# A connector that answers at once, noting when it writes its first-frame line.
cat >"$work/scenario" <<EOF
out KAVNIR_EVENT:PROCESS_READY
write zzzstart.txt started
stamp $work/connector.stamps first-frame
out KAVNIR_EVENT:FIRST_FRAME
out KAVNIR_EVENT:VISUAL_OK|0|picture confirmed
write success.txt ok
serve
EOF
: >"$work/connector.stamps"
start_driven KAVNIR_STANDIN_SCENARIO="$work/scenario"
log_in
: >"$work/latency.launch"
: >"$work/latency.ready"
: >"$work/latency.end"
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", (b - a) / 1e6 }'; }
# The stand-in's stamp of the first request line matching a pattern after a line number.
standin_stamp() { tail -n +"$(($1 + 1))" "$work/standin.out" | awk -v p="$2" '$0 ~ p { print substr($1, 2); exit }'; }
for cycle in $(seq $((warmup_cycles + cycles))); do
    mark=$(wc -l <"$work/standin.out")
    if ((cycle == 1)); then step connect; else step reconnect; fi
    expect connected "cycle $cycle: connect"
    connector_started=${reply#* }
    send await-end
    echo "end demo1234" >&7
    receive
    expect ended "cycle $cycle: the service's end"
    notice_drawn=${reply#* }
    if ((cycle == warmup_cycles)); then
        # The notice's own transitions end first, as they do at the end.
        sleep 2
        step stats
        expect stats "counting after the warm-up cycles"
        cycles_warm=$reply
    fi
    ((cycle > warmup_cycles)) || continue
    seat_reply=$(standin_stamp "$mark" 'op=start ')
    ready_sent=$(standin_stamp "$mark" 'op=ready ')
    end_sent=$(standin_stamp "$mark" 'operator end ')
    first_frame=$(tail -n 1 "$work/connector.stamps" | awk '{ print $2 }')
    [ -n "$seat_reply" ] && [ -n "$ready_sent" ] && [ -n "$end_sent" ] && [ -n "$first_frame" ] &&
        [ "$connector_started" != 0 ] || fail "cycle $cycle: a stamp is missing"
    ms_between "$seat_reply" "$connector_started" >>"$work/latency.launch"
    ms_between "$first_frame" "$ready_sent" >>"$work/latency.ready"
    ms_between "$end_sent" "$notice_drawn" >>"$work/latency.end"
done
sleep 2
step stats
expect stats "counting after the cycles"
cycles_end=$reply
step ledger-entry-cost
expect ledger-entry-us "timing a ledger entry"
read -r _ entry_us _ entries_kept <<<"$reply"
stop_driven
kill "$standin_pid" 2>/dev/null || true
row "many sessions: $cycles cycles after $warmup_cycles" "end" "after warm-up" "change"
count_rows "$cycles_warm" "$cycles_end"
latency_row() {
    row "  $1" "$(median <"$2") ms median" "$(p95 <"$2") ms p95" "" "p95 <= 20 ms"
}
latency_row "seat reply -> connector process started" "$work/latency.launch"
latency_row "first-frame line -> ready request sent" "$work/latency.ready"
latency_row "service's end -> end notice drawn" "$work/latency.end"
row "  UI thread per ledger entry, $entries_kept entries kept" \
    "$(awk -v us="$entry_us" 'BEGIN { printf "%.2f ms", us / 1000 }')"

# ---- The viewer ---------------------------------------------------------------------

echo "bench: $frames watch frames, then as many plain decodes" >&2
read -r _ _ _ _ bytes _ viewer_cpu_us _ viewer_wall_us _ floor_cpu_us _ floor_wall_us \
    < <("$bin/kavnir_bench_viewer" frames "$frames") || fail "the viewer benchmark failed"
row "viewer: $frames frames of 960x540 at quality 45 ($((bytes / 1024)) KiB)" "viewer" "decode only" "ratio"
us_ms() { awk -v us="$1" 'BEGIN { printf "%.2f ms", us / 1000 }'; }
row "  CPU per frame: fetch, verify, decrypt, decode" "$(us_ms "$viewer_cpu_us")" "$(us_ms "$floor_cpu_us")" \
    "$(ratio "$viewer_cpu_us" "$floor_cpu_us")" "<= 1.3"
row "  wall time per frame (the seat answers at once)" "$(us_ms "$viewer_wall_us")" \
    "$(us_ms "$floor_wall_us")" "$(ratio "$viewer_wall_us" "$floor_wall_us")"

# ---- The table ----------------------------------------------------------------------

echo "measured: $build_described, Xvfb with Qt's software renderer"
echo "load average (1, 5, 15 min): $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after; $(nproc) cores"
awk -F'\t' 'BEGIN { printf "%-62s %16s %20s %10s  %s\n", "", "launcher", "reference", "ratio", "target" }
    { printf "%-62s %16s %20s %10s  %s\n", $1, $2, $3, $4, $5 }' "$rows"
