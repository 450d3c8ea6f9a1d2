#!/usr/bin/env bash
# scripts/run without a display, stopped the way a terminal's Ctrl+C stops it: SIGINT to
# its whole process group. The player must take its Exit road and save (its settings
# are written at the end again), not die with the virtual display under it. A second
# scripts/run meanwhile says that one runs and leaves its files alone.
#   run_interrupt_test.sh SOURCE_DIR
set -euo pipefail
top=$1
work=$(mktemp -d /tmp/velkari-run-interrupt.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  tail -n 20 "$work/run.log" >&2 || true
  exit 1
}
mkdir -p "$work/home" "$work/library"
printf 'autospawn = no\n' >"$work/pulse-client.conf"
# A home of its own, no display, no session bus, no sound server: scripts/run makes
# the virtual display, the bus and the keyring itself and plays silently.
python3 - "$top" "$work" <<'PY' || fail "the run did not end on SIGINT"
import os, signal, subprocess, sys, time
top, work = sys.argv[1], sys.argv[2]
env = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
                    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR")}
env.update(HOME=work + "/home", VELKARI_RUN_DIR=work + "/run", PULSE_RUNTIME_PATH=work + "/no-pulse",
           PULSE_CLIENTCONFIG=work + "/pulse-client.conf")
prefs = work + "/home/.config/Velkari/Player/prefs"
with open(work + "/run.log", "w") as log:
    # A session of its own, with SIGINT at its default, as a shell in a terminal runs it.
    p = subprocess.Popen([top + "/scripts/run", "--library", work + "/library"], cwd=top,
                         env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    deadline = time.time() + 90
    while not os.path.exists(prefs) and time.time() < deadline and p.poll() is None:
        time.sleep(0.2)
    if not os.path.exists(prefs):
        os.killpg(p.pid, signal.SIGTERM)
        sys.exit("no account was registered")
    time.sleep(3)
    run = work + "/run"
    shots = lambda: sorted(os.listdir(run + "/screenshots"))
    before = (shots(), open(run + "/ports").read(), os.path.getsize(run + "/server.log"))
    second = subprocess.run([top + "/scripts/run", "--library", work + "/library"], cwd=top,
                            env=env, capture_output=True, text=True, timeout=60)
    if second.returncode == 0 or "scripts/run is running already" not in second.stderr:
        os.killpg(p.pid, signal.SIGTERM)
        sys.exit("a second run did not say the first one runs: %d %s%s"
                 % (second.returncode, second.stdout, second.stderr))
    after = (shots(), open(run + "/ports").read(), os.path.getsize(run + "/server.log"))
    if not set(before[0]) <= set(after[0]) or before[1] != after[1] or after[2] < before[2]:
        os.killpg(p.pid, signal.SIGTERM)
        sys.exit("the second run touched the first one's files: %r then %r" % (before, after))
    with open(work + "/interrupted", "w"):
        pass
    os.killpg(p.pid, signal.SIGINT)
    p.wait(timeout=40)
PY
log=$(cat "$work/run.log")
grep -q "X11 connection broke" <<<"$log" && fail "the player lost its display before it could exit"
[ "$work/home/.config/Velkari/Player/prefs" -nt "$work/interrupted" ] ||
  fail "the settings were not written at exit"
[ "$work/home/.local/share/Velkari/MyStation.dat" -nt "$work/interrupted" ] ||
  fail "MyStation.dat was not written at exit"
echo "passed: Ctrl+C ended scripts/run with the player's settings saved"
