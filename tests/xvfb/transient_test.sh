#!/usr/bin/env bash
# The real window shows what the program draws and takes away in the same pass: the block tool's
# moving block at the pointer and the zoom picker's outline, steadily, in every screenshot.
#
#   tests/xvfb/transient_test.sh [build dir]     (default: build)
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tests/xvfb/session.sh
source "$ROOT/tests/xvfb/session.sh"
begin_test "transient test" "${1:-$ROOT/build}"

start_display 1280x1024
start_program "$WORK/pictures" "$MORVIN"

click() {
  move "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
  sleep 0.4
}
is_white() { (($(brightest "$1" "$2" "$1" "$2") >= 200)); }
is_black() { (($(brightest "$1" "$2" "$1" "$2") <= 40)); }
# steady WHAT "x y"...: five screenshots in a second, each with every listed pixel white.
steady() {
  local what=$1 n p
  shift
  for n in 1 2 3 4 5; do
    shot || fail "no screenshot"
    for p in "$@"; do
      # shellcheck disable=SC2086
      is_white $p || fail "$what: pixel ($p) is not shown in screenshot $n"
    done
    sleep 0.2
  done
}

frame_shown() { is_white 50 60 && is_white 319 60; }
after_welcome frame_shown

# A white stroke to move: the line tool from (100,50) to (160,50).
click 25 45
move 100 50
sleep 0.2
xdotool mousedown 1
for x in 110 120 130 140 150 160; do
  move "$x" 50
  sleep 0.05
done
xdotool mouseup 1
sleep 0.3

# The block tool: the stroke selected from (95,45) to (165,55), then moved with no button down.
# Its top-left follows the pointer, so at (150,90) the stroke shows on row 95 from x 155.
click 25 120
move 95 45
sleep 0.2
xdotool mousedown 1
for p in "110 48" "130 51" "150 53" "165 55"; do
  # shellcheck disable=SC2086
  move $p
  sleep 0.05
done
xdotool mouseup 1
sleep 0.2
for p in "110 60" "130 75" "150 90"; do
  # shellcheck disable=SC2086
  move $p
  sleep 0.05
done
sleep 0.3
steady "the moving block" "160 95" "185 95" "210 95"
is_black 185 92 || fail "the moving block is not where the pointer put it"

# A click on the zoom button drops the block and starts the zoom picker; its outline is drawn
# from the pointer to (pointer + 31, pointer + 21).
click 25 140
move 200 60
sleep 0.5
steady "the zoom picker's outline" "210 60" "200 70" "231 70" "215 81"
is_black 215 70 || fail "the zoom picker's outline encloses something"

click 9 9
click 9 9
wait_for_exit || fail "the program did not end after Quit was confirmed"
[[ $EXIT_STATUS == 0 ]] || fail "exit status $EXIT_STATUS"
echo "transient test: PASS"
