#!/bin/sh
# wine-console-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# Runs a Windows program under Wine (cmake/wine-run.sh) on a pseudo-terminal
# of its own, made by script(1): Wine gives a program a console only on a
# terminal. Prints what the program wrote, without the terminal's control
# sequences, and exits with the program's status (77 when script(1) is
# missing).
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
if ! command -v script >/dev/null 2>&1; then
  echo "wine-console-run: script(1) is not installed (Debian's bsdutils)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
command="sh '$here/wine-run.sh'"
for a in "$@"; do command="$command '$a'"; done
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
script -qec "$command" /dev/null <"/dev/null" >"$output" 2>&1 || status=$?
# Wine's console draws blanks as cursor movements, and more sequences of
# the terminal's.
sed 's/\x1b\[[0-9]*C/ /g; s/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\r//g' "$output"
exit "$status"
