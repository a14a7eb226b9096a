#!/usr/bin/env bash
# Shows that the handheld's package does not depend on where the clone
# lies: clones the committed state (HEAD) twice, into folders of different
# names and depths, each with its own copy of the mipsel sysroot at its
# default place inside the clone, makes the package in each
# (scripts/make-opk.sh) and compares the two images byte for byte. Takes a
# few minutes: each clone builds the desktop's qxkit and qxicon, the device
# build and the sample game.
#
#   bash scripts/check-opk-reproducible.sh
#
# QX_MIPSEL_SYSROOT (default: this clone's build-mipsel-sysroot) is the
# sysroot copied into both clones (made first when missing); QX_JOBS limits
# the jobs. Status 0 when the packages are equal.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
sysroot="$(realpath -m "${QX_MIPSEL_SYSROOT:-build-mipsel-sysroot}")"
if [ ! -f "$sysroot/.complete" ]; then
	bash scripts/make-mipsel-sysroot.sh "$sysroot"
fi
unset QX_MIPSEL_SYSROOT
scratch="$(mktemp -d "${TMPDIR:-/tmp}/qxopk-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

clones=("$scratch/one/corvane" "$scratch/another/folder/deeper/qx-clone")
for clone in "${clones[@]}"; do
	mkdir -p "$(dirname "$clone")"
	git clone --quiet --no-hardlinks "$repo" "$clone"
	cp -a "$sysroot" "$clone/build-mipsel-sysroot"
	echo "Making the package in $clone ..."
	(cd "$clone" && bash scripts/make-opk.sh >"$clone.log" 2>&1) || {
		cat "$clone.log" >&2
		exit 1
	}
done
a="${clones[0]}/build-device/corvane-velmorth.opk"
b="${clones[1]}/build-device/corvane-velmorth.opk"
if cmp -s "$a" "$b"; then
	echo "The packages of both clones are the same, byte for byte ($(sha256sum <"$a" | cut -c1-16), $(stat -c %s "$a") bytes)."
else
	echo "The packages differ:" >&2
	cmp "$a" "$b" | head -n 1 >&2 || true
	for f in $(cd "${clones[0]}/build-device/opk" && find . -type f | sort); do
		cmp -s "${clones[0]}/build-device/opk/$f" "${clones[1]}/build-device/opk/$f" || echo "  $f differs" >&2
	done
	exit 1
fi
