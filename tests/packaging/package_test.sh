#!/usr/bin/env bash
# package_test.sh <build folder>: makes the Debian package there and checks it with lintian (no error
# that packaging/lintian-overrides does not name with its reason, no missing hardening), installs the
# build with `cmake --install --prefix` (nothing outside the prefix), unpacks the package with dpkg -x
# into a scratch root and, from that root alone (no build folder, no checkout, no FONTCONFIG_FILE, no
# X): runs its maintainer scripts there (DPKG_ROOT: the user, the `input` group only where it exists,
# purge), verifies the unit and its frame-buffer drop-in with systemd-analyze and rates its exposure,
# lays out the demo site with the installed th-mkdemo, starts the installed terminal 101 in kiosk mode
# under Qt's offscreen platform until "MODE: Employee", punches worker 1019 by the simulated
# fingerprint reader, and ends it by SIGTERM (the orderly stop in its log).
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

# Debian's conventions: lintian errors only where the overrides give a reason, Debian's hardening.
command -v lintian >/dev/null || fail "lintian missing (scripts/deps installs it)"
lintian --display-info --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
grep -E '^E: ' "$scratch/lintian.log" && { cat "$scratch/lintian.log"; fail "lintian errors"; }
grep -E 'hardening-no-' "$scratch/lintian.log" && fail "built without Debian's hardening flags"
overrides="$(dirname "$0")/../../packaging/lintian-overrides"
awk '/^[^#[:space:]]/ && prev !~ /^#/ { print; bad = 1 } { prev = $0 } END { exit bad }' "$overrides" ||
  fail "a lintian override without its reason (a comment above it)"

# `cmake --install --prefix DIR` writes under DIR only, and its unit starts the program there.
dir="$scratch/prefix"
cmake --install "$build" --prefix "$dir" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "cmake --install"; }
while read -r f; do
  [[ "$f" == "$dir"/* ]] || fail "cmake --install wrote $f, outside its prefix"
done <"$build/install_manifest.txt"
grep -qx "ExecStart=$dir/bin/tallyworks \$TALLYHORN_TERMINAL" "$dir/lib/systemd/system/tallyworks.service" ||
  fail "the unit of a prefix install does not start its program"

root="$scratch/root"
dpkg -x "$deb" "$root"
prefix="$root/usr"
for f in bin/tallyworks bin/th-mkdemo bin/th-fingersample share/tallyhorn/fonts.conf share/tallyhorn/without-x.conf \
         share/doc/tallyhorn/copyright share/doc/tallyhorn/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "the package lacks /usr/$f"
done
unit="$root/usr/lib/systemd/system/tallyworks.service"
[ -f "$unit" ] || fail "the package lacks the unit"
grep -qx 'ExecStart=/usr/bin/tallyworks $TALLYHORN_TERMINAL' "$unit" || fail "the unit does not start /usr/bin/tallyworks"
[ -f "$root/usr/lib/sysusers.d/tallyhorn.conf" ] || fail "the package lacks its user"

# The maintainer scripts, run by dpkg into another root (DPKG_ROOT): the user and its groups; the
# keyboards' group only where the machine has one; purge takes what the package and service made.
mkdir -p "$scratch/control" "$root/etc"
dpkg-deb -e "$deb" "$scratch/control"
printf 'root:x:0:
video:x:44:
audio:x:29:
dialout:x:20:
' >"$root/etc/group"
printf 'root:x:0:0:root:/root:/bin/sh
' >"$root/etc/passwd"
DPKG_ROOT="$root" sh "$scratch/control/postinst" configure >/dev/null 2>&1 || fail "postinst configure"
grep -q '^tallyhorn:' "$root/etc/passwd" || fail "postinst made no user tallyhorn"
grep -q '^input:' "$root/etc/group" && fail "postinst made a group input on a machine that has none"
grep -q '^dialout:.*tallyhorn' "$root/etc/group" || fail "the user is not in dialout"
echo 'input:x:101:' >>"$root/etc/group"
DPKG_ROOT="$root" sh "$scratch/control/postinst" configure 1.0.0 >/dev/null 2>&1 || fail "postinst configure (upgrade)"
grep -q '^input:x:101:tallyhorn$' "$root/etc/group" || fail "the user is not in the machine's input group"
DPKG_ROOT="$root" sh "$scratch/control/prerm" remove || fail "prerm remove"
mkdir -p "$root/etc/tallyhorn" "$root/var/lib/tallyhorn/Tallyhorn" "$root/var/log/tallyhorn" "$root/etc/systemd/system/graphical.target.wants"
echo '{"credentials": [{"password": "x"}]}' >"$root/etc/tallyhorn/tallyhorn.json"
ln -s /usr/lib/systemd/system/tallyworks.service "$root/etc/systemd/system/graphical.target.wants/tallyworks.service"
DPKG_ROOT="$root" sh "$scratch/control/postrm" purge || fail "postrm purge"
for left in etc/tallyhorn var/lib/tallyhorn var/log/tallyhorn etc/systemd/system/graphical.target.wants/tallyworks.service; do
  [ -e "$root/$left" ] || [ -L "$root/$left" ] && fail "purge left /$left"
done
rm -f "$root/etc/group" "$root/etc/passwd"

# The unit as installed, and with the frame-buffer drop-in: systemd checks them against the scratch
# root (its program there) with this machine's targets.
command -v systemd-analyze >/dev/null || fail "systemd-analyze missing (scripts/deps installs systemd)"
mkdir -p "$root/usr/lib/systemd/system" "$root/etc/systemd/system/tallyworks.service.d"
cp -n /usr/lib/systemd/system/*.target "$root/usr/lib/systemd/system/" 2>/dev/null || true
cp /usr/lib/systemd/system/getty@.service /usr/lib/systemd/system/systemd-user-sessions.service \
   "$root/usr/lib/systemd/system/" 2>/dev/null || true
systemd-analyze verify --root="$root" "$unit" >"$scratch/verify.log" 2>&1 || { cat "$scratch/verify.log"; fail "systemd-analyze verify"; }
# Hardened as far as a kiosk on X with serial ports, GPIO and sound allows.
exposure=$(systemd-analyze security --offline=yes "$unit" 2>/dev/null | sed -n 's/.*Overall exposure level for tallyworks.service: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security gave no rating"
awk -v e="$exposure" 'BEGIN { exit !(e <= 4.5) }' || fail "the unit's exposure is $exposure, above 4.5"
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
  TALLYHORN_INSTANCE_LOCK="package-test-$$" "$prefix/bin/tallyworks" 101 DEMO FINGERPRINT >"$scratch/program.out" 2>&1 &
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
echo "package $(basename "$deb"): lintian-clean, installed, verified (exposure $exposure), started and punched from a scratch root"
