#!/usr/bin/env bash
# Sets the machine up when needed, builds, starts the stand-in service with the demo
# fixture on a free loopback port, and starts the launcher pointed at it. The stand-in
# stops when the launcher exits.
# Arguments go to the launcher: --screenshot FILE saves a PNG of the window once shown.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Only what the run needs: the launcher, the stand-in service with its certificates and
# the stand-in connector; the tests and the Windows test programs are left for test.sh.
bash scripts/build.sh default kavnir_launcher kavnir_standin_service kavnir_standin_connector \
    kavnir_standin_certs

launcher=build/default/bin/kavnir_launcher
# The launcher looks for its connector in its own folder; the build puts the stand-in there.
[ -x build/default/bin/VaskelV4.exe ] || { echo "run: build/default/bin/VaskelV4.exe is missing" >&2; exit 1; }
standin_out=$(mktemp)
standin_pid=
trap '[ -z "$standin_pid" ] || kill "$standin_pid" 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; rm -f "$standin_out"' EXIT
source scripts/standin.sh
# Billed time runs at one minute per ten seconds so that the remaining time visibly
# goes down during a demo; set the variable to choose another pace.
export KAVNIR_STANDIN_MINUTES_PER_SECOND="${KAVNIR_STANDIN_MINUTES_PER_SECOND:-0.1}"
start_standin build/default "$standin_out"
echo "run: stand-in service at $KAVNIR_SERVICE_HOST (demo member demo1234, password demo5678)"
# A take-over from another computer asks for the code the service "sent by text message":
# the stand-in prints it, and this shows it here so it can be typed.
tail -n +1 -f "$standin_out" 2>/dev/null | grep --line-buffered '^hand-over code' &
echo "run: a second computer on the same stand-in, with a user folder of its own:"
echo "  env KAVNIR_SERVICE_HOST=$KAVNIR_SERVICE_HOST KAVNIR_SERVICE_CA_FILE=$KAVNIR_SERVICE_CA_FILE \\"
echo "      HOME=\$(mktemp -d) XDG_CONFIG_HOME= XDG_DATA_HOME= LOCALAPPDATA= $launcher"

# The embedded browser's sandbox refuses to start for root; a demo run as root (a
# container) runs it without, as a member's installation never does.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; starting the launcher under a virtual X display (xvfb-run)"
    xvfb-run -a -s "-screen 0 1920x1080x24" "$launcher" "$@"
else
    "$launcher" "$@"
fi
