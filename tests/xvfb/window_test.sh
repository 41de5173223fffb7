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

cleanup() {
  [[ -n "$MORVIN_PID" ]] && kill "$MORVIN_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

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

# A display of its own: Xvfb picks a free number and writes it to the fd.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [[ -s "$WORK/display" ]] && break
  sleep 0.1
done
[[ -s "$WORK/display" ]] || fail "Xvfb did not start"
DISPLAY=":$(head -n1 "$WORK/display")"
export DISPLAY

(cd "$WORK/pictures" && exec env SDL_VIDEODRIVER=x11 timeout 120 "$MORVIN" \
  >"$WORK/pictures/stdout.txt" 2>"$WORK/pictures/stderr.txt") &
MORVIN_PID=$!

WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --name '^MORVIN$' 2>/dev/null | head -n1)
  [[ -n "$WIN" ]] && break
  sleep 0.1
done
[[ -n "$WIN" ]] || fail "no window named MORVIN appeared"

# The picture's place in the window: 4:3, centred, black bars on the long side.
eval "$(xdotool getwindowgeometry --shell "$WIN")"
PW=$WIDTH PH=$HEIGHT
if ((WIDTH * 3 > HEIGHT * 4)); then PW=$((HEIGHT * 4 / 3)); else PH=$((WIDTH * 3 / 4)); fi
OX=$(((WIDTH - PW) / 2)) OY=$(((HEIGHT - PH) / 2))

# Window coordinates of the centre of screen pixel (x, y).
wx() { echo $((OX + (2 * $1 + 1) * PW / 640)); }
wy() { echo $((OY + (2 * $2 + 1) * PH / 400)); }
move() { xdotool mousemove --window "$WIN" "$(wx "$1" "$2")" "$(wy "$1" "$2")"; }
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
