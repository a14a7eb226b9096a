#!/usr/bin/env bash
# Builds the web page (scripts/build-web.sh) and runs its tests in headless
# chromium through puppeteer-core (web/tests/): frames, keys, the bag, a
# save across a reload, Escape and the sound, each against qxrun with the
# same seed and input. About a minute on top of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
cd web
node --test tests/
