#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the project builds, tests or runs with, but only
# those that are missing, so a machine that has them all is left untouched. Every program that
# the build, the tests, the content scripts or the benchmarks start is listed here by its
# package; the Python scripts use only Python's standard library.
set -euo pipefail

packages=(
  # build tools and test frameworks
  build-essential cmake ninja-build pkg-config git python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # the linker the build uses where it is found (CMakeLists.txt): a fresh build links faster
  lld
  # platform layer, scripting, data formats
  libsdl2-dev liblua5.1-0-dev libtinyxml-dev libcjson-dev libb64-dev libstb-dev
  # images, compression, fonts
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libfreetype-dev fonts-noto-core
  # a font with a kerning table, for the vector-font tests
  fonts-dejavu-core
  # cjpeg and djpeg, which write and check the JPEG fixtures of the graphics tests
  libjpeg-turbo-progs
  # OpenGL ES 2.0 and EGL through Mesa (llvmpipe serves the offscreen driver)
  libgles-dev libegl-dev libgl1-mesa-dri
  # oggenc, which encodes the game's music and the audio fixtures (scripts/make_game_app_content.py,
  # tests/fixtures/app/audio/make-fixtures.sh; the content-script test runs the former)
  vorbis-tools
  # reference tool the property-list benchmark compares against, and /usr/bin/time, with which
  # scripts/plist-compare.sh reads each program's peak memory
  libplist-utils time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
