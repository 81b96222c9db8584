#!/usr/bin/env bash
# CI step for the Debian package: builds it (scripts/package.sh), checks it
# with lintian (no error and no warning; info tags are printed), installs it with
# apt-get, runs the installed programs (--version, --help, the demo's
# simulator feeding the installed vela-locate over a pseudo-terminal),
# validates the menu entry and the AppStream metadata, then purges the
# package and checks that none of its files is left under /usr.
# Needs root or sudo: it installs and removes the package for real.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
apt_get() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }

work="$(mktemp -d)"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

deb="$(bash "$root/scripts/package.sh" | tail -n 1)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ "$(basename "$deb")" = "veladisplay_${version}_amd64.deb" ] || fail "unexpected package name $deb"
echo "== $deb"

# Debian's own checks of the package: an error or a warning fails the check;
# the informational tags (hardening extras, sections strip leaves) are shown.
lintian_out="$(lintian --fail-on error,warning --display-info "$deb" 2>&1)" \
  || { printf '%s\n' "$lintian_out"; fail "lintian found errors or warnings"; }
printf '%s\n' "$lintian_out" | grep -v '^running with root privileges' || true
echo "== lintian: no error, no warning"

# The package's paths, and which of them exist before it is installed
# (shared folders such as /usr/share/icons stay after removal).
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/*$' >"$work/paths"
while read -r path; do
  [ -e "$path" ] || echo "$path"
done <"$work/paths" >"$work/new-paths"
if dpkg-query -W -f='${Status}' veladisplay 2>/dev/null | grep -q "install ok installed"; then
  fail "veladisplay is installed already; remove it first"
fi

apt_get install "$deb" >"$work/install.log" || { cat "$work/install.log"; fail "apt-get install failed"; }
echo "== installed"

[ "$(command -v veladisplay)" = /usr/bin/veladisplay ] || fail "veladisplay is not /usr/bin/veladisplay"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM veladisplay --version)"
[ "$out" = "veladisplay $version" ] || fail "veladisplay --version said \"$out\""
echo "$out"
for program in vela-sim vela-locate; do
  out="$("/usr/bin/$program" --version)"
  [ "$out" = "$program $version" ] || fail "$program --version said \"$out\""
done
# Each output is read whole before it is searched: "grep -q" stops reading
# at the first match, and a writer still writing then dies of SIGPIPE, which
# pipefail reports as a failure.
help="$(vela-locate --help)"
grep -q 'tcp-listen:PORT' <<<"$help" || fail "vela-locate --help lacks its inputs"
for page in veladisplay vela-sim vela-locate; do
  manual="$(zcat "/usr/share/man/man1/$page.1.gz")"
  grep -q "^\.TH \"\?${page^^}" <<<"$manual" || fail "no manual page for $page"
done

# The demo's simulator (five tags on a pseudo-terminal) against the
# installed vela-locate, which opens the device as the station does.
count=400
/usr/bin/vela-sim --tags 5 --rate 50 --count "$count" --seed 7 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/sim.out" ] && break
  sleep 0.1
done
pty="$(head -n 1 "$work/sim.out")"
[ -n "$pty" ] || fail "vela-sim printed no pseudo-terminal"
# The simulator ends after --count reports: for vela-locate the device went
# away, exit status 4.
status=0
timeout 60 /usr/bin/vela-locate --quiet "serial:$pty" >"$work/locate.out" 2>"$work/locate.err" || status=$?
[ "$status" -eq 4 ] || fail "vela-locate ended with status $status, not 4 ($(cat "$work/locate.err"))"
wait "$sim_pid" || fail "vela-sim ended with status $? ($(cat "$work/sim.err"))"
sim_pid=""
summary="$(grep '"event":"summary"' "$work/locate.out" || true)"
echo "vela-sim -> vela-locate: $summary"
reports="$(sed -n 's/.*"reports":\([0-9]*\).*/\1/p' <<<"$summary")"
positions="$(sed -n 's/.*"positions":\([0-9]*\).*/\1/p' <<<"$summary")"
[ "${reports:-0}" -eq "$count" ] || fail "vela-locate read ${reports:-no} of $count reports ($(cat "$work/locate.err"))"
[ "${positions:-0}" -gt 0 ] || fail "vela-locate computed no position"

desktop-file-validate /usr/share/applications/example.corvanta.VELADisplay.desktop
appstreamcli validate --no-net /usr/share/metainfo/example.corvanta.VELADisplay.metainfo.xml

apt_get purge veladisplay >"$work/purge.log" || { cat "$work/purge.log"; fail "apt-get purge failed"; }
left=()
while read -r path; do
  [ -e "$path" ] && left+=("$path")
done <"$work/new-paths"
[ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
! dpkg-query -W -f='${Status}' veladisplay 2>/dev/null | grep -q "install ok installed" || fail "still registered with dpkg"
echo "== removed; nothing of it is left in /usr ($(wc -l <"$work/paths") paths checked)"
