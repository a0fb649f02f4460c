# Cross build for arm64 (aarch64) Linux with Debian's cross compiler and the arm64 builds of the
# dependencies installed beside the machine's own (multiarch: /usr/lib/aarch64-linux-gnu, the
# headers in /usr/include). Programs the build runs (tests, test discovery) go through
# user-mode emulation. `scripts/setup --arm64` installs all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Absolute: tests start programs with an environment of their own, without PATH.
find_program(MAKEOVER_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static
             PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MAKEOVER_QEMU_AARCH64})

# pkg-config reads the arm64 .pc files only (pixman, turbojpeg), never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Libraries and CMake packages of the target only; programs (javac, pkg-config) of the machine.
set(CMAKE_FIND_ROOT_PATH /usr/lib/aarch64-linux-gnu /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
