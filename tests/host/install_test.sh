#!/usr/bin/env bash
# cmake --install into a fresh prefix, then a show made, checked and listed
# for xscreensaver with the installed programs alone.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A sanitizer build's engine finds its layers in a library of the build
# tree: it is not installed.
if [ -e "$build/src/engine/libzembra_engine_body.so" ]; then
  echo "skipped: a sanitizer build's engine is not installed"
  exit 77
fi
prefix="$work/prefix with blank"
cmake --install "$build" --prefix "$prefix" >/dev/null

for program in bin/zembra-pack bin/zembra-render libexec/zembra/engine; do
  [ -x "$prefix/$program" ] || fail "$program is not installed"
done
engine="$prefix/libexec/zembra/engine"
size=$(stat -c %s "$engine")
[ "$size" -lt 620000 ] || fail "the installed engine has $size bytes, the package starts at 620000"
echo "installed: zembra-pack, zembra-render, engine ($size bytes)"

# A show packed by the installed zembra-pack, with no --engine: it must take
# the installed engine, not look for a build tree.
mkdir "$work/media"
"$build/tools/zembra-demo-media" "$work/media" >/dev/null
cp "$source/demo/demo.toml" "$work/media/demo.toml"
"$prefix/bin/zembra-pack" build "$work/media/demo.toml" -o "$work/Demo Show.scr" >/dev/null
cmp -n "$size" "$engine" "$work/Demo Show.scr" || fail "the show does not start with the installed engine"
"$prefix/bin/zembra-pack" inspect "$work/Demo Show.scr" >/dev/null || fail "the installed zembra-pack finds problems in the demo"
"$prefix/bin/zembra-render" show "$work/Demo Show.scr" --at 3000 --out "$work/frames" >/dev/null
[ -s "$work/frames/frame-0003000.png" ] || fail "the installed zembra-render wrote no frame"
echo "the installed zembra-pack and zembra-render make and play the demo"

out=$("$prefix/bin/zembra-pack" xscreensaver "$work/Demo Show.scr" -o "$work/hacks")
# Listed through a link with a plain name, its description named after it.
[ -s "$work/hacks/demo_show.scr.xml" ] || fail "no demo_show.scr.xml"
[ "$(readlink "$work/hacks/Demo_Show.scr")" = "$work/Demo Show.scr" ] || fail "no link Demo_Show.scr to the show"
grep -qF "  \"Demo Show\"  $work/hacks/Demo_Show.scr --root \\n\\" <<<"$out" || fail "no programs: line in: $out"
echo "the xscreensaver entry is written"
