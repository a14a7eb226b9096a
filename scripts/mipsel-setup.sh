# Sourced by the scripts that build for mipsel, from the repository's root:
# installs what is missing, makes the sysroot, and sets
#   repo     the repository's root
#   jobs     parallel jobs: QX_JOBS, or all processors
#   sysroot  the mipsel sysroot: QX_MIPSEL_SYSROOT, or build-mipsel-sysroot
repo="$(pwd)"
bash scripts/install-deps.sh
jobs="${QX_JOBS:-$(nproc)}"
sysroot="$(realpath -m "${QX_MIPSEL_SYSROOT:-build-mipsel-sysroot}")"
bash scripts/make-mipsel-sysroot.sh "$sysroot"
