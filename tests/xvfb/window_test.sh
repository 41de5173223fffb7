#!/usr/bin/env bash
# The real program in a real window: under Xvfb, xdotool gives the welcome key, picks the line
# tool, draws a stroke and quits; then the exit status, the files left behind and pixels of a
# screenshot are checked.
#
#   tests/xvfb/window_test.sh [build dir]     (default: build)
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
MORVIN="$BUILD/morvin"
CONVERT=/usr/bin/convert
WORK=$(mktemp -d)
XVFB_PID=""
MORVIN_PID=""

# shellcheck source=tests/xvfb/session.sh
source "$ROOT/tests/xvfb/session.sh"
trap stop_session EXIT

fail() {
  echo "window test: FAIL: $*"
  if [[ -s "$WORK/pictures/stderr.txt" ]]; then
    echo "--- program's standard error:"
    cat "$WORK/pictures/stderr.txt"
  fi
  exit 1
}

for f in "$MORVIN" "$BUILD/TOOLS.ICO" "$BUILD/DEFAULT.PAL"; do
  [[ -f "$f" ]] || fail "$f is missing (build first)"
done
for tool in Xvfb xdotool import "$CONVERT"; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

mkdir -p "$WORK/pictures"
cp "$BUILD/TOOLS.ICO" "$BUILD/DEFAULT.PAL" "$WORK/pictures/"

start_display 1280x1024
start_program "$WORK/pictures" "$MORVIN"

press() { xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 0.3; }

shot() { import -window "$WIN" "$WORK/shot.png" 2>/dev/null; }
# Grey level (0..255, mean of r, g, b) of screen pixel (x, y) in the last shot.
level() {
  "$CONVERT" "$WORK/shot.png" -crop "1x1+$(wx "$1" "$2")+$(wy "$1" "$2")" +repage \
    -colorspace gray -format '%[fx:int(255*u)]' info:
}
is_white() { (($(level "$1" "$2") >= 200)); }
is_black() { (($(level "$1" "$2") <= 40)); }

sleep 0.5
xdotool key --window "$WIN" space

# The main loop is up once the canvas frame shows.
up=no
for _ in $(seq 50); do
  shot && is_white 50 60 && is_white 319 60 && { up=yes; break; }
  sleep 0.2
done
[[ $up == yes ]] || fail "the canvas frame never appeared after the welcome key"

# The line tool (R3), then one stroke on the canvas.
move 25 45
press
move 100 50
sleep 0.2
xdotool mousedown 1
for i in 1 2 3 4 5 6; do
  move $((100 + 10 * i)) $((50 + 5 * i))
  sleep 0.1
done
xdotool mouseup 1
sleep 0.5
move 250 110 # off the stroke, so the pointer hides none of it
sleep 0.5
shot || fail "no screenshot"

for p in "50 0" "319 0" "50 135" "319 135" "185 0" "185 135" "50 67" "319 67"; do
  # shellcheck disable=SC2086
  is_white $p || fail "canvas frame pixel ($p) is not white"
done
is_black 200 30 || fail "the canvas is not black away from the stroke"
is_white 130 65 || fail "the stroke is missing at (130,65)"
lit=$(level 21 40)
((lit > 120 && lit < 200)) || fail "the line tool's button is not highlighted (level $lit)"

# Quit: the press on L1 ends the line tool and, still held, starts Quit; a left click says yes.
move 9 9
xdotool mousedown 1
sleep 0.5
xdotool mouseup 1
sleep 0.5
press

status=""
for _ in $(seq 100); do
  if ! kill -0 "$MORVIN_PID" 2>/dev/null; then
    wait "$MORVIN_PID"
    status=$?
    break
  fi
  sleep 0.1
done
[[ -n "$status" ]] || fail "the program did not end after Quit was confirmed"
MORVIN_PID=""
[[ $status == 0 ]] || fail "exit status $status"

cd "$WORK/pictures" || fail "no pictures directory"
for f in UNDO.BSV UNDO2.BSV; do
  [[ -f $f ]] || fail "$f was not left for the next run"
done
leftover=$(ls ./*.TMP 2>/dev/null)
[[ -z "$leftover" ]] || fail "work files left behind: $leftover"

echo "window test: PASS"
