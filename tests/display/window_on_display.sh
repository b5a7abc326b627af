#!/bin/sh
# The window on a real X display with a window manager (Xvfb and openbox,
# started here), driven with xdotool as a user would:
#  - a close asked for while runs are in progress ends the program once they
#    are done, also with the File menu clicked open meanwhile;
#  - a warning box whose text wraps is centred on the screen;
#  - the file dialog leaves no settings behind.
# Usage: window_on_display.sh T310CORREX
# Exits 77 (skipped) when Xvfb, openbox, xdotool or x11-utils is missing.
set -eu

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in Xvfb openbox xdotool xwininfo xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window_on_display: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done

tmp=$(mktemp -d)
xvfb=""
wm=""
app=""
cleanup() {
  for pid in $app $wm $xvfb; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; echo "window_on_display: Xvfb did not start"; exit 1; }
DISPLAY=:$(cat "$tmp/display")
export DISPLAY
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
export LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$tmp/config" HOME="$tmp/home"
mkdir -p "$tmp/config" "$tmp/home"
# Under AddressSanitizer: the session bus library that Qt's X11 platform
# loads keeps a buffer to the end, which is not the program's leak.
echo "leak:libdbus-1.so" >"$tmp/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tmp/lsan.supp"
mkdir -p "$tmp/wm"
HOME="$tmp/wm" XDG_CONFIG_HOME="$tmp/wm" XDG_CACHE_HOME="$tmp/wm" openbox >"$tmp/openbox.log" 2>&1 &
wm=$!
# openbox is ready once it announces what it supports, the active window
# among it (xdotool activates windows through that).
ready=""
for _ in $(seq 200); do
  if xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; then
    ready=yes
    break
  fi
  sleep 0.1
done
[ -n "$ready" ] || { cat "$tmp/openbox.log"; echo "window_on_display: openbox did not start"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The window id of the first visible window whose name matches, waiting up
# to 20 s for it.
find_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Waits up to 30 s for the program to end; sets status.
wait_for_end() {
  for _ in $(seq 300); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app" 2>/dev/null; then
    status=timeout
    kill "$app" 2>/dev/null || true
  else
    status=0
    wait "$app" || status=$?
  fi
  app=""
}

# A large file, so that the runs take a while: 40,001 samples, a rep every
# ten seconds on both sides.
awk 'BEGIN {
  printf "Key Number,1\r\nA\r\nB\r\nC\r\nRep #\r\n0\r\nDateTime\r\n"
  for (i = 0; i < 40001; i++) {
    p = int(i / 250) % 2 ? 0.5 : 0
    printf "%.4f, 100.0, %.4f, 1.0000, %.1f, 100.0, %.4f, 1.0000, %.1f, 0.00, 0.00\r\n",
      1608336000 + i * 0.02, p, p * 100 + i % 7, p, p * 90 + i % 5
  }
}' >"$tmp/big.csv"

echo "display: a close during the runs, with the File menu clicked open"
(cd "$tmp" && exec "$program" big.csv big.csv big.csv big.csv) &
app=$!
window=$(find_window '^Vantor T310 Correx Data')
if [ -z "$window" ]; then
  fail "the main window did not show"
else
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 || true
  xdotool mousemove --window "$window" 12 8 click 1 || true
  wait_for_end
  [ "$status" = 0 ] || fail "the program did not end after its runs (status $status)"
  [ -s "$tmp/bigFIXED.csv" ] || fail "the runs left no corrected file"
fi

echo "display: a warning box with wrapped text is centred"
long=$(printf 'a-rather-long-folder-name-%s/' 1 2 3 4)
(cd "$tmp" && exec "$program" "/$long/runFIXED.csv") &
app=$!
box=$(find_window '^Warning$')
if [ -z "$box" ]; then
  fail "no warning box"
else
  # The box's own area, as the X server has it.
  info=$(xwininfo -id "$box")
  X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  WIDTH=$(echo "$info" | sed -n 's/.*Width: *//p')
  HEIGHT=$(echo "$info" | sed -n 's/.*Height: *//p')
  cx=$((X + WIDTH / 2))
  cy=$((Y + HEIGHT / 2))
  echo "box at $X,$Y, $WIDTH x $HEIGHT: centre $cx,$cy"
  [ "$HEIGHT" -gt 60 ] || fail "the box's text did not wrap ($WIDTH x $HEIGHT)"
  # The screen's centre is 640,512; the box with its frame (openbox's title
  # bar above it, a pixel's border) is centred, so its own area lies a few
  # pixels lower.
  [ "$cx" -ge 636 ] && [ "$cx" -le 644 ] || fail "the box is not centred across: $cx"
  [ "$cy" -ge 508 ] && [ "$cy" -le 526 ] || fail "the box is not centred down: $cy"
  xdotool windowactivate --sync "$box" key Return || true
  window=$(find_window '^Vantor T310 Correx Data')
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q || true
  wait_for_end
  [ "$status" = 0 ] || fail "Ctrl+Q did not end the program (status $status)"
fi

echo "display: the file dialog keeps no settings"
(cd "$tmp" && exec "$program") &
app=$!
window=$(find_window '^Vantor T310 Correx Data')
if [ -z "$window" ]; then
  fail "the main window did not show"
else
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+o || true
  dialog=$(find_window '^Select a data file')
  [ -n "$dialog" ] || fail "no file dialog"
  [ -z "$dialog" ] || xdotool windowactivate --sync "$dialog" key Escape || true
  sleep 0.5
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q || true
  wait_for_end
  [ "$status" = 0 ] || fail "Ctrl+Q did not end the program (status $status)"
  left=$(find "$tmp/config" "$tmp/home" -mindepth 1 | head -n 5)
  [ -z "$left" ] || fail "settings were written: $left"
fi

if [ "$failures" -eq 0 ]; then
  echo "display: 3 passed, 0 failed"
else
  echo "display: $failures failed"
  exit 1
fi
