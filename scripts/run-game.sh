#!/usr/bin/env bash
# Builds the engine and the sample game data, then plays it. Extra arguments go to qx.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

data=build/game/data
if [ ! -d "$data" ]; then
	# No sample game has been built yet: the engine starts on an empty data
	# directory and says what it is missing.
	data=build/empty-data
	mkdir -p "$data"
fi
mkdir -p build/saves build/music
if [ -d build/game/music ]; then
	music=build/game/music
else
	music=build/music
fi

# Without a display, SDL's dummy drivers let the game run headless.
if [ -z "${DISPLAY:-}" ]; then
	export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
	export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi
exec build/qx --datapath="$data" --savepath=build/saves --musicpath="$music" "$@"
