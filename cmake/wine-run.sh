#!/bin/sh
# Runs a Windows program under Wine in a prefix of its own:
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# The first caller creates the prefix (wineboot takes seconds); callers that
# arrive meanwhile wait on a lock, so parallel tests boot it exactly once.
# Wine's own diagnostics are silenced; the program's output and exit status
# pass through unchanged.
set -eu

if [ "$#" -lt 2 ]; then
  echo "usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
prefix=$1
shift

WINEPREFIX=$prefix
WINEDEBUG=-all
# No Mono or Gecko installers: the programs need neither.
WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads HOME even with its own prefix; CI shells may not set it.
HOME=${HOME:-$prefix}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES HOME
unset DISPLAY WAYLAND_DISPLAY

wine=${INKBAND_WINE:-wine}
if ! command -v "$wine" >/dev/null 2>&1; then
  echo "wine-run.sh: '$wine' not found: install wine and wine32:i386 (scripts/install-deps does)" >&2
  exit 127
fi

if [ ! -f "$prefix/.inkband-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.inkband-ready" ]; then
      rm -rf "$prefix"
      # The Wine server that wineboot leaves running must not inherit the lock.
      if ! "$wine" wineboot --init >"$prefix.log" 2>&1 9>&-; then
        echo "wine-run.sh: wineboot failed, see $prefix.log" >&2
        exit 1
      fi
      touch "$prefix/.inkband-ready"
    fi
  ) 9>"$prefix.lock"
fi

exec "$wine" "$@"
