#!/usr/bin/env bash
# The Debian packages as an operator gets them: lintian finds no errors, systemd accepts the
# unit, every file is root's and lies where the unit expects it, the configuration file is a
# conffile, the maintainer script makes the service user, and the server starts from the
# installed paths of a throwaway root (dpkg -x) and answers its health check and admin command.
# Usage: package_test.sh BUILD_DIR   (the packages are made with cpack when they are missing)
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "package test: $*" >&2; exit 1; }

shopt -s nullglob
debs=("$build"/zubra-server_*_amd64.deb)
if ((${#debs[@]} == 0)); then
  (cd "$build" && cpack -G DEB >/dev/null)
  debs=("$build"/zubra-server_*_amd64.deb)
fi
server_deb=${debs[0]}
client_debs=("$build"/zubra-b2b_*_amd64.deb)
[[ -f "$server_deb" ]] || fail "no zubra-server package in $build"

# lintian: no errors (warnings and notes are reported but pass).
for deb in "$server_deb" "${client_debs[@]}"; do
  lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1 ||
    { cat "$work/lintian.txt" >&2; fail "lintian finds errors in $(basename "$deb")"; }
done

# Every file and folder belongs to root: the service user owns only the state folder that
# systemd makes for it.
if dpkg-deb -c "$server_deb" | awk '{print $2}' | grep -v '^root/root$' >/dev/null; then
  dpkg-deb -c "$server_deb" >&2
  fail "a file of the package does not belong to root"
fi

root="$work/root"
mkdir -p "$root"
dpkg-deb -x "$server_deb" "$root"
dpkg-deb -e "$server_deb" "$work/control"
for f in usr/bin/zubra-server lib/systemd/system/zubra-server.service etc/zubra/server.conf \
  usr/share/man/man1/zubra-server.1.gz usr/share/doc/zubra-server/copyright; do
  [[ -f "$root/$f" ]] || fail "the package has no /$f"
done
grep -qx /etc/zubra/server.conf "$work/control/conffiles" || fail "server.conf is no conffile"
grep -q 'adduser --system' "$work/control/postinst" || fail "postinst makes no service user"
unit="$root/lib/systemd/system/zubra-server.service"
for line in 'User=zubra' 'StateDirectory=zubra-server' 'ProtectSystem=strict' 'NoNewPrivileges=true' \
  'Restart=on-failure' 'Type=notify' 'ExecStart=/usr/bin/zubra-server --config /etc/zubra/server.conf'; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
# The unit's paths are those of the package.
[[ -x "$root/usr/bin/zubra-server" ]] || fail "the unit's ExecStart is not in the package"
# systemd's own check of the unit, on this machine's systemd: the same unit with its ExecStart
# pointed at the extracted binary (the package is not installed here), its man page not looked up.
mkdir -p "$work/units"
sed "s|^ExecStart=/usr/bin/zubra-server|ExecStart=$root/usr/bin/zubra-server|" "$unit" >"$work/units/zubra-server.service"
systemd-analyze verify --man=no "$work/units/zubra-server.service" >"$work/verify.txt" 2>&1 ||
  { cat "$work/verify.txt" >&2; fail "systemd-analyze does not accept the unit"; }
if [[ -s "$work/verify.txt" ]]; then cat "$work/verify.txt" >&2; fail "systemd-analyze complains of the unit"; fi
man -l "$root/usr/share/man/man1/zubra-server.1.gz" >/dev/null 2>&1 || zcat "$root/usr/share/man/man1/zubra-server.1.gz" | grep -q '^.TH' ||
  fail "the man page does not read"

# The installed server with the installed configuration file, on a database of its own.
binary="$root/usr/bin/zubra-server"
conf="$root/etc/zubra/server.conf"
"$binary" --config "$conf" --print-config >"$work/settings.txt" || fail "the installed server.conf does not read"
grep -qx 'db = "sqlite:/var/lib/zubra-server/zubra.db"' "$work/settings.txt" || fail "server.conf names another database"
"$binary" --help | grep -q -- '--smtp-url' || fail "--help says nothing of --smtp-url"
db="sqlite:$work/zubra.db"
mkfifo "$work/out"
"$binary" --config "$conf" --db "$db" --port 0 --web-port 0 --office-port 0 --bind 127.0.0.1 >"$work/out" 2>"$work/log" &
server_pid=$!
read -r -t 120 first <"$work/out" || { cat "$work/log" >&2; fail "the installed server did not start"; }
port=$(sed -n 's/^zubra-server listening on port \([0-9]*\) web .*/\1/p' <<<"$first")
[[ -n "$port" ]] || fail "unexpected first line: $first"
health=$(/usr/bin/python3 -c "import urllib.request,sys; print(urllib.request.urlopen(sys.argv[1], timeout=30).read().decode())" \
  "http://127.0.0.1:$port/datasnap/rest/health")
[[ "$health" == '{"status":"ok"}' ]] || fail "health check answered $health"
grep -q 'no SMTP server configured' "$work/log" || fail "the server did not say that no SMTP server is configured"
"$binary" admin --config "$conf" --db "$db" list-outbox >/dev/null 2>&1 || fail "zubra-server admin does not run"

# The client's package: binary, desktop file, icon, and Qt's Turkish texts through its dependency.
if ((${#client_debs[@]} > 0)); then
  croot="$work/client"
  mkdir -p "$croot"
  dpkg-deb -x "${client_debs[0]}" "$croot"
  for f in usr/bin/zubra-b2b usr/share/applications/zubra-b2b.desktop \
    usr/share/icons/hicolor/scalable/apps/zubra-b2b.svg usr/share/doc/zubra-b2b/copyright; do
    [[ -f "$croot/$f" ]] || fail "the client package has no /$f"
  done
  grep -qx 'Exec=zubra-b2b' "$croot/usr/share/applications/zubra-b2b.desktop" || fail "the desktop file starts no zubra-b2b"
  depends=$(dpkg-deb -f "${client_debs[0]}" Depends)
  [[ "$depends" == *qt6-translations-l10n* ]] || fail "the client package does not bring Qt's Turkish texts: $depends"
  [[ "$depends" == *libqt6widgets6* ]] || fail "the client package lost its library dependencies: $depends"
fi
echo "package test: $(basename "$server_deb") ${client_debs[*]:+and $(basename "${client_debs[0]}")} pass"
