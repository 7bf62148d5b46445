#!/usr/bin/env bash
# Sets the machine up when needed, builds, and starts the launcher. Arguments go to the
# launcher: --screenshot FILE saves a PNG of the window once shown, then quits.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh default

launcher=build/default/bin/kavnir_launcher
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; starting the launcher under a virtual X display (xvfb-run)"
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$launcher" "$@"
fi
exec "$launcher" "$@"
