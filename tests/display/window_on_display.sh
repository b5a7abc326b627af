#!/bin/sh
# The window on a real X display with a window manager (Xvfb and openbox,
# started here), driven with xdotool as a user would:
#  - a close asked for while runs are in progress ends the program once they
#    are done, also with the File menu clicked open meanwhile;
#  - warning boxes whose text wraps are centred on the screen, also one after
#    another from files queued on the command line;
#  - the error report is wide enough for its title;
#  - the file dialog leaves no settings behind.
# Waits are for conditions (polled), never for fixed times: a busy machine
# only makes it slower.
# Usage: window_on_display.sh T310CORREX
# Exits 77 (skipped) when Xvfb, openbox, xdotool or x11-utils is missing.
set -eu

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in Xvfb openbox xdotool xwininfo xprop xdpyinfo; do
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

# Xvfb picks a free display and writes its number once it listens; the
# display is used once it answers a client.
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; echo "window_on_display: Xvfb did not start"; exit 1; }
DISPLAY=:$(cat "$tmp/display")
export DISPLAY
answers=""
for _ in $(seq 300); do
  if xdpyinfo >/dev/null 2>&1; then
    answers=yes
    break
  fi
  sleep 0.1
done
[ -n "$answers" ] || { cat "$tmp/xvfb.log"; echo "window_on_display: $DISPLAY does not answer"; exit 1; }
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
export LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$tmp/config" HOME="$tmp/home"
mkdir -p "$tmp/config" "$tmp/home"
# Under AddressSanitizer: the session bus library that Qt's X11 platform
# loads keeps a buffer to the end, which is not the program's leak.
echo "leak:libdbus-1.so" >"$tmp/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tmp/lsan.supp"
mkdir -p "$tmp/wm"
# openbox has taken the screen once it names itself as its window manager
# and announces what it supports, the active window among it (xdotool
# activates windows through that). One that ends before is started again.
ready=""
for attempt in 1 2 3; do
  HOME="$tmp/wm" XDG_CONFIG_HOME="$tmp/wm" XDG_CACHE_HOME="$tmp/wm" \
    openbox >"$tmp/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 300); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
      xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; then
      ready=yes
      break
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$ready" ] && break
  cat "$tmp/openbox.log"
  kill "$wm" 2>/dev/null || true
  echo "window_on_display: openbox did not take the screen (attempt $attempt)"
done
[ -n "$ready" ] || { echo "window_on_display: openbox did not start"; exit 1; }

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

# The program's processor time so far, in clock ticks.
cpu_time() {
  awk '{ print $14 + $15 }' "/proc/$app/stat" 2>/dev/null || echo gone
}

# Waits for the program to end and sets status: its exit status; "idle" when
# it has done nothing for 5 s on end with its window still there (what was
# asked of it was lost); "timeout" when it is still working after 150 s.
wait_for_end() {
  status=timeout
  last=""
  still=0
  for _ in $(seq 1500); do
    kill -0 "$app" 2>/dev/null || { status=ended; break; }
    now=$(cpu_time)
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    if [ "$still" -ge 50 ]; then
      status=idle
      break
    fi
    sleep 0.1
  done
  if [ "$status" = ended ]; then
    status=0
    wait "$app" || status=$?
  else
    kill "$app" 2>/dev/null || true
  fi
  app=""
}

# Prints the id of the first visible window named name that is not one of
# the ids given after it, waiting up to 20 s for one.
find_new_window() {
  name=$1
  shift
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --name "$name" 2>/dev/null); do
      case " $* " in *" $id "*) ;; *) echo "$id"; return ;; esac
    done
    sleep 0.1
  done
}

# Sets X, Y, WIDTH and HEIGHT to the window's own area, as the X server has
# it, and CX, CY to its centre.
window_area() {
  info=$(xwininfo -id "$1")
  X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  WIDTH=$(echo "$info" | sed -n 's/.*Width: *//p')
  HEIGHT=$(echo "$info" | sed -n 's/.*Height: *//p')
  CX=$((X + WIDTH / 2))
  CY=$((Y + HEIGHT / 2))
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
  # The first run has begun once its corrected file is being written.
  for _ in $(seq 600); do
    ls "$tmp"/.t310correx-*.tmp >/dev/null 2>&1 && break
    sleep 0.05
  done
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 || true
  xdotool mousemove --window "$window" 12 8 click 1 || true
  wait_for_end
  [ "$status" = 0 ] || fail "the program did not end after its runs (status $status)"
  [ -s "$tmp/bigFIXED.csv" ] || fail "the runs left no corrected file"
fi

echo "display: warning boxes with wrapped text are centred: a file's, then a batch's"
long=$(printf 'a-rather-long-folder-name-%s/' 1 2 3 4)
# One file shows its own box; three given together are a batch, whose
# refusals are listed in one box at its end. Each program then ends. (Files
# that cannot be opened: corrected files given together would be left out.)
for n in 1 3; do
  files=""
  for i in $(seq "$n"); do files="$files /$long/run$i.csv"; done
  # shellcheck disable=SC2086 # one argument per file
  (cd "$tmp" && exec "$program" $files) &
  app=$!
  box=$(find_new_window '^Warning$')
  if [ -z "$box" ]; then
    fail "no warning box for $n files"
    break
  fi
  window_area "$box"
  echo "box for $n files at $X,$Y, $WIDTH x $HEIGHT: centre $CX,$CY"
  [ "$HEIGHT" -gt 60 ] || fail "box for $n files: its text did not wrap ($WIDTH x $HEIGHT)"
  # The screen's centre is 640,512; the box with its frame (openbox's title
  # bar above it, a pixel's border) is centred, so its own area lies a few
  # pixels lower.
  [ "$CX" -ge 636 ] && [ "$CX" -le 644 ] || fail "box for $n files is not centred across: $CX"
  [ "$CY" -ge 514 ] && [ "$CY" -le 526 ] || fail "box for $n files is not centred down: $CY"
  xdotool windowactivate --sync "$box" key Return || true
  window=$(find_window '^Vantor T310 Correx Data')
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q || true
  wait_for_end
  [ "$status" = 0 ] || fail "Ctrl+Q did not end the program (status $status)"
done

echo "display: the error report is wide enough for its title"
# Header lines of 65,000 bytes, written beyond a file size limit of 8 KiB:
# "File too large." in a box titled "T310 Correx".
head -c 65000 /dev/zero | tr '\0' 'h' >"$tmp/wide"
{
  printf 'Key Number,1\r\n'
  cat "$tmp/wide"
  printf '\r\n'
  cat "$tmp/wide"
  printf '\r\nC\r\nRep #\r\n0\r\nDateTime\r\n'
} >"$tmp/wide.csv"
(cd "$tmp" && ulimit -f 8 && exec "$program" wide.csv) &
app=$!
box=$(find_window '^T310 Correx$')
if [ -z "$box" ]; then
  fail "no error report"
else
  window_area "$box"
  echo "error report at $X,$Y, $WIDTH x $HEIGHT"
  # openbox's title bar needs about 190 pixels for the title, the icon and
  # three buttons; at 155 it showed "T3...rex".
  [ "$WIDTH" -ge 200 ] || fail "the error report is too narrow for its title: $WIDTH"
  [ "$CX" -ge 636 ] && [ "$CX" -le 644 ] || fail "the error report is not centred across: $CX"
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
  dialog=$(find_window '^Select one or more data files')
  [ -n "$dialog" ] || fail "no file dialog"
  [ -z "$dialog" ] || xdotool windowactivate --sync "$dialog" key Escape || true
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Select one or more data files' >/dev/null 2>&1 || break
    sleep 0.1
  done
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q || true
  wait_for_end
  [ "$status" = 0 ] || fail "Ctrl+Q did not end the program (status $status)"
  left=$(find "$tmp/config" "$tmp/home" -mindepth 1 | head -n 5)
  [ -z "$left" ] || fail "settings were written: $left"
fi

if [ "$failures" -eq 0 ]; then
  echo "display: 4 passed, 0 failed"
else
  echo "display: $failures failed"
  exit 1
fi
