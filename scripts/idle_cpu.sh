#!/usr/bin/env bash
# What the window program costs under Xvfb, driven by xdotool: the CPU it takes idle in every
# state (the main loop, each tool, a moving block, a prompt, the palette editor, the full-screen
# view), the CPU of a continuous 10 s drag with the line and the brush tools at 640x480, 1280x960
# and 1920x1080, the time from a pointer movement to changed pixels, and per window size the
# mean present time (the host's own report) and the peak resident memory.
#
#   scripts/idle_cpu.sh [build dir] [seconds per idle state] [VAR=value...]
#
# The build dir defaults to build-test, the seconds to 5; VAR=value settings go into the
# program's environment (SDL_RENDER_DRIVER=software, for instance).
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build-test}" && pwd)
IDLE=${2:-5}
shift $(($# < 2 ? $# : 2))
PROGRAM_ENV=("$@")
WORK=$(mktemp -d)
XVFB_PID="" MORVIN_PID=""
# shellcheck source=tests/xvfb/session.sh
source "$ROOT/tests/xvfb/session.sh"
trap stop_session EXIT
fail() { echo "idle_cpu: $*" >&2; exit 1; }
# shellcheck source=scripts/packages.sh
source "$ROOT/scripts/packages.sh"
ensure_packages "${WINDOW_BENCH_PACKAGES[@]}" || fail "the packages it needs are missing"

[[ -x "$BUILD/morvin" ]] || fail "$BUILD/morvin is missing (build first)"
c++ -O2 -std=c++20 -o "$WORK/pointer_latency" "$ROOT/scripts/pointer_latency.cpp" -lX11 -lXtst ||
  fail "cannot build scripts/pointer_latency.cpp (libx11-dev, libxtst-dev)"
TICK=$(getconf CLK_TCK)

# Room for a 1920x1080 window.
start_display 2048x1536

cpu() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
percent() { awk -v a="$1" -v b="$2" -v s="$3" -v t="$TICK" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }'; }
click() { # x y [button]
  move "$1" "$2"
  sleep 0.2
  xdotool mousedown "${3:-1}"
  sleep 0.15
  xdotool mouseup "${3:-1}"
  sleep 0.4
}
idle() { # what
  move 150 70
  sleep 1
  local a b
  a=$(cpu)
  sleep "$IDLE"
  b=$(cpu)
  printf '  idle, %-34s %5s%% of a core\n' "$1:" "$(percent "$a" "$b" "$IDLE")"
}

# start WIDTH HEIGHT: the program in a fresh directory, past the welcome key, its window at that
# size.
start() {
  rm -rf "$WORK/pictures"
  mkdir -p "$WORK/pictures"
  cp "$BUILD/TOOLS.ICO" "$BUILD/DEFAULT.PAL" "$WORK/pictures/"
  start_program "$WORK/pictures" "$BUILD/morvin" MORVIN_PRESENT_STATS=1 "${PROGRAM_ENV[@]}"
  # The process running the program: the child of timeout.
  PID=$(pgrep -P "$MORVIN_PID" -x morvin | head -n1)
  [[ -n "$PID" ]] || PID=$MORVIN_PID
  sleep 0.5
  xdotool key --window "$WIN" space
  xdotool windowsize --sync "$WIN" "$1" "$2"
  find_picture
  sleep 2
}

# finish: the peak memory, Quit confirmed, the host's present figures.
finish() {
  local peak
  peak=$(awk '/VmHWM/ {printf "%.1f MB", $2 / 1024}' "/proc/$PID/status")
  click 9 9
  click 9 9
  for _ in $(seq 100); do kill -0 "$MORVIN_PID" 2>/dev/null || break; sleep 0.1; done
  wait "$MORVIN_PID" 2>/dev/null
  MORVIN_PID=""
  echo "  peak resident memory: $peak"
  sed -n 's/^MORVIN present: /  present: /p' "$WORK/pictures/stderr.txt" | grep . ||
    echo "  no present figures (the program did not end cleanly)"
}

# drag WHAT: 10 s of continuous movement with the left button down, about 100 moves a second.
drag() {
  local args=() i x y
  for ((i = 0; i < 1000; i++)); do
    x=$((60 + (i * 3) % 250))
    y=$((10 + (i * 7) % 120))
    args+=(mousemove --window "$WIN" "$(wx "$x" "$y")" "$(wy "$x" "$y")" sleep 0.01)
  done
  move 60 10
  sleep 0.3
  xdotool mousedown 1
  local a b t0 t1
  a=$(cpu)
  t0=$(date +%s.%N)
  xdotool "${args[@]}"
  t1=$(date +%s.%N)
  b=$(cpu)
  xdotool mouseup 1
  sleep 0.3
  local seconds
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
  printf '  drag, %-34s %5s%% of a core (%s s)\n' "$1:" "$(percent "$a" "$b" "$seconds")" "$seconds"
}

echo "== window 1280x960: idle in every state"
start 1280 960
idle "main loop"
for tool in "line 29 47" "box 9 47" "circle 29 28" "ellipse 9 28" "brush 29 9" "spray 9 122" \
  "fill 29 66" "eraser 29 104" "flip 9 140" "zoom (pointer on the canvas) 29 140" "block 29 122"; do
  read -r -a t <<<"$tool"
  click "${t[-2]}" "${t[-1]}"
  idle "${t[*]:0:${#t[@]}-2}"
done
# The block tool is up: select a block and leave it following the pointer.
move 100 40
sleep 0.2
xdotool mousedown 1
for i in 1 2 3 4 5; do
  move $((100 + 6 * i)) $((40 + 4 * i))
  sleep 0.05
done
xdotool mouseup 1
idle "block moving with the pointer"
# A prompt: the block tool chosen with the right button asks for the paste action.
click 29 122
click 29 122 3
idle "a prompt"
xdotool type --window "$WIN" p
xdotool key --window "$WIN" Return
sleep 0.3
xdotool type --window "$WIN" p
xdotool key --window "$WIN" Return
sleep 0.3
xdotool key --window "$WIN" Escape
idle "full-screen view"
xdotool key --window "$WIN" Escape
sleep 0.5
# The palette editor: a swatch clicked with both buttons.
click 29 47
move 70 150
sleep 0.2
xdotool mousedown 1 mousedown 3
sleep 0.2
xdotool mouseup 3 mouseup 1
idle "palette editor"
click 240 163
"$WORK/pointer_latency" "$WIN" "$(wx 120 60)" "$(wy 120 60)" "$(wx 200 100)" "$(wy 200 100)" 40 |
  sed 's/^/  /'
finish

for size in "640 480" "1280 960" "1920 1080"; do
  read -r w h <<<"$size"
  echo "== window ${w}x${h}: continuous drags"
  start "$w" "$h"
  click 29 47
  drag "line tool"
  click 29 9
  drag "brush tool"
  finish
done
