#!/usr/bin/env bash
# Installs every Debian package the project needs. A no-op when all are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6printsupport6
    qt6-multimedia-dev libqt6opengl6-dev libgl-dev
    libsqlite3-dev sqlite3 zlib1g-dev libbz2-dev libjpeg-dev
    libspeex-dev libspeexdsp-dev libxvidcore-dev
    nettle-dev libzip-dev qtkeychain-qt6-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libx11-dev libxtst-dev libxss-dev libxext-dev libxdamage-dev libxfixes-dev
    fonts-noto-cjk fonts-nanum xvfb xauth poppler-utils
    x11-utils dbus-daemon qt6-translations-l10n python3 e2fsprogs mount strace
)

missing=()
status=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
for p in "${packages[@]}"; do
    grep -q "^$p install ok installed$" <<<"$status" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
