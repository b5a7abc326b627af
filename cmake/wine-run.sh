#!/bin/sh
# wine-run.sh PREFIX [PROGRAM [ARGUMENT...]]
#
# Runs a Windows program under Wine in the private prefix PREFIX (a folder
# inside the build folder), creating the prefix on first use; without a
# program, only creates it. Never touches
# ~/.wine: without WINEPREFIX Wine would make one there. Parallel runs
# (ctest -j) wait for the one that creates the prefix.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 PREFIX [PROGRAM [ARGUMENT...]]" >&2
  exit 2
fi
prefix=$1
shift

WINEPREFIX=$(mkdir -p "$prefix" && cd "$prefix" && pwd)
# No debug chatter, no Mono or Gecko installers, no menu entries or file
# associations written to the home folder.
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

if [ ! -e "$WINEPREFIX/.t310-ready" ]; then
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.t310-ready" ]; then
      wineboot -i >/dev/null 2>&1
      # Wait until the new registry is on disk before anyone uses it.
      wineserver -w
      touch "$WINEPREFIX/.t310-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi

[ $# -eq 0 ] || exec wine "$@"
