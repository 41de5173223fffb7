# shellcheck shell=bash
# The Xvfb session of scripts/idle_cpu.sh and of the test scripts here, which source it: a
# display of its own, the program started in a directory, its window found, screen pixels mapped
# to window positions and read back from screenshots. The sourcing script sets WORK and defines
# fail(), or calls begin_test for both; it reads XVFB_PID, MORVIN_PID, WIN, WIDTH, HEIGHT.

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

# begin_test NAME BUILD: for a test script, fail() reporting NAME and the program's standard
# error, the build's program and data files checked, and WORK/pictures holding TOOLS.ICO and
# DEFAULT.PAL. The session ends with the script.
begin_test() {
  TEST_NAME=$1
  BUILD=$(cd "$2" && pwd) || exit 1
  MORVIN="$BUILD/morvin"
  CONVERT=/usr/bin/convert
  WORK=$(mktemp -d)
  XVFB_PID=""
  MORVIN_PID=""
  trap stop_session EXIT
  fail() {
    echo "$TEST_NAME: FAIL: $*"
    if [[ -s "$WORK/pictures/stderr.txt" ]]; then
      echo "--- program's standard error:"
      cat "$WORK/pictures/stderr.txt"
    fi
    exit 1
  }
  local f
  for f in "$MORVIN" "$BUILD/TOOLS.ICO" "$BUILD/DEFAULT.PAL"; do
    [[ -f "$f" ]] || fail "$f is missing (build first)"
  done
  for f in Xvfb xdotool import "$CONVERT"; do
    command -v "$f" >/dev/null || fail "$f is not installed"
  done
  mkdir -p "$WORK/pictures"
  cp "$BUILD/TOOLS.ICO" "$BUILD/DEFAULT.PAL" "$WORK/pictures/"
}

shot() { import -window "$WIN" "$WORK/shot.png" 2>/dev/null; }
# Brightest grey level (0..255) in the screen rectangle (x1,y1)-(x2,y2) of the last shot.
brightest() {
  local x y w h
  x=$(wx "$1" "$2") y=$(wy "$1" "$2")
  w=$(($(wx "$3" "$4") - x + 1)) h=$(($(wy "$3" "$4") - y + 1))
  "$CONVERT" "$WORK/shot.png" -crop "${w}x${h}+${x}+${y}" +repage -colorspace gray \
    -format '%[fx:int(255*maxima)]' info:
}

# after_welcome CHECK...: the welcome key typed, then screenshots until CHECK holds on one.
after_welcome() {
  sleep 0.5
  xdotool key --window "$WIN" space
  for _ in $(seq 50); do
    shot && "$@" && return
    sleep 0.2
  done
  fail "the canvas frame never appeared after the welcome key"
}

# wait_for_exit: waits up to 10 s for the program to end; its exit status in EXIT_STATUS.
wait_for_exit() {
  for _ in $(seq 100); do
    if ! kill -0 "$MORVIN_PID" 2>/dev/null; then
      wait "$MORVIN_PID"
      # shellcheck disable=SC2034 # read by the test scripts
      EXIT_STATUS=$?
      MORVIN_PID=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}
