#!/usr/bin/env bash
# Zembra's one build script.
#   ./build.sh deps     install what is missing (Debian, apt)
#   ./build.sh build    configure and build (preset linux)
#   ./build.sh test     deps, build, run every test
#   ./build.sh unit     deps, build, run the quick tests (labels unit and show)
#   ./build.sh demo     deps, build, make the demo show and play it
#   ./build.sh win32    the Windows engine (build-win32/src/engine/engine.exe)
#   ./build.sh win32-demo  the demo show for Windows (build-win32/demo.scr)
#   ./build.sh debug    build and test with AddressSanitizer and UBSan
#   ./build.sh bench    build and run the benchmarks
#   ./build.sh fuzz     build the libFuzzer targets (clang)
#   ./build.sh package  the Debian package (build/package/zembra_*.deb)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Every Debian package the build, the tests and the demo need, in one place.
PACKAGES=(
  cmake ninja-build pkg-config g++ git
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev
  libcli11-dev libtomlplusplus-dev libexif-dev
  libglib2.0-dev libgtk-3-dev libasound2-dev
  libsdl2-dev libsdl2-mixer-dev timgm6mb-soundfont libxrandr-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libvips-dev libvips-tools ffmpeg libpango1.0-dev
  libcpp-httplib-dev
  libavfilter-dev libswresample-dev libfluidsynth-dev
  xvfb xauth xdotool imagemagick fonts-liberation pulseaudio
  x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
  clang libclang-rt-14-dev
  scdoc man-db dpkg-dev file lintian fakeroot xscreensaver procps python3
  valgrind
  osslsigncode openssl nsis
  chromium nodejs
)

# The Windows build and its tests under Wine: the cross compiler, the tools
# to unpack libjpeg-turbo's source package, and 32-bit Wine.
WIN32_PACKAGES=(g++-mingw-w64-i686 dpkg-dev wine wine32:i386)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

deps() {
  local missing
  missing=$(missing_packages "${PACKAGES[@]}" | tr '\n' ' ')
  # Zembra Studio's browser tests run `npm ci`: Debian's npm, unless the
  # nodejs installed brings its own.
  command -v npm >/dev/null 2>&1 || missing="$missing npm"
  install_packages "$missing"
}

win32_deps() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    if [ "$(id -u)" != 0 ]; then
      echo "build.sh: Wine needs the i386 architecture: sudo dpkg --add-architecture i386" >&2
      exit 1
    fi
    dpkg --add-architecture i386
  fi
  local missing
  missing=$(missing_packages "${WIN32_PACKAGES[@]}" | tr '\n' ' ')
  install_packages "$missing"
  "$ROOT/cmake/build-win32-jpeg.sh" "$ROOT/build-win32-deps" "$ROOT/build-win32-deps/prefix"
}

install_packages() {
  local missing=$1
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "build.sh: these Debian packages are missing: $missing" >&2
    echo "build.sh: install them as root, then run this again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends $missing" >&2
    exit 1
  fi
  echo "build.sh: installing $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
}

build() {
  local preset=${1:-linux}
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$JOBS"
}

run_tests() {
  local preset=${1:-linux}
  ctest --preset "$preset" -j "$JOBS" --timeout 600 "${@:2}"
}

demo() {
  build linux
  if [ -x "$ROOT/demo/make-demo.sh" ]; then
    "$ROOT/demo/make-demo.sh" "$ROOT/build"
  else
    echo "build.sh: tools built in build/ (zembra-pack, zembra-render, engine)"
  fi
}

# The demo packed onto the Windows engine, with the Linux build's tools.
win32_demo() {
  local media="$ROOT/build-win32/demo-media"
  mkdir -p "$media"
  "$ROOT/build/tools/zembra-demo-media" "$media"
  cp "$ROOT/demo/demo.toml" "$media/demo.toml"
  "$ROOT/build/tools/zembra-pack" build "$media/demo.toml" -o "$ROOT/build-win32/demo.scr" \
    --engine "$ROOT/build-win32/src/engine/engine.exe"
  echo "build.sh: the Windows demo is build-win32/demo.scr"
}

# The Debian package of the Linux build, with the Windows engine when the
# cross compiler is there to build it.
package() {
  if command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1; then
    win32_deps
    build win32
  else
    echo "build.sh: no mingw-w64 cross compiler: the package carries no Windows engine"
  fi
  build linux
  cpack --config "$ROOT/build/CPackConfig.cmake" -B "$ROOT/build/package"
  echo "build.sh: the package is $(ls "$ROOT"/build/package/zembra_*.deb)"
}

cmd=${1:-build}
case "$cmd" in
  deps) deps ;;
  build) deps; build linux ;;
  test) deps; win32_deps; build win32; build linux; run_tests linux ;;
  unit) deps; build linux; run_tests linux -L '^(unit|show)$' ;;
  win32) win32_deps; build win32 ;;
  win32-demo) deps; win32_deps; build win32; build linux; win32_demo ;;
  demo) deps; demo ;;
  debug) deps; build linux-debug; run_tests linux-debug ;;
  bench) deps; build linux; "$ROOT/build/bench/zembra_bench" "${@:2}" ;;
  fuzz) deps; build fuzz ;;
  package) deps; package ;;
  *) echo "usage: ./build.sh deps|build|test|unit|demo|win32|win32-demo|debug|bench|fuzz|package" >&2; exit 2 ;;
esac
