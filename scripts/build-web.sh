#!/usr/bin/env bash
# Builds the game as a web page in build-web/: the project's own index.html
# with its script and style, the engine as qx.js and qx.wasm (emscripten,
# with the web back end), and the sample game's data and music in one
# package, game.data, that the page loads before the game starts. Any static
# web server serves it: (cd build-web && python3 -m http.server 8000).
#
#   bash scripts/build-web.sh
#
# Installs what is missing from Debian (emscripten, chromium for the browser
# tests) and the tests' npm packages at the versions of web/package-lock.json
# (puppeteer-core drives Debian's chromium; it downloads no browser). The
# decoder libraries come from Debian's source packages
# (scripts/web-libs.sh); the data from the desktop build's qxkit.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${QX_JOBS:-4}"

missing=()
for tool in emcc:emscripten chromium:chromium node:nodejs npm:npm pkg-config:pkg-config dpkg-source:dpkg-dev; do
	command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
	apt-get update -qq
	DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's emcc finds its acorn there even when the machine's node is not Debian's.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

if [ ! -x build/tools/qxkit ] || [ ! -d build/game/data ]; then
	cmake -S . -B build >/dev/null
fi
cmake --build build -j"$jobs" --target qxkit qxrun game_data

bash scripts/web-libs.sh build-web/libs
# emcmake's own node option is one node 20 refuses: name node itself. Without
# PKG_CONFIG_LIBDIR, pkg-config would hand the host's SDL and Vorbis to emcc.
PKG_CONFIG_LIBDIR="$PWD/build-web/libs/lib/pkgconfig" PKG_CONFIG_PATH="" \
	emcmake cmake -S . -B build-web/cmake -DCMAKE_BUILD_TYPE=Release \
	-DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCHMARKS=OFF \
	-DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >/dev/null
cmake --build build-web/cmake -j"$jobs"

build/tools/qxkit web build/game/data build/game/music build-web --engine build-web/cmake/engine

(cd web && npm ci --no-audit --no-fund --silent)
echo "web page ready in build-web: serve it with (cd build-web && python3 -m http.server 8000)"
