#!/bin/sh
# Runs the Win32 tests under Wine in a prefix of their own:
#   runwine.sh <wine64> <wineserver> <prefix> setup          a fresh prefix, booted
#   runwine.sh <wine64> <wineserver> <prefix> run <exe>      one test executable
#   runwine.sh <wine64> <wineserver> <prefix> cleanup        stop Wine, remove the prefix
set -eu
wine=$1 wineserver=$2 prefix=$3 mode=$4
export WINEPREFIX="$prefix" WINEDEBUG=-all
case "$mode" in
setup)
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$prefix"
    "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
    # Keep one server and Wine's own services running for the whole test run, detached
    # from CTest's output pipes; each test then starts in a fraction of a second.
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
    ;;
run)
    exec "$wine" "$5"
    ;;
cleanup)
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
    ;;
*)
    echo "runwine.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
