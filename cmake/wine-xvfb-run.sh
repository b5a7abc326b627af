#!/bin/sh
# wine-xvfb-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# wine-run.sh on an X display of its own: a window program under Wine needs
# one, and a test must not draw on (or depend on) the user's. xvfb-run picks a
# free display number and removes the server afterwards. The screen is large
# enough for the main window at 200 %.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
# With no window manager on that display, a window Wine leaves to one takes
# about 2 s to be withdrawn when it closes: in the prefix, Wine frames its
# windows itself, as Windows does. Read when a process starts, so set before.
sh "$here/wine-run.sh" "$prefix"
if ! grep -q '^\[Software\\\\Wine\\\\X11 Driver\]' "$prefix/user.reg" 2>/dev/null; then
  sh "$here/wine-run.sh" "$prefix" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >/dev/null 2>&1
fi
exec xvfb-run -a -s "-screen 0 2560x1600x24" sh "$here/wine-run.sh" "$@"
