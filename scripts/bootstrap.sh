#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: when everything is present it returns at once without touching apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev qt6-image-formats-plugins qt6-svg-dev qt6-translations-l10n libgl-dev
  libboost1.81-dev
  nlohmann-json3-dev libsimdjson-dev
  libsoci-dev libsqlite3-dev sqlite3 libpq-dev postgresql libjpeg-dev libjemalloc-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core
  libfreexl-dev libzip-dev
  libssl-dev libcurl4-openssl-dev openssl libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-xlrd qpdf poppler-utils haproxy
  # Running it for real: the configuration file, the service's readiness for systemd, and the
  # real counterparts of the tests (an SMTP server, a metrics parser, the package checker).
  libtomlplusplus-dev libsystemd-dev python3-aiosmtpd python3-prometheus-client lintian systemd
  # The dealer's saved password in the desktop's key store, and a real key store (the Secret
  # Service of GNOME on a private session bus) for its tests; a real browser for the back office's
  # tests (with its Turkish texts, for the screenshots of the back office).
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus chromium chromium-driver chromium-l10n python3-selenium
  # The README's pictures of the real program on a virtual screen (Xvfb, xwd, xdotool to type and click, netpbm to make PNG files).
  xvfb x11-apps xdotool netpbm
  # The Windows check (scripts/windows-check.sh): mingw-w64 cross compiler, Wine to run its tests.
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
