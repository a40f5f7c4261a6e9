#!/bin/bash
# Zembra Studio's benchmark (bench/studio_bench.mjs) in Debian's chromium,
# with the playwright-core the browser tests pin (installed by npm ci into
# the build tree when it is not there yet).
#
#   bench/studio_bench.sh [BUILD_DIR] [PHOTOS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$build/tests/browser/node_modules/playwright-core" ]; then
  (cd "$build/tests/browser" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node "$here/studio_bench.mjs" "$build" "${2:-300}"
