# shellcheck shell=bash
# The Xvfb session of scripts/idle_cpu.sh, which sources it: a display of its own, the program
# started in a directory, its window found, and screen pixels mapped to window positions.
# The sourcing script sets WORK and defines fail(); it reads XVFB_PID, MORVIN_PID, WIN, WIDTH,
# HEIGHT.

# start_display WIDTHxHEIGHT: Xvfb picks a free display number and writes it to the fd.
start_display() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [[ -s "$WORK/display" ]] && break
    sleep 0.1
  done
  [[ -s "$WORK/display" ]] || fail "Xvfb did not start"
  DISPLAY=":$(head -n1 "$WORK/display")"
  export DISPLAY
  # The number comes before the server takes clients; wait until it answers.
  for _ in $(seq 100); do
    xdotool getmouselocation >/dev/null 2>&1 && return
    sleep 0.1
  done
  fail "Xvfb does not answer"
}

# start_program DIR PROGRAM [VAR=value...]: the program in DIR, its output in DIR, its window in
# WIN and the window's size in WIDTH and HEIGHT.
start_program() {
  local dir=$1 program=$2
  shift 2
  (cd "$dir" && exec env SDL_VIDEODRIVER=x11 "$@" timeout 120 "$program" \
    >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
  MORVIN_PID=$!
  WIN=""
  for _ in $(seq 100); do
    WIN=$(xdotool search --name '^MORVIN$' 2>/dev/null | head -n1)
    [[ -n "$WIN" ]] && break
    sleep 0.1
  done
  [[ -n "$WIN" ]] || fail "no window named MORVIN appeared"
  find_picture
}

# find_picture: the window's size in WIDTH and HEIGHT, and the picture's place in it (4:3,
# centred, black bars on the long side) in PW, PH, OX, OY; again after a resize.
find_picture() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  PW=$WIDTH PH=$HEIGHT
  if ((WIDTH * 3 > HEIGHT * 4)); then PW=$((HEIGHT * 4 / 3)); else PH=$((WIDTH * 3 / 4)); fi
  OX=$(((WIDTH - PW) / 2)) OY=$(((HEIGHT - PH) / 2))
}

# Window coordinates of the centre of screen pixel (x, y).
wx() { echo $((OX + (2 * $1 + 1) * PW / 640)); }
wy() { echo $((OY + (2 * $2 + 1) * PH / 400)); }
move() { xdotool mousemove --window "$WIN" "$(wx "$1" "$2")" "$(wy "$1" "$2")"; }

stop_session() {
  [[ -n "$MORVIN_PID" ]] && kill "$MORVIN_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
