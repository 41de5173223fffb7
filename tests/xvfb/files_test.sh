#!/usr/bin/env bash
# Damaged and lost files through the real window, at a person's timings: an Undo answered with a
# held left button whose undo file is damaged shows its error until the button is up and after;
# ICON.TMP deleted while the full-screen view is up is reported once on Escape and the normal
# view comes back; Quit then ends the program, leaving no temporary file.
#
#   tests/xvfb/files_test.sh [build dir]     (default: build)
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tests/xvfb/session.sh
source "$ROOT/tests/xvfb/session.sh"
begin_test "files test" "${1:-$ROOT/build}"
command -v python3 >/dev/null || fail "python3 is not installed"

# UNDO.BSV with a whole length but a 330 x 193 block, which fits nowhere on the screen.
python3 - "$WORK/pictures/UNDO.BSV" <<'PY'
import struct, sys
block = struct.pack("<HH", 330 * 8, 193) + bytes(64000)
open(sys.argv[1], "wb").write(bytes([0xFD]) + struct.pack("<HHH", 0x9000, 0, 64004) + block)
PY

start_display 1280x1024
start_program "$WORK/pictures" "$MORVIN"

# Whether the message rows (text rows 24 and 25) hold any text.
message_shown() { (($(brightest 0 184 319 199) >= 200)); }
frame_shown() { (($(brightest 50 0 50 0) >= 200)) && (($(brightest 319 135 319 135) >= 200)); }
click() { xdotool mousedown 1; sleep "$1"; xdotool mouseup 1; sleep 0.3; }

after_welcome frame_shown

# Undo (L6), answered yes with the left button held for 0.6 s.
move 9 102
click 0.1
move 150 60
sleep 0.3
xdotool mousedown 1
sleep 0.6
shot || fail "no screenshot"
message_shown || fail "the error was gone while the answering button was still held"
xdotool mouseup 1
sleep 0.5
shot
message_shown || fail "the error was gone when the answering button was let go"
frame_shown || fail "the damaged undo file cleared the screen"
click 0.05
sleep 0.3
shot
message_shown && fail "the error stayed after a click"

# The line tool, the full-screen view, ICON.TMP deleted, then Escape: reported once.
move 25 45
click 0.2
move 150 60
sleep 0.2
xdotool key --window "$WIN" Escape
sleep 0.5
rm -f "$WORK/pictures/ICON.TMP"
xdotool key --window "$WIN" Escape
sleep 0.5
shot
message_shown || fail "the lost ICON.TMP was not reported"
click 0.3
sleep 0.3
shot
frame_shown || fail "the normal view did not come back"
[[ -f "$WORK/pictures/ICON.TMP" ]] || fail "ICON.TMP was not rebuilt"
# Two more switches: nothing more to report, the normal view again.
move 45 100 # off the canvas: the line tool shows no readout there
for _ in 1 2; do
  xdotool key --window "$WIN" Escape
  sleep 0.4
done
shot
frame_shown || fail "the normal view did not come back after a round trip"
message_shown && fail "an error was reported again"

# Quit still ends the program: the press on L1 ends the line tool and starts Quit.
move 9 9
click 0.5
click 0.2
wait_for_exit || fail "the program did not end after Quit was confirmed"
[[ $EXIT_STATUS == 0 ]] || fail "exit status $EXIT_STATUS"
cd "$WORK/pictures" || fail "no pictures directory"
leftover=$(ls ./*.TMP .morvin-* 2>/dev/null)
[[ -z "$leftover" ]] || fail "files left behind: $leftover"

echo "files test: PASS"
