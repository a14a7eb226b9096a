# Cross build for the handheld: 32-bit little-endian MIPS Linux, with
# Debian's mipsel-linux-gnu compiler. The C and C++ runtimes come with the
# compiler (/usr/mipsel-linux-gnu); SDL, Vorbis, libpng and GoogleTest come
# from the sysroot that scripts/make-mipsel-sysroot.sh makes from Debian's
# mipsel packages.
#
#   cmake -S . -B build-mipsel -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
#       [-DQX_MIPSEL_SYSROOT=DIR] [-DQX_MIPSEL_EMULATOR=OFF]
#
# The tests, and the programs they start, run under qemu-mipsel with the
# sysroot as its library prefix (CMAKE_CROSSCOMPILING_EMULATOR); no binfmt
# registration is needed. QX_MIPSEL_EMULATOR=OFF leaves the emulator out, for
# a build that only runs on the device.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

get_filename_component(_qx_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(QX_MIPSEL_SYSROOT "${_qx_source_dir}/build-mipsel-sysroot" CACHE PATH "The mipsel libraries and headers")
option(QX_MIPSEL_EMULATOR "Run the build's programs under qemu-mipsel when CMake or CTest runs them" ON)
if(NOT EXISTS "${QX_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu")
	message(FATAL_ERROR "No mipsel sysroot in ${QX_MIPSEL_SYSROOT}: run scripts/make-mipsel-sysroot.sh first")
endif()
# The try-compiles of CMake's own checks load this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QX_MIPSEL_SYSROOT QX_MIPSEL_EMULATOR)

set(CMAKE_FIND_ROOT_PATH "${QX_MIPSEL_SYSROOT}" /usr/mipsel-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_LIBDIR} "${QX_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/pkgconfig:${QX_MIPSEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${QX_MIPSEL_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# The linker follows the libraries' own dependencies (SDL's on PulseAudio,
# whose common part lies in a private directory) inside the sysroot. The
# sysroot is the build machine's, no path of the device: no program keeps
# it as a RUNPATH, which would make it differ from clone to clone and, where
# that path is writable on a device, load a library put there before the
# system's. Under qemu-mipsel the prefix (-L) finds the libraries instead.
# (Plain variables: CMAKE_SKIP_RPATH is a cache entry that CMake's own
# default replaces at a build directory's first configure.)
set(CMAKE_SKIP_BUILD_RPATH ON)
set(CMAKE_SKIP_INSTALL_RPATH ON)
set(_qx_rpath_link "-Wl,-rpath-link,${QX_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu:${QX_MIPSEL_SYSROOT}/lib/mipsel-linux-gnu:${QX_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/pulseaudio")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_qx_rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_qx_rpath_link}")

if(QX_MIPSEL_EMULATOR)
	find_program(QX_QEMU_MIPSEL qemu-mipsel)
	if(NOT QX_QEMU_MIPSEL)
		message(FATAL_ERROR "qemu-mipsel not found (Debian's qemu-user; scripts/install-deps.sh installs it)")
	endif()
	set(CMAKE_CROSSCOMPILING_EMULATOR "${QX_QEMU_MIPSEL};-L;${QX_MIPSEL_SYSROOT}")
endif()
