#!/usr/bin/env bash
# package_test.sh <build folder>: makes the Debian package there, unpacks it with dpkg -x into a
# scratch root and, from that root alone (no build folder, no checkout, no FONTCONFIG_FILE, no X):
# verifies the unit and its frame-buffer drop-in with systemd-analyze, lays out the demo site with the
# installed th-mkdemo, starts the installed terminal 101 in kiosk mode under Qt's offscreen platform
# until "MODE: Employee", punches worker 1019 by the simulated fingerprint reader, and ends it by SIGTERM
# (the orderly stop in its log).
set -euo pipefail
build=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/th-package.XXXXXX")
pid=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  for f in "$scratch"/cpack.log "$scratch"/program.out "$scratch"/demo/Tallyhorn/Logs/*/*.log; do
    [ -f "$f" ] && { echo "---- $f"; tail -n 40 "$f"; }
  done
  exit 1
}

# The package, as `cpack -G DEB` makes it in the build folder.
(cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 || fail "cpack"
deb=$(ls "$scratch"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6gui6* && "$depends" == *libsqlite3* ]] || fail "library dependencies not computed: $depends"
root="$scratch/root"
dpkg -x "$deb" "$root"
prefix="$root/opt/tallyhorn"
for f in bin/tallyworks bin/th-mkdemo bin/th-fingersample share/tallyhorn/fonts.conf share/tallyhorn/without-x.conf; do
  [ -f "$prefix/$f" ] || fail "the package lacks /opt/tallyhorn/$f"
done
unit="$root/lib/systemd/system/tallyworks.service"
[ -f "$unit" ] || fail "the package lacks the unit"
[ -f "$root/usr/lib/sysusers.d/tallyhorn.conf" ] || fail "the package lacks its user"

# The unit as installed, and with the frame-buffer drop-in: systemd checks them against the scratch
# root (its program there) with this machine's targets.
command -v systemd-analyze >/dev/null || fail "systemd-analyze missing (scripts/deps installs systemd)"
mkdir -p "$root/usr/lib/systemd/system" "$root/etc/systemd/system/tallyworks.service.d"
cp -n /usr/lib/systemd/system/*.target "$root/usr/lib/systemd/system/" 2>/dev/null || true
cp /usr/lib/systemd/system/getty@.service /usr/lib/systemd/system/systemd-user-sessions.service \
   "$root/usr/lib/systemd/system/" 2>/dev/null || true
systemd-analyze verify --root="$root" "$unit" >"$scratch/verify.log" 2>&1 || { cat "$scratch/verify.log"; fail "systemd-analyze verify"; }
cp "$prefix/share/tallyhorn/without-x.conf" "$root/etc/systemd/system/tallyworks.service.d/"
cp "$unit" "$root/etc/systemd/system/"
systemd-analyze verify --root="$root" "$root/etc/systemd/system/tallyworks.service" >"$scratch/verify.log" 2>&1 ||
  { cat "$scratch/verify.log"; fail "systemd-analyze verify with without-x.conf"; }

# The demo site, laid out by the installed tool.
demo="$scratch/demo"
"$prefix/bin/th-mkdemo" "$demo" >/dev/null || fail "th-mkdemo"
mkdir -p "$scratch/run"

# The installed terminal in kiosk mode with nothing of the build around it. FC_DEBUG=1024 makes
# fontconfig name the configuration files it loads.
cd "$demo"
env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u FONTCONFIG_FILE -u STATE_DIRECTORY -u LOGS_DIRECTORY \
  QT_QPA_PLATFORM=offscreen FC_DEBUG=1024 TALLYHORN_SETTINGS="$demo/tallyhorn.json" XDG_RUNTIME_DIR="$scratch/run" \
  "$prefix/bin/tallyworks" 101 DEMO FINGERPRINT >"$scratch/program.out" 2>&1 &
pid=$!

# waitfor <what> <pattern> <file glob>: up to 60 s (the program's own start-up pace, not a test clock).
# The glob is expanded at each look: the day's log folder is made by the program.
waitfor() {
  local what=$1 pattern=$2 glob=$3
  for _ in $(seq 600); do
    # shellcheck disable=SC2086
    grep -qsF -- "$pattern" $glob && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before $what"
    sleep 0.1
  done
  fail "no $what within 60 s"
}
waitfor "idle screen" "MODE: Employee" "$demo/Tallyhorn/Logs/*/Tallyhorn-101.log"
grep -qF "Loading config file from $prefix/bin/../share/tallyhorn/fonts.conf" "$scratch/program.out" ||
  fail "the fonts configuration was not the installed one"
for said in "...Mouse Pointer Not Moved: desktop not available" "Keyboard Repeat Left As It Is: desktop not available"; do
  grep -qsF -- "$said" "$demo"/Tallyhorn/Logs/*/Tallyhorn-101.log || fail "no log line \"$said\""
done

"$prefix/bin/th-fingersample" 1019 >"$demo/fingerprint"
waitfor "punch" "[PUNCH RECORDED      ]  W#1019" "$demo/Tallyhorn/Logs/*/Tallyhorn-101-Main.log"

# SIGTERM closes it as the quit key does, and a planned end is status 0 (systemd counts no failure).
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
grep -qsF "Tallyhorn Stopped" "$demo"/Tallyhorn/Logs/*/Tallyhorn-101.log || fail "no orderly stop after SIGTERM ($status)"
[ "$status" -eq 0 ] || fail "the program's exit status after SIGTERM was $status"
echo "package $(basename "$deb"): installed, verified, started and punched from a scratch root"
