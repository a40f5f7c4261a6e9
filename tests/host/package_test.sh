#!/usr/bin/env bash
# The Debian package: made with cpack from this build, checked by lintian,
# installed with dpkg into an empty root, used there (a show packed for
# Linux and for Windows with the installed zembra-pack, a frame rendered
# with the installed zembra-render, the manual pages read), then purged:
# nothing of it may be left.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skipped: $*"; exit 77; }

# A sanitizer build's engine finds its layers in a library of the build
# tree: it is not packaged.
if [ -e "$build/src/engine/libzembra_engine_body.so" ]; then
  skip "a sanitizer build's engine is not packaged"
fi
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (./build.sh deps installs it)"
done
# dpkg installs as root; elsewhere fakeroot stands in for it.
as_root=()
if [ "$(id -u)" != 0 ]; then
  command -v fakeroot >/dev/null || skip "not root, and fakeroot is not installed"
  as_root=(fakeroot)
fi

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/zembra_*.deb)
echo "made $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
# Every package once, the project's version, no placeholder homepage.
twice=$(tr ',' '\n' <<<"$depends" | sed 's/ *(.*//; s/^ *//' | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names these more than once: $twice"
version=$(sed -n 's/^project(Zembra VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "the package's version $(dpkg-deb -f "$deb" Version) is not the project's ($version)"
[ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "a Homepage field: $(dpkg-deb -f "$deb" Homepage)"
# The export's libraries are loaded when an export starts: named all the same.
for lib in libsdl2-2.0-0 libgtk-3-0 libjpeg62-turbo libc6 libavfilter libswresample libfluidsynth; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

if command -v lintian >/dev/null; then
  if ! lintian --allow-root --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian reports errors (or could not check the package)"
  fi
  echo "lintian: no errors ($(grep -c '^W: ' "$work/lintian.log" || true) warnings)"
else
  echo "lintian is not installed: not checked"
fi

# An empty root with dpkg's own database, nothing else. Dependencies are not
# there: the programs run with this system's libraries.
root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
dpkg_root() {
  PATH="$PATH:/usr/sbin:/sbin" "${as_root[@]}" dpkg --root="$root" --log=/dev/null \
    --force-not-root --force-depends --force-script-chrootless "$@"
}
dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }

usr="$root/usr"
for program in bin/zembra-pack bin/zembra-render libexec/zembra/engine libexec/zembra/demo.scr; do
  [ -x "$usr/$program" ] || fail "$program is not installed"
done
for doc in README.md manifest.md example.toml copyright changelog.gz; do
  [ -f "$usr/share/doc/zembra/$doc" ] || fail "share/doc/zembra/$doc is not installed"
done
for page in man1/zembra.1 man1/zembra-pack.1 man1/zembra-render.1 man5/zembra-manifest.5; do
  [ -f "$usr/share/man/$page.gz" ] || fail "the manual page $page is not installed"
  MANWIDTH=80 man -l "$usr/share/man/$page.gz" 2>&1 | grep -q "NAME" || fail "man -l cannot read $page"
done
"$usr/bin/zembra-pack" inspect "$usr/libexec/zembra/demo.scr" >/dev/null || fail "the installed demo has problems"

# Zembra Studio: its page and its desktop entry, and the installed server
# serving the installed page.
for file in index.html studio.js manifest.js studio.css; do
  [ -f "$usr/share/zembra/studio/$file" ] || fail "share/zembra/studio/$file is not installed"
done
desktop="$usr/share/applications/zembra-studio.desktop"
[ -f "$desktop" ] || fail "the Zembra Studio desktop entry is not installed"
grep -qx 'Name=Zembra Studio' "$desktop" || fail "the desktop entry is not named Zembra Studio"
grep -qx 'Exec=zembra-pack studio' "$desktop" || fail "the desktop entry does not start zembra-pack studio"
mkdir -p "$work/studio"
cp "$usr/share/doc/zembra/example/"*.jpg "$work/studio/"
"$usr/bin/zembra-pack" studio "$work/studio" --no-browser >"$work/studio.log" 2>&1 &
studio=$!
python3 - "$work/studio.log" "$usr/share/zembra/studio/index.html" <<'PY' || { kill "$studio"; fail "the installed studio does not serve its page"; }
import http.cookiejar, re, sys, time, urllib.request
for _ in range(200):
    m = re.search(r"http://127\.0\.0\.1:\d+/\?token=[0-9a-f]+", open(sys.argv[1]).read())
    if m: break
    time.sleep(0.05)
opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
page = opener.open(m.group(0), timeout=10).read()
sys.exit(0 if page == open(sys.argv[2], "rb").read() else 1)
PY
kill -INT "$studio"
wait "$studio" || fail "the studio did not end cleanly on Ctrl-C"
echo "the installed studio serves its installed page"

# The example show with the installed tools: on the installed Linux engine,
# and on the Windows engine when the build made one.
example="$usr/share/doc/zembra/example.toml"
"$usr/bin/zembra-pack" build "$example" -o "$work/Example.scr" >/dev/null
engine_size=$(stat -c %s "$usr/libexec/zembra/engine")
cmp -n "$engine_size" "$usr/libexec/zembra/engine" "$work/Example.scr" ||
  fail "the show does not start with the installed engine"
played="$work/Example.scr"
if [ -f "$source/build-win32/src/engine/engine.exe" ]; then
  win="$usr/share/zembra/windows/engine.exe"
  [ -f "$win" ] || fail "the Windows engine was built but the package does not carry it"
  "$usr/bin/zembra-pack" build "$example" -o "$work/ExampleWin.scr" --engine windows >/dev/null
  cmp -n "$(stat -c %s "$win")" "$win" "$work/ExampleWin.scr" ||
    fail "--engine windows did not take the installed Windows engine"
  played="$work/ExampleWin.scr"
  echo "the installed zembra-pack packs onto the installed Windows engine"
else
  echo "no Windows engine was built: the package carries none"
fi
"$usr/bin/zembra-render" show "$played" --size 160x120 --at 2500 --out "$work/frames" >/dev/null
[ -s "$work/frames/frame-0002500.png" ] || fail "the installed zembra-render wrote no frame"
echo "the installed tools pack and play the example show"

dpkg_root --purge zembra >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge failed"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
  -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' | head -5)
[ -z "$left" ] || fail "left after purge: $left"
[ ! -e "$admin/info/zembra.list" ] || fail "dpkg still lists the package's files"
echo "purged: nothing of the package is left"
