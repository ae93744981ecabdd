#!/usr/bin/env bash
# Runs the real demo in an X server of its own (Xvfb with Mesa), selects the
# still scene "Contact colliding", presses "Check Collision", and checks from
# screenshots that the meshes are drawn, that nothing is highlighted before
# the query and that the colliding tetrahedra are afterwards; then closes the
# demo with Escape and checks that it exits cleanly.
#
#   drive_demo.sh <demo binary> <source dir> <output dir>
set -euo pipefail
demo="$1"
source_dir="$2"
out="$3"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.ppm

if [ -z "${QUORVEL_IN_XVFB:-}" ]; then
  export QUORVEL_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

log="$out/demo.log"
cd "$source_dir"   # the demo reads assets/shader/ from its working directory
"$demo" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $*"
  echo "--- demo output (last lines) ---"
  tail -20 "$log" || true
  exit 1
}

shot() {  # shot NAME -> prints "<drawn> <highlighted> <background>" of a screenshot
  /usr/bin/import -window root "$out/$1.png"
  /usr/bin/convert "$out/$1.png" "$out/$1.ppm"
  /usr/bin/python3 "$here/screen_pixels.py" "$out/$1.ppm"
}

# wait_for NAME SECONDS CONDITION: screenshots until CONDITION (on $drawn,
# $highlighted and $background) holds; fails after SECONDS.
wait_for() {
  local name="$1" seconds="$2" condition="$3" deadline=$((SECONDS + $2))
  while :; do
    kill -0 "$pid" 2>/dev/null || fail "the demo ended while waiting for $name"
    read -r drawn highlighted background < <(shot "$name")
    if eval "$condition"; then
      echo "$name: $drawn pixels drawn, $highlighted highlighted"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || fail "$name: no '$condition' within ${seconds}s ($drawn drawn, $highlighted highlighted)"
    sleep 0.5
  done
}

window=$(timeout 120 xdotool search --sync --onlyvisible --name "vOrx Demo" | head -1) || fail "no window"
click() {  # click X Y: move first, so that the panel sees the pointer over the item
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.3
  xdotool click --window "$window" 1
  sleep 0.3
}

# The first frames are drawn once the clear colour fills the view (the
# first scene's meshes are there only where the assets were generated).
wait_for started 60 '[ "$background" -gt 100000 ]'

# Scene selector: the combo in the panel's first row, then the item (17 rows
# of 17 pixels below it; "Contact colliding" is the 16th).
click 180 46
click 180 $((46 + 17 * 16))
wait_for before 20 '[ "$drawn" -gt 100 ] && [ "$background" -gt 100000 ] && [ "$highlighted" -eq 0 ]'

# "Check Collision": below the two transform nodes, the methods, the block
# size and the overlap tests.
click 74 "${CHECK_Y:-246}"
wait_for after 20 '[ "$highlighted" -gt 200 ]'

xdotool keydown Escape
sleep 0.2
xdotool keyup Escape
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the demo did not close on Escape"
wait "$pid" && status=0 || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "the demo exited with $status"
echo "PASS: drawn, highlighted after Check Collision only, closed cleanly"
