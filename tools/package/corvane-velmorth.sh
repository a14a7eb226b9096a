#!/bin/sh
# Started by the handheld's menu from inside the mounted package, which is
# read-only: the game's data and music lie beside this script, the save
# slots go to the player's home directory (qx makes it, for the player alone).
here="$(dirname "$0")"
saves="${HOME:-/tmp}/.corvanevelmorth"
cd "$here" || exit 1
exec ./qx --datapath=./data --musicpath=./music --savepath="$saves" "$@"
