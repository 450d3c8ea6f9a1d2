#!/usr/bin/env bash
# The player as a native Wayland client of a real Weston: the face appears and a drag
# on it moves the window. Weston runs headless in the sense that matters here: its X11
# backend draws into a private Xvfb that nobody sees, which also lets xdotool press and
# move Weston's pointer as a user's mouse would (Weston's headless backend has no
# pointer at all). The player itself gets no X display, only WAYLAND_DISPLAY.
#   drag_test.sh VELKARI VELKARI_SERVER
set -euo pipefail
player_bin=$1
server_bin=$2
work=$(mktemp -d /tmp/velkari-wayland.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
  [ -f "$work/shot.png" ] && cp "$work/shot.png" /tmp/velkari-wayland-failed.png && echo "screen: /tmp/velkari-wayland-failed.png" >&2
  exit 1
}
for tool in weston Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done

# A private X server for Weston's output window.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# Weston on a plain blue desktop without a panel, so the face is the only thing on it.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$work/home/.config"
cat >"$work/home/.config/weston.ini" <<INI
[core]
idle-time=0
[shell]
background-color=0xff203060
panel-position=none
locking=false
animation=none
startup-animation=none
INI
HOME="$work/home" weston --backend=x11-backend.so --width=1000 --height=700 \
  --socket=wayland-velkari --shell=desktop-shell.so >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-velkari" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/wayland-velkari" ] || fail "weston did not start"

# The service on loopback, for the account the face needs.
mkdir -p "$work/library"
"$server_bin" --library "$work/library" --db "$work/server.db" --address 127.0.0.1 --port 0 \
  --http-port 0 --fast-hashes --ready-file "$work/ports" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/ports" ] && break; sleep 0.05; done
[ -s "$work/ports" ] || fail "velkari-server did not start"
read -r udp http <"$work/ports"
udp=${udp#udp=}
http=${http#http=}

mkdir -p "$work/home/config" "$work/home/data"
# No session bus: the desktop's media-player name on the run's shared bus belongs to
# the whole-program tests that ask for it.
env -u DISPLAY -u QT_QPA_PLATFORM QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-velkari \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  "$player_bin" --server "127.0.0.1:$udp" --web-base "http://127.0.0.1:$http/" \
  --local-port $((20000 + RANDOM % 20000)) --audio-output null --scale 1 >"$work/player.log" 2>&1 &
player=$!
pids+=($player)

# The pointer is parked in the bottom right corner first, so that Weston draws its
# cursor where bbox leaves it out. It goes there from outside Weston's window (the X
# screen is larger): Weston follows the pointer only after it has entered the window,
# and Xvfb starts with it already inside, where Weston keeps drawing it at the top left.
park() { xdotool mousemove 1015 760 mousemove 995 695; }
shot() { park; import -window root -crop 1000x700+0+0 +repage "$work/shot.png" 2>/dev/null; }
# The bounding box of what is not the desktop: WxH+X+Y. The pointer rests in the
# bottom right corner, which is left out.
desktop='#203060'
bbox() {
  convert "$work/shot.png" -fill "$desktop" -draw 'rectangle 940,640 1000,700' -fuzz 3% -trim \
    -format '%wx%h%O' info: 2>/dev/null | sed 's/+-*/+/g'
}
pixel() { convert "$work/shot.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null; }
settle() {
  # Two screenshots a moment apart that agree: nothing is sliding in any more.
  local last= now=
  for _ in $(seq 40); do
    shot; now=$(bbox)
    [ -n "$now" ] && [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last=$now; sleep 0.25
  done
  echo "$now"
}

# The registration form of a first start; the pointer rests on Weston's output so the
# keyboard goes there.
park
for _ in $(seq 100); do
  shot; box=$(bbox)
  [ -n "$box" ] && [ "${box%%x*}" -gt 200 ] && break
  kill -0 "$player" 2>/dev/null || fail "the player ended"
  sleep 0.1
done
[ -n "$box" ] && [ "${box%%x*}" -gt 200 ] || fail "no window of the player appeared"
grep -qi 'xcb\|could not connect to display' "$work/player.log" && fail "the player did not run on Wayland"
sleep 1
user="wl$((RANDOM % 90000 + 10000))"
xdotool type --delay 30 "$user"; xdotool key Tab
xdotool type --delay 30 "$user@example.org"; xdotool key Tab Tab Tab
xdotool type --delay 30 "12345"; xdotool key Tab Tab Tab
xdotool type --delay 30 "secret1"; xdotool key Tab
xdotool type --delay 30 "secret1"; xdotool key Return

# The face: 432 pixels wide (taller while the drawer is out).
face=
for _ in $(seq 60); do
  box=$(settle)
  if [ "${box%%x*}" = "432" ]; then face=$box; break; fi
  kill -0 "$player" 2>/dev/null || fail "the player ended"
  sleep 0.25
done
[ -n "$face" ] || fail "the face did not appear (last seen: $box)"
echo "face at $face"
IFS='x+' read -r w h x y <<<"$face"
# The drawer hangs below the face, narrower than it: beside it the desktop shows
# through the window's shape.
if [ "$h" -gt 116 ]; then
  beside=$(pixel $((x + 1)) $((y + h - 4)))
  [ "$beside" = "203060" ] || fail "beside the drawer the window is not shaped (colour $beside)"
fi
# Keep the face's top rows for comparison (the drawer below may still move).
convert "$work/shot.png" -crop "432x40+$x+$y" +repage "$work/before.png"

# Press on the face where no control is, move, release.
px=$((x + 150)); py=$((y + 10))
xdotool mousemove "$px" "$py"; sleep 0.3
xdotool mousedown 1; sleep 0.3
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((px - 12 * step)) $((py + 15 * step)); sleep 0.05
done
sleep 0.3
xdotool mouseup 1
box=$(settle)
IFS='x+' read -r w2 h2 x2 y2 <<<"$box"
echo "after the drag: $box"
[ "$w2" = "432" ] || fail "the face is gone after the drag ($box)"
[ "$x2" = $((x - 120)) ] && [ "$y2" = $((y + 150)) ] \
  || fail "the drag by (-120, +150) moved the window from +$x+$y to +$x2+$y2"
convert "$work/shot.png" -crop "432x40+$x2+$y2" +repage "$work/after.png"
diff=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
[ "${diff%% *}" -lt 2000 ] || fail "the moved face does not look like the face ($diff pixels differ)"
kill -0 "$player" 2>/dev/null || fail "the player ended"
echo "passed: native Wayland window, the face appeared at +$x+$y and a drag moved it to +$x2+$y2"
