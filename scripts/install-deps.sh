#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; does nothing when all is there.
#   scripts/install-deps.sh [more Debian packages...]
# Runs without questions, also for a user who installs through sudo.
set -euo pipefail

packages=(
    cmake ninja-build g++ make ccache binutils python3 clang-format
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
    qt6-svg-dev qt6-serialport-dev qt6-charts-dev qt6-image-formats-plugins
    libqt6opengl6-dev libgl-dev nlohmann-json3-dev
    xvfb xauth
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
# Through env: sudo drops the caller's environment, and with it a DEBIAN_FRONTEND set before it.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
