#!/usr/bin/env bash
# How much CPU the program takes under Xvfb: 10 s idle in the main loop, then a few seconds of
# drawing with the line tool; the SDL host reports its mean present time at exit.
#
#   scripts/idle_cpu.sh [build dir]     (default: build-test)
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build-test}" && pwd)
WORK=$(mktemp -d)
XVFB_PID="" MORVIN_PID=""
cleanup() {
  [[ -n "$MORVIN_PID" ]] && kill "$MORVIN_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
die() { echo "idle_cpu: $*" >&2; exit 1; }

[[ -x "$BUILD/morvin" ]] || die "$BUILD/morvin is missing (build first)"
cp "$BUILD/TOOLS.ICO" "$BUILD/DEFAULT.PAL" "$WORK/"

# Big enough a screen for the window's full 1280x960.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [[ -s "$WORK/display" ]] && break; sleep 0.1; done
[[ -s "$WORK/display" ]] || die "Xvfb did not start"
DISPLAY=":$(head -n1 "$WORK/display")"
export DISPLAY

(cd "$WORK" && exec env SDL_VIDEODRIVER=x11 MORVIN_PRESENT_STATS=1 timeout 120 "$BUILD/morvin" \
  >/dev/null 2>"$WORK/stderr.txt") &
MORVIN_PID=$!
WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --name '^MORVIN$' 2>/dev/null | head -n1)
  [[ -n "$WIN" ]] && break
  sleep 0.1
done
[[ -n "$WIN" ]] || die "no window"
eval "$(xdotool getwindowgeometry --shell "$WIN")"
PW=$WIDTH PH=$HEIGHT
if ((WIDTH * 3 > HEIGHT * 4)); then PW=$((HEIGHT * 4 / 3)); else PH=$((WIDTH * 3 / 4)); fi
OX=$(((WIDTH - PW) / 2)) OY=$(((HEIGHT - PH) / 2))
move() {
  xdotool mousemove --window "$WIN" $((OX + (2 * $1 + 1) * PW / 640)) $((OY + (2 * $2 + 1) * PH / 400))
}

# The process running the program: the child of timeout.
PID=$(pgrep -P "$MORVIN_PID" -x morvin | head -n1)
[[ -n "$PID" ]] || PID=$MORVIN_PID
TICK=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
percent() { awk -v a="$1" -v b="$2" -v s="$3" -v t="$TICK" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }'; }

sleep 0.5
xdotool key --window "$WIN" space
sleep 3 # the main loop is up

move 150 70
a=$(cpu)
sleep 10
b=$(cpu)
echo "idle in the main loop: $(percent "$a" "$b" 10)% of one core (window ${WIDTH}x${HEIGHT})"

# Drawing: the line tool and a drag of about 3 s across the canvas.
move 25 45
xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 0.3
move 60 10
xdotool mousedown 1
a=$(cpu)
for i in $(seq 0 59); do
  move $((60 + i * 4)) $((10 + (i * 7) % 120))
  sleep 0.05
done
b=$(cpu)
xdotool mouseup 1
echo "dragging a rubber-band line: $(percent "$a" "$b" 3)% of one core"

# Quit: the press on L1 ends the tool and starts Quit; a left click confirms.
move 9 9
xdotool mousedown 1; sleep 0.5; xdotool mouseup 1; sleep 0.5
xdotool mousedown 1; sleep 0.3; xdotool mouseup 1
for _ in $(seq 100); do kill -0 "$MORVIN_PID" 2>/dev/null || break; sleep 0.1; done
wait "$MORVIN_PID" 2>/dev/null
MORVIN_PID=""
grep "present" "$WORK/stderr.txt" || echo "no present figures (the program did not end cleanly)"
