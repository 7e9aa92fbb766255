#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Idempotent: only packages
# that are missing are installed; sudo is used when not running as root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libbullet-dev librecast-dev
  libpugixml-dev libcurl4-openssl-dev libsqlite3-dev sqlite3
  libspdlog-dev libfmt-dev libcli11-dev nlohmann-json3-dev libglm-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libstb-dev libcpp-httplib-dev
  # The desktop front end (skydive play) and its offscreen picture tests: SDL2, OpenGL through
  # libepoxy, SDL2_ttf with DejaVu Sans, and Mesa's software OpenGL (llvmpipe) for machines
  # without a GPU.
  libsdl2-dev libepoxy-dev libsdl2-ttf-dev fonts-dejavu-core libgl1-mesa-dri libegl-mesa0
  # ALSA's headers, to route its messages about missing sound cards into the log.
  libasound2-dev
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "install-deps: installing ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
