#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the mutation run
# (scripts/mutate.py) need.
# Installs only what is missing, so it is quick to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  juce-modules-source juce-tools
  libflac-dev libvorbis-dev libogg-dev libsndfile1-dev libmpg123-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxrender-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth libxtst6 openbox fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35
  python3
  # A FAT image mounted through FUSE, for the saves into a file system that keeps no modes.
  fusefat dosfstools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
