#!/usr/bin/env bash
# Builds the web page (scripts/build-web.sh) and runs its tests in headless
# chromium through puppeteer-core (web/tests/): frames, keys, the bag, a
# save across a reload, Escape and the sound, each against qxrun with the
# same seed and input; then qxrun built for node against the native one.
# About two minutes on top of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
cd web
# One file after the other: the runner's long run beside the browser would
# take the cores the page's sound is scheduled on.
node --test tests/page.test.mjs
node --test tests/runner.test.mjs
