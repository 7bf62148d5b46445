#!/bin/sh
# Runs one test executable with a fresh per-user folder of its own, so tests that run in
# parallel never share the registry stand-in, the protection key or the preferences.
set -e
home=$1
shift
rm -rf "$home"
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
exec "$@"
