#!/usr/bin/env bash
# How much CPU the program takes under Xvfb: 10 s idle in the main loop, then a few seconds of
# drawing with the line tool; the SDL host reports its mean present time at exit.
#
#   scripts/idle_cpu.sh [build dir]     (default: build-test)
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/packages.sh
source "$ROOT/scripts/packages.sh"
ensure_packages xvfb xdotool
BUILD=$(cd "${1:-$ROOT/build-test}" && pwd)
WORK=$(mktemp -d)
XVFB_PID="" MORVIN_PID=""
# shellcheck source=tests/xvfb/session.sh
source "$ROOT/tests/xvfb/session.sh"
trap stop_session EXIT
fail() { echo "idle_cpu: $*" >&2; exit 1; }

[[ -x "$BUILD/morvin" ]] || fail "$BUILD/morvin is missing (build first)"
cp "$BUILD/TOOLS.ICO" "$BUILD/DEFAULT.PAL" "$WORK/"

# Big enough a screen for the window's full 1280x960.
start_display 1600x1200
start_program "$WORK" "$BUILD/morvin" MORVIN_PRESENT_STATS=1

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
