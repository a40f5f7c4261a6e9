#!/usr/bin/env bash
# The manual pages against the programs: every page renders with man -l,
# and every option and command that a program's --help (and each of its
# commands' --help) prints appears in that program's page.
#   manpages_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "skipped: man is not installed"; exit 77; }

for page in zembra.1 zembra-pack.1 zembra-render.1 zembra-manifest.5; do
  [ -s "$build/man/$page.gz" ] || fail "no manual page $page in $build/man (is scdoc installed?)"
  MANWIDTH=100 man -l "$build/man/$page.gz" >"$work/$page.txt" 2>"$work/$page.err" ||
    fail "man -l $page failed: $(cat "$work/$page.err")"
  [ ! -s "$work/$page.err" ] || fail "man -l $page complains: $(cat "$work/$page.err")"
  grep -q "^NAME" "$work/$page.txt" || fail "man -l $page shows no NAME section"
done

# The options a --help text names (-x and --long-name), one per line.
options_of() { grep -oE '(^|[[:space:],[])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[[:space:],[]+//' | sort -u; }
# The commands a top-level --help lists under "Subcommands:" or "commands:".
commands_of() { awk '/^(Subcommands|commands):/ {on = 1; next} on && /^[[:space:]]*$/ {on = 0} on {print $1}'; }

checked=0
check_help() {  # check_help PAGE WHAT HELP-TEXT-FILE
  local page=$1 what=$2 help=$3 option
  [ -s "$help" ] || fail "$what printed no help"
  while read -r option; do
    # The option as a word of its own: -o must not match inside --output.
    grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)" "$work/$page.txt" ||
      fail "$what --help names $option, which $page does not describe"
    checked=$((checked + 1))
  done < <(options_of <"$help")
}

for tool in zembra-pack zembra-render; do
  "$build/tools/$tool" --help >"$work/$tool.help" 2>&1 || true
  check_help "$tool.1" "$tool" "$work/$tool.help"
  commands=$(commands_of <"$work/$tool.help")
  [ -n "$commands" ] || fail "$tool --help lists no commands"
  for command in $commands; do
    grep -qw -- "$command" "$work/$tool.1.txt" || fail "$tool.1 does not describe the command $command"
    "$build/tools/$tool" "$command" --help >"$work/$tool-$command.help" 2>&1 || true
    check_help "$tool.1" "$tool $command" "$work/$tool-$command.help"
  done
done

# The engine prints its help without a display; an engine without --help
# would try to open its dialog instead and fail.
if env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$build/src/engine/engine" --help >"$work/engine.help" 2>&1 &&
  grep -qi "usage" "$work/engine.help"; then
  check_help zembra.1 "the engine" "$work/engine.help"
else
  echo "the engine has no --help yet: zembra.1 is checked for rendering only"
fi
echo "ok: the pages render and describe the $checked options the programs' help names"
