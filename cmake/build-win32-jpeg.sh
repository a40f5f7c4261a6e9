#!/usr/bin/env bash
# Builds libjpeg-turbo (version-6 interface) as a static i686 Windows library
# from Debian's source package, into PREFIX. Nothing of it is committed.
#   cmake/build-win32-jpeg.sh WORKDIR PREFIX
set -euo pipefail
work=$1
prefix=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# NO_GETENV: the library reads no JPEGMEM variable, which also spares the
# engine the C library's scanf (about 30 KB).
# __USE_MINGW_ANSI_STDIO=0: the library's message formatting (sprintf,
# fprintf) uses the system C library's, not mingw's own C99 printf, which
# would add about 25 KB.
# No unwind tables: the library is C, and its errors leave it by longjmp
# inside the decoder's own function, never by an exception through its
# frames; the tables were some 14 KB of the engine.
cflags="-DNO_GETENV -D__USE_MINGW_ANSI_STDIO=0 -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables"
# A library built with other flags is built again.
[ -f "$prefix/lib/libjpeg.a" ] && [ "$(cat "$prefix/cflags" 2>/dev/null)" = "$cflags" ] && exit 0

if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  if [ "$(id -u)" != 0 ]; then
    echo "build-win32-jpeg: needs a deb-src entry; run as root once" >&2
    exit 1
  fi
  # The same mirror and suite as the binary entries, for source packages.
  cat > /etc/apt/sources.list.d/zembra-deb-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -q
fi

mkdir -p "$work"
cd "$work"
src=$(ls -d libjpeg-turbo-*/ 2>/dev/null | head -1 || true)
if [ -z "$src" ]; then
  apt-get source -q --download-only libjpeg-turbo
  dpkg-source -x --no-check libjpeg-turbo_*.dsc >/dev/null
  src=$(ls -d libjpeg-turbo-*/ | head -1)
fi
# SIMD stays off: its code adds about 180 KB to a static engine, which the
# 620000-byte limit cannot spare (the plain C decoder is about 170 KB).
simd=OFF
# The library's CMakeLists asks for CMake 2.8.12, which leaves CMP0058 unset:
# Ninja then prints a developer warning about its custom commands. The new
# behaviour builds the static library the same way.
cmake -S "$src" -B build -G Ninja -DCMAKE_POLICY_DEFAULT_CMP0058=NEW \
  -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS="$cflags" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF -DWITH_SIMD=$simd >/dev/null
cmake --build build -j "$(nproc)" --target jpeg-static >/dev/null
cmake --install build >/dev/null 2>&1 || {
  # The install step also wants the tools we did not build: copy by hand.
  mkdir -p "$prefix/lib" "$prefix/include"
  cp build/libjpeg.a "$prefix/lib/"
  cp build/jconfig.h "$src"/jpeglib.h "$src"/jmorecfg.h "$src"/jerror.h "$prefix/include/"
}
echo "$cflags" > "$prefix/cflags"
echo "libjpeg-turbo for i686 Windows in $prefix"
